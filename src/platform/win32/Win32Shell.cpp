/*
 * Adds and removes the notification-area icon from a platform record, and splits the command line
 * into code page 932 arguments.
 */
#include "platform/win32/Win32Shell.h"

#include <shellapi.h>

#include "platform/win32/Handles.h"
#include "platform/win32/Text.h"

namespace drovaly::win32 {
namespace {

NOTIFYICONDATAW Fill(const INotifyIcon::Record& record, HICON icon) {
    NOTIFYICONDATAW data = {};
    // The record's first form, whose tip holds 64 characters.
    data.cbSize = NOTIFYICONDATAW_V1_SIZE;
    data.hWnd = ToHwnd(record.window);
    data.uID = record.id;
    data.uFlags = record.flags;
    data.uCallbackMessage = record.callbackMessage;
    data.hIcon = icon;
    std::wstring tip = Cp932ToWide(record.tip);
    tip.copy(data.szTip, 63);
    return data;
}

}  // namespace

bool Win32NotifyIcon::Add(const Record& record, std::uint32_t& errorCode) {
    NOTIFYICONDATAW data = Fill(record, icon_);
    if (Shell_NotifyIconW(NIM_ADD, &data)) return true;
    // The last error is read at once, before any other call can change it.
    errorCode = GetLastError();
    return false;
}

void Win32NotifyIcon::Delete(const Record& record) {
    NOTIFYICONDATAW data = Fill(record, icon_);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

std::vector<std::string> Win32CommandLine::Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (list == nullptr) return arguments;
    // The first argument is the program's own path; characters outside code page 932 are converted
    // lossily.
    for (int i = 0; i < count; ++i) arguments.push_back(WideToCp932Lossy(list[i]));
    LocalFree(list);
    return arguments;
}

}  // namespace drovaly::win32
