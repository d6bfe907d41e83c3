/*
 * Helpers for Windows end-to-end tests that run the program under test as a child process from a
 * temporary folder of its own, find its windows by class and title, and drive it with injected
 * keyboard and mouse input. Waiting polls a condition while pumping this thread's messages, and
 * the input helpers repeat an action up to three times because an injected event can be lost. A
 * small focus window of this process is brought to the front before keys are sent. Other helpers
 * build and read settings bytes and registry values, read CPU time and memory through the proc
 * file system, and start helper processes that publish their window handles in a text file. An
 * audio double shares a mapped table of sessions and mute requests with the processes started
 * after it, through a name passed in the environment.
 */
#include "WinTestSupport.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "AudioDoubleState.h"
#include "SharedStamps.h"
#include "platform/win32/Text.h"

namespace drovaly::wintest {

// The condition is checked before the clock, so it runs at least once even with a zero limit.
// Between checks this thread's messages are pumped for 10 ms, which keeps this process's own
// windows, such as the focus window, answering.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        PumpFor(std::chrono::milliseconds(10));
    }
}

// The do-while drains the queue at least once even for a zero duration. Only messages of the
// calling thread are seen, and the 2 ms sleep keeps the loop from spinning.
void PumpFor(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(2);
    } while (std::chrono::steady_clock::now() < end);
}

// Keeps the trailing backslash, so callers append a file name directly: "C:\t\run.exe" gives
// "C:\t\".
std::wstring OwnFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// The process id, the tick count and a per-process serial together keep two folders apart, whether
// they come from two test processes or from two objects made in the same tick.
TempFolder::TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static int serial = 0;
    path_ = std::wstring(base) + L"drovaly-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++serial) + L"\\";
    CreateDirectoryW(path_.c_str(), nullptr);
}

// Only the entries FilesIn lists directly in the folder are deleted. Clearing the attributes first
// lets read-only files go, and RemoveDirectoryW then succeeds only if the folder is left empty.
TempFolder::~TempFolder() {
    for (const std::wstring& name : FilesIn(path_)) {
        const std::wstring file = path_ + name;
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(file.c_str());
    }
    RemoveDirectoryW(path_.c_str());
}

ChildProcess::ChildProcess(const std::wstring& exe, const std::wstring& arguments,
                           const std::wstring& workingFolder) {
    // The program path is quoted so that a path with spaces stays one token in the command line.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup,
                        &info_)) {
        // On failure the handles are zeroed, so WaitForExit returns 0 and End does nothing for a
        // process that never started.
        info_ = PROCESS_INFORMATION{};
    }
}

ChildProcess::~ChildProcess() { End(); }

// Returns STILL_ACTIVE when the process outlives the wait, and 0 when none was started.
DWORD ChildProcess::WaitForExit(DWORD milliseconds) {
    if (info_.hProcess == nullptr) return 0;
    WaitForSingleObject(info_.hProcess, milliseconds);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

void ChildProcess::End() {
    if (info_.hProcess == nullptr) return;
    // Only a process still running after a zero wait is terminated, with exit code 1, and then
    // gets up to 5 s to go before its handles are closed.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
    info_ = PROCESS_INFORMATION{};
}

namespace {
// A top-level window of the process with the class, and when asked, visible
// and with the title.
struct Search {
    DWORD processId;
    const wchar_t* className;
    const std::wstring* title;  // null: any title, shown or not
    HWND found;
};
// EnumWindows callback: returning TRUE moves on to the next window, and FALSE stops at the first
// match. Visibility is tested only when a title is asked for.
BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || ClassOf(window) != search->className) return TRUE;
    if (search->title != nullptr &&
        (!IsWindowVisible(window) || TextOf(window) != *search->title)) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}
}  // namespace

