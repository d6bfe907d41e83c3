/*
 * Runs a window modally on the program's own message loop. Each other enabled window of this
 * thread is disabled, messages are handled until the caller's result leaves none or the
 * application ends, and then only the windows it disabled are enabled again.
 */
#include "platform/win32/ModalLoop.h"

#include <vector>

#include "platform/Forms.h"

namespace drovaly::win32 {
namespace {

struct EnabledWindows {
    HWND except;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectEnabled(HWND window, LPARAM parameter) {
    auto* collect = reinterpret_cast<EnabledWindows*>(parameter);
    if (window != collect->except && IsWindowEnabled(window)) collect->windows.push_back(window);
    return TRUE;
}

}  // namespace

int RunModalLoop(Win32Application& application, HWND window, const int& result) {
    EnabledWindows collect{window, {}};
    EnumThreadWindows(GetCurrentThreadId(), &CollectEnabled, reinterpret_cast<LPARAM>(&collect));
    for (HWND w : collect.windows) EnableWindow(w, FALSE);

    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE)) SetFocus(first);

    int outcome = kModalResultCancel;
    // result is read through the reference on each turn, since handlers run by HandleOne set it;
    // an application ending while it is still none returns cancel.
    while (result == kModalResultNone && application.HandleOne()) {
    }
    if (result != kModalResultNone) outcome = result;
    for (HWND w : collect.windows) {
        if (IsWindow(w)) EnableWindow(w, TRUE);
    }
    ShowWindow(window, SW_HIDE);
    return outcome;
}

}  // namespace drovaly::win32
