/*
 * Drives the message loop of the program's thread and shows message boxes. Every message taken by
 * Run, HandleOne or ProcessMessages goes through Handle: the hooks see it first in the platform's
 * Msg form, then preTranslate, and it is translated and dispatched only if neither handled it.
 * terminated_ is shared by all three loops, so once one of them meets a quit, or Terminate is
 * called, the others stop too.
 */
#include "platform/win32/Win32Application.h"

#include <string>

#include "platform/win32/Handles.h"
#include "platform/win32/Text.h"
#include "platform/win32/Threads.h"

namespace drovaly::win32 {

void Win32Application::Handle(MSG& message) {
    Msg msg;
    msg.hwnd = ToHwnd32(message.hwnd);
    msg.message = message.message;
    msg.wParam = message.wParam;
    msg.lParam = message.lParam;
    bool handled = false;
    // Every hook runs even after an earlier one has set handled, because the flag is checked only
    // after the loop.
    for (Hook& hook : hooks_) hook(msg, handled);
    if (handled) return;
    if (preTranslate && preTranslate(message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void Win32Application::Run() {
    MSG message;
    while (!terminated_) {
        BOOL result = GetMessageW(&message, nullptr, 0, 0);
        if (result == 0 || result == -1) {
            terminated_ = true;
            break;
        }
        Handle(message);
    }
}

bool Win32Application::HandleOne() {
    if (terminated_) return false;
    MSG message;
    BOOL result = GetMessageW(&message, nullptr, 0, 0);
    if (result == 0 || result == -1) {
        terminated_ = true;
        // The quit taken here is posted again, so a loop further out still finds it in the queue.
        if (result == 0) PostQuitMessage(static_cast<int>(message.wParam));
        return false;
    }
    Handle(message);
    return true;
}

void Win32Application::ProcessMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Leave the quit for the main loop to see.
            terminated_ = true;
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Handle(message);
    }
}

void Win32Application::Sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

void Win32Application::Terminate() {
    terminated_ = true;
    PostQuitMessage(0);
}

void Win32MessageBoxes::Show(const std::string& text, const std::string& caption, unsigned type) {
    MessageBoxW(GetActiveWindow(), Cp932ToWide(text).c_str(), Cp932ToWide(caption).c_str(), type);
}

void Win32MessageBoxes::ShowUnowned(const std::string& text, const std::string& caption,
                                    unsigned type) {
    MessageBoxW(nullptr, Cp932ToWide(text).c_str(), Cp932ToWide(caption).c_str(), type);
}

void Win32MessageBoxes::ShowDetached(const std::string& text, const std::string& caption,
                                     unsigned type) {
    // The text is converted before the thread starts, so the lambda holds wide copies of its own
    // rather than the caller's strings.
    const auto show = [text = Cp932ToWide(text), caption = Cp932ToWide(caption), type] {
        MessageBoxW(nullptr, text.c_str(), caption.c_str(), type | MB_SETFOREGROUND);
    };
    // Without a thread the box is still shown, on this one.
    if (!RunOnThreadOfItsOwn(show)) show();
}

}  // namespace drovaly::win32