HWND FindProcessWindow(DWORD processId, const wchar_t* className) {
    Search search{processId, className, nullptr, nullptr};
    EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls for a top-level window of the class "TForm1" owned by the process. With shown set, the
// match must also be visible. Returns null if the wait runs out.
HWND WaitForMainWindowOf(DWORD processId, bool shown) {
    HWND main = nullptr;
    const bool found = WaitUntil([&] {
        main = FindProcessWindow(processId, L"TForm1");
        return main != nullptr && (!shown || IsWindowVisible(main));
    });
    return found ? main : nullptr;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    // The folder must end with a backslash for the pattern to list its contents; the "." and ".."
    // entries are dropped.
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::map<std::string, HWND> ReadHelperWindows(const std::wstring& file) {
    // The helper writes the list under another name and renames it, but for a
    // moment after the rename its handle on the file may still be open for
    // delete, and then an open here fails with a sharing violation: try again.
    std::map<std::string, HWND> windows;
    WaitUntil(
        [&] {
            FILE* in = _wfopen(file.c_str(), L"r");
            if (in == nullptr) return false;
            char name[64];
            unsigned long long handle = 0;
            // Each record is a name of at most 63 characters and a decimal handle. Reading stops
            // at the first record that does not parse, and a later duplicate name replaces an
            // earlier one.
            while (std::fscanf(in, "%63s %llu", name, &handle) == 2) {
                windows[name] = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
            }
            std::fclose(in);
            // An empty or unreadable list counts as not ready, so the wait retries until it gives
            // up after 15 s and returns whatever was read, possibly nothing.
            return !windows.empty();
        },
        std::chrono::milliseconds(15000));
    return windows;
}

namespace {
LRESULT CALLBACK FocusProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // System keys stay here: Alt+Esc would otherwise switch the active window,
    // and the activations that follow are what makes Wine drop input.
    if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR ||
        message == WM_SYSCOMMAND) {
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

// A 16x16 visible popup of this process to which injected keys are aimed.
FocusWindow::FocusWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &FocusProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"DrovalyTestFocus";
    // A second instance's registration fails because the class already exists, but the class from
    // the first one, with the same procedure, still serves CreateWindowExW.
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, L"DrovalyTestFocus", L"", WS_POPUP | WS_VISIBLE, 0, 0, 16, 16,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    BringToFront();
}

FocusWindow::~FocusWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
}

// The 20 ms pump lets the activation messages be handled before any input is sent.
void FocusWindow::BringToFront() {
    SetForegroundWindow(window_);
    SetActiveWindow(window_);
    PumpFor(std::chrono::milliseconds(20));
}

// Both the virtual key and its scan code are filled in, so receivers that read either one see the
// same key.
void SendKey(WORD virtualKey, bool down) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

bool SendUntil(FocusWindow& focus, const std::function<void()>& send,
               const std::function<bool()>& done, const std::function<bool()>& started) {
    // Wine now and then drops an input event injected right after other
    // programs' windows were activated; an action that normally begins
    // within a few hundred milliseconds is then asked for once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        focus.BringToFront();
        send();
        // An empty started function counts as not started; only done can then end the short wait.
        const auto begun = [&] { return done() || (started && started()); };
        if (WaitUntil(begun, std::chrono::milliseconds(2500))) {
            // Once the action has begun, no further sends happen: the result is whether done holds
            // within 30 s.
            return WaitUntil(done, std::chrono::milliseconds(30000));
        }
    }
    return false;
}

// The key stays held from the send until the action is done or all three attempts fail, and is
// released in every case.
bool PressUntil(FocusWindow& focus, WORD virtualKey, const std::function<bool()>& done,
                const std::function<bool()>& started) {
    bool held = SendUntil(
        focus,
        [&] {
            SendKey(virtualKey, false);  // a release first: the press is a new one
            PumpFor(std::chrono::milliseconds(20));
            focus.BringToFront();
            SendKey(virtualKey, true);
        },
        done, started);
    focus.BringToFront();
    SendKey(virtualKey, false);
    PumpFor(std::chrono::milliseconds(100));
    return held;
}

