#include "platform/win32/Win32Desktop.h"

#include <windows.h>
#include <psapi.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "platform/win32/Handles.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Text.h"

namespace drovaly::win32 {
namespace {

struct Walk {
    IDesktop::VisitFn visit;
    void* context;
};

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM parameter) {
    auto* walk = reinterpret_cast<Walk*>(parameter);
    return walk->visit(walk->context, ToHwnd32(window)) ? TRUE : FALSE;
}

bool CopyOut(const std::string& text, char* buffer, int capacity) {
    if (static_cast<int>(text.size()) >= capacity) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

void Win32Desktop::EnumTopLevelWindows(VisitFn visit, void* context) {
    // EnumWindows walks a list of the top-level windows taken when it starts,
    // in Z-order, so windows that move or close meanwhile cannot make it loop.
    Walk walk{visit, context};
    EnumWindows(&VisitTopLevel, reinterpret_cast<LPARAM>(&walk));
}

bool Win32Desktop::IsWindow(Hwnd32 window) { return ::IsWindow(ToHwnd(window)) != FALSE; }

bool Win32Desktop::IsWindowVisible(Hwnd32 window) {
    return ::IsWindowVisible(ToHwnd(window)) != FALSE;
}

std::uint32_t Win32Desktop::GetWindowStyle(Hwnd32 window) {
    return static_cast<std::uint32_t>(GetWindowLongW(ToHwnd(window), GWL_STYLE));
}

int Win32Desktop::GetWindowTitle(Hwnd32 window, char* buffer, int capacity) {
    if (capacity <= 0) return 0;
    buffer[0] = '\0';
    wchar_t title[256];
    int length = GetWindowTextW(ToHwnd(window), title, 256);
    if (length <= 0) return 0;
    std::string text;
    if (!WideToCp932(title, length, text)) {
        // Characters without a code page 932 form: still a title, and one that
        // can equal neither of the names the selection compares with.
        text.assign(static_cast<std::size_t>(length), '?');
    }
    std::size_t copied = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
}

std::uint32_t Win32Desktop::GetWindowProcessId(Hwnd32 window) {
    DWORD processId = 0;
    if (GetWindowThreadProcessId(ToHwnd(window), &processId) == 0) return 0;
    return processId;
}

const Win32Desktop::OpenedProcess* Win32Desktop::Opened(ProcessHandle process) const {
    const auto it = opened_.find(process);
    return it == opened_.end() ? nullptr : &it->second;
}

bool Win32Desktop::GetProcessImageName(ProcessHandle process, char* buffer, int capacity) {
    const OpenedProcess* opened = Opened(process);
    if (opened == nullptr) return false;
    wchar_t path[MAX_PATH];
    DWORD length = MAX_PATH;
    if (!QueryFullProcessImageNameW(opened->handle.Get(), 0, path, &length)) return false;
    if (length == 0 || length >= MAX_PATH) return false;
    std::string text;
    if (!WideToCp932(path, static_cast<int>(length), text)) return false;
    return CopyOut(text, buffer, capacity);
}

IDesktop::ProcessHandle Win32Desktop::OpenProcess(std::uint32_t processId) {
    if (processId == 0) return 0;
    // Reading the first module needs these rights; some processes refuse
    // them, and a 32-bit process cannot read a 64-bit one's modules: the
    // limited right still gives the creation time and the image name.
    bool full = true;
    HANDLE handle = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (handle == nullptr) {
        full = false;
        handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
        if (handle == nullptr) return 0;
    }
    // The adapter owns what it opened, under a number of its own that is
    // never used twice, so that a number closed cannot reach a later process.
    const ProcessHandle number = ++lastOpened_;
    opened_.emplace(number, OpenedProcess{UniqueHandle(handle), full});
    return number;
}

void Win32Desktop::CloseProcess(ProcessHandle process) { opened_.erase(process); }

std::uint64_t Win32Desktop::GetProcessCreationTime(ProcessHandle process) {
    const OpenedProcess* opened = Opened(process);
    if (opened == nullptr) return 0;
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(opened->handle.Get(), &created, &exited, &kernel, &user)) return 0;
    return static_cast<std::uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

bool Win32Desktop::GetProcessImagePath(ProcessHandle process, char* buffer, int capacity) {
    const OpenedProcess* found = Opened(process);
    if (found == nullptr) return false;
    const OpenedProcess& opened = *found;
    wchar_t path[MAX_PATH];
    DWORD length = 0;
    // The first module of the process is its executable, and without a
    // module the call names exactly that one: listing the modules first would
    // walk every module of the process for the one that is wanted (several
    // milliseconds a process under Wine). The kernel32 export is used so that
    // no DLL is loaded by name from the executable's folder.
    if (opened.full) length = K32GetModuleFileNameExW(opened.handle.Get(), nullptr, path, MAX_PATH);
    if (length == 0) {
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameW(opened.handle.Get(), 0, path, &size)) length = size;
    }
    if (length == 0 || length >= MAX_PATH) return false;
    std::string text;
    // A path that code page 932 cannot hold matches no entry of the list.
    if (!WideToCp932(path, static_cast<int>(length), text)) return false;
    return CopyOut(text, buffer, capacity);
}

std::uint32_t Win32Desktop::CurrentProcessId() { return GetCurrentProcessId(); }

void Win32Desktop::ShowWindowAsync(Hwnd32 window, int command) {
    ::ShowWindowAsync(ToHwnd(window), command);
}

Hwnd32 Win32Desktop::GetForegroundWindow() { return ToHwnd32(::GetForegroundWindow()); }

Hwnd32 Win32Desktop::ShellWindow() { return ToHwnd32(::GetShellWindow()); }

bool Win32Desktop::IsTopmost(Hwnd32 window) {
    return (GetWindowLongW(ToHwnd(window), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void Win32Desktop::RunDetached(std::function<void(IDesktop&)> job) {
    // Without a thread the job is dropped: what it puts back is only order.
    detached_.Run([job = std::move(job)] {
        Win32Desktop own;
        job(own);
    });
}

void Win32Desktop::PrepareDetached() { detached_.Prepare(); }

bool Win32Desktop::PlaceBelow(Hwnd32 window, Hwnd32 above) {
    // Synchronous: sent right after the show requests, an asynchronous
    // placement can be overtaken by a show still under way.
    return SetWindowPos(ToHwnd(window), ToHwnd(above), 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER) != FALSE;
}

bool Win32Desktop::WaitForWindowThread(Hwnd32 window, std::uint32_t milliseconds) {
    // Messages sent to a thread are handled in the order they came: once a
    // message that does nothing comes back, what was sent before it is done.
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(ToHwnd(window), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, milliseconds,
                               &result) != 0;
}

bool Win32Desktop::SetForegroundWindow(Hwnd32 window) {
    return ::SetForegroundWindow(ToHwnd(window)) != FALSE;
}

void Win32Desktop::Sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

}  // namespace drovaly::win32
