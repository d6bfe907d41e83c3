#include "platform/win32/Win32Application.h"

#include <memory>
#include <string>

#include "platform/win32/Handles.h"
#include "platform/win32/Text.h"

namespace drovaly::win32 {

void Win32Application::Handle(MSG& message) {
    Msg msg;
    msg.hwnd = ToHwnd32(message.hwnd);
    msg.message = message.message;
    msg.wParam = message.wParam;
    msg.lParam = message.lParam;
    bool handled = false;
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

namespace {

struct DetachedBox {
    std::wstring text;
    std::wstring caption;
    unsigned type;
};

DWORD WINAPI ShowDetachedBox(void* parameter) {
    std::unique_ptr<DetachedBox> box(static_cast<DetachedBox*>(parameter));
    MessageBoxW(nullptr, box->text.c_str(), box->caption.c_str(), box->type | MB_SETFOREGROUND);
    return 0;
}

}  // namespace

void Win32MessageBoxes::ShowDetached(const std::string& text, const std::string& caption,
                                     unsigned type) {
    auto box =
        std::make_unique<DetachedBox>(DetachedBox{Cp932ToWide(text), Cp932ToWide(caption), type});
    HANDLE thread = CreateThread(nullptr, 0, &ShowDetachedBox, box.get(), 0, nullptr);
    if (thread != nullptr) {
        box.release();  // the thread owns it now
        CloseHandle(thread);
        return;
    }
    // Without a thread the box is still shown, on this one.
    ShowDetachedBox(box.release());
}

}  // namespace drovaly::win32