bool PressWithUntil(FocusWindow& focus, WORD modifier, WORD key, const std::function<bool()>& done,
                    const std::function<bool()>& started) {
    bool held = SendUntil(
        focus,
        [&] {
            SendKey(key, false);
            SendKey(modifier, true);
            // A negative GetAsyncKeyState means the modifier is seen as down, so the key is
            // pressed only after the modifier has arrived, waiting at most 500 ms.
            WaitUntil([&] { return GetAsyncKeyState(modifier) < 0; },
                      std::chrono::milliseconds(500));
            SendKey(key, true);
        },
        done, started);
    // Both keys are released even after a failure, key first, so no modifier is left stuck for
    // later tests.
    focus.BringToFront();
    SendKey(key, false);
    SendKey(modifier, false);
    PumpFor(std::chrono::milliseconds(100));
    return held;
}

void TapKey(WORD virtualKey) {
    SendKey(virtualKey, true);
    PumpFor(std::chrono::milliseconds(30));
    SendKey(virtualKey, false);
    PumpFor(std::chrono::milliseconds(30));
}

// Up to three rounds of act and a wait of limit each; for example TapUntil can take about 9 s
// before giving up.
bool RepeatUntil(const std::function<void()>& act, const std::function<bool()>& done,
                 std::chrono::milliseconds limit) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        act();
        if (WaitUntil(done, limit)) return true;
    }
    return false;
}

bool TapUntil(WORD virtualKey, const std::function<bool()>& done) {
    return RepeatUntil([&] { TapKey(virtualKey); }, done, std::chrono::milliseconds(3000));
}

}  // namespace drovaly::wintest

namespace drovaly::wintest {

// The program is copied into the session's own temporary folder and always run from there, so its
// folder name tells this copy apart from any other running copy.
DrovalySession::DrovalySession(const std::wstring& arguments, bool start) {
    const std::wstring exe = folder_.Path() + L"Drovaly.exe";
    CopyFileW((OwnFolder() + L"Drovaly.exe").c_str(), exe.c_str(), FALSE);
    if (start) Start(arguments);
}

// Any earlier process is ended and the known main window forgotten before the new one starts.
void DrovalySession::Start(const std::wstring& arguments) {
    if (process_) process_->End();
    main_ = nullptr;
    process_ =
        std::make_unique<ChildProcess>(folder_.Path() + L"Drovaly.exe", arguments, folder_.Path());
}

HWND DrovalySession::WaitForMainWindowToExist() {
    return main_ = WaitForMainWindowOf(process_->Id(), false);
}

// A close is asked for through the main window only if one was found. The process gets 3 s to exit
// before End terminates it.
DrovalySession::~DrovalySession() {
    if (!process_) return;
    if (main_ != nullptr && IsWindow(main_)) PostMessageW(main_, WM_CLOSE, 0, 0);
    process_->WaitForExit(3000);
    process_->End();
}

HWND DrovalySession::WaitForMainWindow() {
    return main_ = WaitForMainWindowOf(process_->Id(), true);
}

std::unique_ptr<ChildProcess> DrovalySession::StartAnother(const std::wstring& arguments) {
    return std::make_unique<ChildProcess>(folder_.Path() + L"Drovaly.exe", arguments,
                                          folder_.Path());
}

// Up to three attempts, each posting the tray icon's callback message to the main window, waiting
// for a visible menu, then choosing its item with Down and Enter. Returns the exit code, or
// STILL_ACTIVE if every attempt failed. menuShown tells whether any attempt saw the menu.
DWORD ExitThroughTrayMenu(HWND main, ChildProcess& process, bool& menuShown) {
    menuShown = false;
    DWORD exitCode = STILL_ACTIVE;
    for (int attempt = 0; attempt < 3 && exitCode == STILL_ACTIVE; ++attempt) {
        PostMessageW(main, WM_USER, 1, WM_RBUTTONDOWN);  // the icon's callback
        HWND menu = nullptr;
        if (!WaitUntil([&] {
                menu = FindWindowW(L"#32768", nullptr);
                return menu != nullptr && IsWindowVisible(menu);
            })) {
            continue;
        }
        menuShown = true;
        PumpFor(std::chrono::milliseconds(200));
        TapKey(VK_DOWN);  // the menu's one item, "終了"
        TapKey(VK_RETURN);
        exitCode = process.WaitForExit(5000);
        // A menu still open after a failed exit is closed, so the next attempt opens a fresh one.
        if (exitCode == STILL_ACTIVE && IsWindowVisible(menu)) TapKey(VK_ESCAPE);
    }
    return exitCode;
}

// A length of 0 means the variable is unset or empty, and one of MAX_PATH or more means it did not
// fit; both fall back to this program's own folder.
std::wstring HelperExe() {
    wchar_t folder[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"DROVALY_PEER_FOLDER", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return OwnFolder() + L"drovaly_test_helper.exe";
    std::wstring path(folder, length);
    if (path.back() != L'\\') path += L'\\';
    return path + L"drovaly_test_helper.exe";
}

HelperWindows::HelperWindows(const std::wstring& folder) {
    const std::wstring list = folder + L"helper-windows.txt";
    // The list path is the helper's only argument, quoted so spaces survive. The constructor
    // blocks until the helper has written its list or 15 s have passed.
    process_ = std::make_unique<ChildProcess>(HelperExe(), L"\"" + list + L"\"", folder);
    windows_ = ReadHelperWindows(list);
}

HWND FindVisibleWindow(DWORD processId, const wchar_t* className, const std::wstring& title) {
    Search search{processId, className, &title, nullptr};
    EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Dialog-class windows of the process with the caption, visible. Returns null if none appears
// within limit.
HWND WaitForBox(DWORD processId, const std::wstring& caption, std::chrono::milliseconds limit) {
    HWND box = nullptr;
    WaitUntil(
        [&] {
            box = FindVisibleWindow(processId, L"#32770", caption);
            return box != nullptr;
        },
        limit);
    return box;
}

std::wstring BoxMessage(HWND box) {
    // A message box's text is the static control with the id 0xFFFF.
    HWND text = GetDlgItem(box, 0xFFFF);
    return text != nullptr ? TextOf(text) : std::wstring();
}

// Posting IDOK closes a box that has an OK button. Success means the box is destroyed or hidden
// within the wait.
bool CloseBox(HWND box) {
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
}

std::wstring ScreenText(const std::string& cp932) { return win32::Cp932ToWide(cp932); }

std::wstring TextOf(HWND window) {
    // WM_GETTEXT reaches the control itself, also in another process, where
    // GetWindowText would give only the text the window was made with.
    wchar_t text[512] = {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 2000, &length)) {
        return std::wstring();
    }
    // length is the count of characters copied, without the terminator; longer texts are cut to
    // 511 characters. A hung or failing target gives an empty string after at most 2 s.
    return std::wstring(text, static_cast<std::size_t>(length));
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64];
    // Names longer than 63 characters are cut, and a failing call gives an empty string.
    int length = GetClassNameW(window, name, 64);
    return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

// Only direct children, in their Z order from the top.
std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> out;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        out.push_back(child);
    }
    return out;
}

RECT PlaceIn(HWND window, HWND parent) {
    RECT r;
    GetWindowRect(window, &r);
    // Both corners of the rectangle are mapped at once, from screen coordinates to the parent's
    // client coordinates.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Depth first: each child is tested before its own children are searched, so the first match in
// that order wins.
HWND FindChild(HWND parent, const wchar_t* className, const std::wstring& text) {
    for (HWND child : Children(parent)) {
        if (ClassOf(child) == className && TextOf(child) == text) return child;
        if (HWND inner = FindChild(child, className, text)) return inner;
    }
    return nullptr;
}

// Only direct children are tested, at an exact top-left position in the parent's client
// coordinates.
HWND ChildAt(HWND parent, const wchar_t* className, int left, int top) {
    for (HWND child : Children(parent)) {
        RECT r = PlaceIn(child, parent);
        if (ClassOf(child) == className && r.left == left && r.top == top) return child;
    }
    return nullptr;
}

// Least significant byte first: 0x01020304 gives the bytes 04 03 02 01.
std::string Le32(std::uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    return out;
}

// The length counts the terminating zero: "Esc" gives 04 00 00 00 'E' 's' 'c' 00.
std::string TextRecord(const std::string& text) {
    return Le32(static_cast<std::uint32_t>(text.size() + 1)) + text + '\0';
}

// Builds settings bytes in fixed order: the tag and header fields, a key record, three further
// records each after a zero word, four words ending with the program count, then one text record
// for each program.
std::string SettingsExcluding(const std::vector<std::string>& programs) {
    const std::string none = "\x82\xC8\x82\xB5";  // なし
    std::string settings = "DVXX" + Le32(100) + std::string(8, '\0') + Le32(27) + TextRecord("Esc");
    for (int k = 0; k < 3; ++k) settings += Le32(0) + TextRecord(none);
    settings +=
        Le32(0xFFFFFFFFu) + Le32(0) + Le32(0) + Le32(static_cast<std::uint32_t>(programs.size()));
    for (const std::string& program : programs) settings += TextRecord(program);
    return settings;
}

// An unopenable file and an empty file both give an empty string. The file is read in 4 KiB
// chunks.
std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    FILE* in = _wfopen(path.c_str(), L"rb");
    if (in == nullptr) return bytes;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
    std::fclose(in);
    return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // True only when every byte was written and the close, which flushes the buffer, succeeded.
    return std::fclose(out) == 0 && written;
}

// Clicks the window's centre in screen coordinates. The pauses between move, press and release let
// each event be handled before the next one.
void ClickAt(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PumpFor(std::chrono::milliseconds(30));
    INPUT input[2] = {};
    input[0].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].type = INPUT_MOUSE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &input[0], sizeof(INPUT));
    PumpFor(std::chrono::milliseconds(30));
    SendInput(1, &input[1], sizeof(INPUT));
    PumpFor(std::chrono::milliseconds(50));
}

bool ClickUntil(HWND window, const std::function<bool()>& done) {
    return RepeatUntil([&] { ClickAt(window); }, done, std::chrono::milliseconds(2000));
}

// The focus of the whole GUI thread that owns the window, which may be another window; null when
// the call fails or the thread has no focus.
HWND FocusOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus
                                                                              : nullptr;
}

// An indeterminate state counts as unchecked.
bool Checked(HWND checkBox) { return SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Letters use their upper-case virtual key, and upper-case letters are sent with Shift held: "aB"
// taps A, then presses Shift, taps B and releases Shift. Other characters are sent as their own
// code.
void TypeText(const std::string& text) {
    for (char c : text) {
        WORD key = static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        bool shift = c >= 'A' && c <= 'Z';
        if (shift) SendKey(VK_SHIFT, true);
        TapKey(key);
        if (shift) SendKey(VK_SHIFT, false);
    }
}

namespace {

// The name Drovaly gave the value of the copy at exe, as the key has it; empty
// when there is none.
std::wstring HiddenRecordName(const std::wstring& exe) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Drovaly", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return std::wstring();
    }
    std::wstring found;
    for (DWORD i = 0;; ++i) {
        wchar_t name[1024];
        DWORD length = 1024;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        // Value names are compared without regard to case, and the name is returned as the
        // registry holds it, so later reads and deletes use the exact name.
        if (lstrcmpiW(name, exe.c_str()) == 0) {
            found = name;
            break;
        }
    }
    RegCloseKey(key);
    return found;
}

}  // namespace

bool HiddenRecordThere(const std::wstring& exe) { return !HiddenRecordName(exe).empty(); }

// Only a value that parses to a positive number is used: "0", "-3" or "x" give the fallback, and
// "12ms" gives 12.
int FromEnvironment(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

std::string HiddenRecordBytes(const std::wstring& exe) {
    const std::wstring name = HiddenRecordName(exe);
    HKEY key = nullptr;
    if (name.empty() || RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Drovaly", 0, KEY_QUERY_VALUE,
                                      &key) != ERROR_SUCCESS) {
        return std::string();
    }
    // A value larger than 64 KiB fails the read and gives an empty string, as does a missing
    // value.
    std::string bytes(64 * 1024, '\0');
    DWORD size = static_cast<DWORD>(bytes.size());
    const bool read = RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&bytes[0]), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    bytes.resize(read ? size : 0);
    return bytes;
}

void DeleteHiddenRecord(const std::wstring& exe) {
    const std::wstring name = HiddenRecordName(exe);
    HKEY key = nullptr;
    if (name.empty() || RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Drovaly", 0, KEY_SET_VALUE,
                                      &key) != ERROR_SUCCESS) {
        return;
    }
    RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
}

// Walks all top-level windows from the top, so the result lists the given windows in Z order,
// topmost first. Any window not found is left out.
std::vector<HWND> StackingOf(const std::vector<HWND>& windows) {
    std::vector<HWND> out;
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        if (std::find(windows.begin(), windows.end(), w) != windows.end()) out.push_back(w);
    }
    return out;
}

// Zero bytes become spaces so that a cmdline's separate arguments can be searched as one string.
std::string ReadProcFile(const std::wstring& path) {
    std::string bytes = ReadFileBytes(path);
    for (char& c : bytes) {
        if (c == '\0') c = ' ';
    }
    return bytes;
}

// Scans the process entries of the proc file system as seen through drive Z:, keeping only names
// that begin with a digit. Returns the first process whose command line contains fileName and
// within but neither without nor "_bench", or empty if none does.
std::wstring ProcDirOf(const std::string& fileName, const std::string& without,
                       const std::string& within) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE) return std::wstring();
    std::wstring result;
    do {
        if (found.cFileName[0] < L'0' || found.cFileName[0] > L'9') continue;
        std::wstring dir = std::wstring(L"Z:\\proc\\") + found.cFileName + L"\\";
        std::string command = ReadProcFile(dir + L"cmdline");
        // Drovaly runs from a fresh folder of its own, whose name tells it from
        // any other copy running; the bare program runs from the test folder.
        if (command.find(fileName) != std::string::npos &&
            command.find(within) != std::string::npos &&
            command.find(without) == std::string::npos &&
            command.find("_bench") == std::string::npos) {
            result = dir;
            break;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return result;
}

double ProcCpuMs(const std::wstring& procDir) {
    // Fields 14 and 15 of stat: user and system time in clock ticks (1/100 s).
    std::string stat = ReadProcFile(procDir + L"stat");
    std::size_t at = stat.rfind(')');
    if (at == std::string::npos) return -1;
    // Field 2 is the name in parentheses. Starting after its last ')' skips spaces inside the
    // name, and each following space begins the next field. For example, user 120 and system 30
    // ticks give (120 + 30) * 10 = 1500 ms.
    int field = 2;
    unsigned long long user = 0, system = 0;
    for (std::size_t i = at + 1; i < stat.size(); ++i) {
        if (stat[i] != ' ') continue;
        ++field;
        if (field == 14) user = std::strtoull(stat.c_str() + i + 1, nullptr, 10);
        if (field == 15) system = std::strtoull(stat.c_str() + i + 1, nullptr, 10);
    }
    return static_cast<double>(user + system) * 10.0;
}

// The number is parsed right after the field text, and strtod skips the whitespace: with "VmRSS:"
// and the line "VmRSS:    2048 kB" the result is 2048. Returns -1 when the field is absent.
double ProcStatusKiB(const std::wstring& procDir, const char* field) {
    const std::string status = ReadProcFile(procDir + L"status");
    const std::size_t at = status.find(field);
    return at == std::string::npos ? -1
                                   : std::strtod(status.c_str() + at + std::strlen(field), nullptr);
}

std::wstring ProcDirOfDrovalyIn(const std::wstring& folder) {
    // The folder ends with a backslash, so the last component is the name after dropping it:
    // "...\drovaly-test-7-900-1\" gives "drovaly-test-7-900-1". Each character is narrowed by
    // itself.
    std::wstring name = folder.substr(0, folder.size() - 1);
    name = name.substr(name.rfind(L'\\') + 1);
    return ProcDirOf("Drovaly.exe", "\x01", std::string(name.begin(), name.end()));
}

std::vector<HWND> StartHelpersSharing(int count, int processes, const std::wstring& folder,
                                      std::vector<std::unique_ptr<ChildProcess>>& helpers) {
    std::vector<HWND> windows;
    for (int p = 0; p < processes; ++p) {
        // The count is spread as evenly as possible, earlier helpers taking the remainder: 10 over
        // 3 processes gives 4, 3, 3.
        const int share = count / processes + (p < count % processes ? 1 : 0);
        const std::wstring list = folder + L"helper" + std::to_wstring(p) + L".txt";
        helpers.push_back(std::make_unique<ChildProcess>(
            HelperExe(), L"\"" + list + L"\" many " + std::to_wstring(share), folder));
        // Each helper's list is read before the next one starts, so the helpers come up one after
        // another. Within one helper the windows come in the map's name order.
        for (auto& entry : ReadHelperWindows(list)) windows.push_back(entry.second);
    }
    return windows;
}

}  // namespace drovaly::wintest

namespace drovaly::wintest {
namespace {

constexpr wchar_t kDrovalyLoadOrder[] = L"Software\\Wine\\AppDefaults\\Drovaly.exe\\DllOverrides";

}  // namespace

// The double is copied over the system audio DLL unless it is already identical. installed_ holds
// only if the copy is in place and the shared table is mapped.
AudioDouble::AudioDouble() {
    // In the system folder, where the system's own is looked for; a 32-bit
    // test's copy goes to the 32-bit system folder.
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring target = std::wstring(system) + L"\\mmdevapi.dll";
    const std::string double_ = ReadFileBytes(OwnFolder() + L"audio_double.dll");
    const bool inPlace =
        !double_.empty() && (ReadFileBytes(target) == double_ || WriteFileBytes(target, double_));
    static LONG made = 0;
    // Process id and a per-process counter make each mapping name unique, even with several
    // doubles in one test run.
    const std::wstring name = L"DrovalyAudioDouble." + std::to_wstring(GetCurrentProcessId()) +
                              L"." + std::to_wstring(InterlockedIncrement(&made));
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(AudioDoubleState), name.c_str());
    if (mapping_ != nullptr) {
        state_ = static_cast<AudioDoubleState*>(
            MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(AudioDoubleState)));
    }
    installed_ = inPlace && state_ != nullptr;
    // The mapping name goes into the environment, where child processes started after this point
    // inherit it.
    SetEnvironmentVariableW(kAudioDoubleVariable, name.c_str());
    // Wine loads the double in place of its own for the copies of Drovaly
    // started from here on: a load order of their own in Wine's settings,
    // which a process reads as it starts. (This program's own comes from its
    // environment: see tests/win32/CMakeLists.txt.)
    RegSetKeyValueW(HKEY_CURRENT_USER, kDrovalyLoadOrder, L"mmdevapi", REG_SZ, L"native",
                    sizeof L"native");
}

// The environment variable and the load-order value are removed, so copies started later use the
// system's own library again.
AudioDouble::~AudioDouble() {
    SetEnvironmentVariableW(kAudioDoubleVariable, nullptr);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kDrovalyLoadOrder, L"mmdevapi");
    if (state_ != nullptr) UnmapViewOfFile(state_);
    if (mapping_ != nullptr) CloseHandle(mapping_);
}

// The count is reset before the new lines are added, so a reader never sees a mix of the old and
// new tables.
void AudioDouble::Write(const std::vector<AudioLine>& lines) {
    if (state_ == nullptr) return;
    InterlockedExchange(&state_->count, 0);
    for (const AudioLine& line : lines) Add(line);
}

// Lines beyond kAudioDoubleSessions are dropped, and ids are cut to kAudioDoubleIdLength - 1
// characters plus a terminator.
void AudioDouble::Add(const AudioLine& line) {
    if (state_ == nullptr || state_->count >= kAudioDoubleSessions) return;
    AudioDoubleSession& session = state_->sessions[state_->count];
    session.endpoint = line.endpoint;
    session.processId = line.processId;
    session.muted = line.muted ? 1 : 0;
    session.systemSounds = line.systemSounds ? 1 : 0;
    const std::wstring id = line.id.substr(0, kAudioDoubleIdLength - 1);
    std::copy(id.begin(), id.end(), session.id);
    session.id[id.size()] = L'\0';
    // The barrier makes the slot complete before the count that exposes it is raised, so a reader
    // in another process that sees the new count also sees the full slot.
    MemoryBarrier();
    InterlockedIncrement(&state_->count);
}

std::vector<AudioLine> AudioDouble::Read() const {
    std::vector<AudioLine> lines;
    if (state_ == nullptr) return lines;
    for (LONG i = 0; i < Bounded(state_->count, kAudioDoubleSessions); ++i) {
        const AudioDoubleSession& s = state_->sessions[i];
        lines.push_back(AudioLine{static_cast<int>(s.endpoint), s.id, s.processId, s.muted != 0,
                                  s.systemSounds != 0});
    }
    return lines;
}

// The first line with the id decides; an unknown id reads as not muted.
bool AudioDouble::Muted(const std::wstring& id) const {
    for (const AudioLine& line : Read()) {
        if (line.id == id) return line.muted;
    }
    return false;
}

// Every session with the id is set, not just the first one.
void AudioDouble::SetMuted(const std::wstring& id, bool muted) {
    if (state_ == nullptr) return;
    for (LONG i = 0; i < Bounded(state_->count, kAudioDoubleSessions); ++i) {
        if (id == state_->sessions[i].id) InterlockedExchange(&state_->sessions[i].muted, muted);
    }
}

std::vector<std::string> AudioDouble::Requests() const {
    std::vector<std::string> requests;
    if (state_ == nullptr) return requests;
    const LONG count = Bounded(state_->requests, kAudioDoubleRequests);
    for (LONG i = 0; i < count; ++i) {
        const AudioDoubleRequest& r = state_->log[i];
        if (r.written == 0) continue;
        const std::wstring id = state_->sessions[r.session].id;
        // Each logged request becomes "id 1" or "id 0", with " context" appended when it carried a
        // context: "s1 1 context". Entries not marked written are skipped.
        requests.push_back(std::string(id.begin(), id.end()) + " " + (r.mute != 0 ? "1" : "0") +
                           (r.withContext != 0 ? " context" : ""));
    }
    return requests;
}

double AudioDouble::NthRequestMs(bool mute, int n) const {
    if (state_ == nullptr) return -1;
    const LONG count = Bounded(state_->requests, kAudioDoubleRequests);
    int seen = 0;
    for (LONG i = 0; i < count; ++i) {
        const AudioDoubleRequest& r = state_->log[i];
        // n counts from 1 among written requests of the asked kind: with n = 2 the first match
        // raises seen to 1 and is skipped, and the second is returned. Returns -1 when there are
        // fewer matches than n.
        if (r.written == 0 || (r.mute != 0) != mute || ++seen < n) continue;
        return CounterMs(r.counter);
    }
    return -1;
}

// The written marks are cleared before the count is reset, so slots reused later are not read as
// already written.
void AudioDouble::ClearRequests() {
    if (state_ == nullptr) return;
    for (LONG i = 0; i < Bounded(state_->requests, kAudioDoubleRequests); ++i) {
        state_->log[i].written = 0;
    }
    InterlockedExchange(&state_->requests, 0);
}

}  // namespace drovaly::wintest
