// Program entry: the main window, the form's start-up, the message loop.
#include <windows.h>

#include "app/Unit1.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Win32Application.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32RawInput.h"

namespace {

constexpr wchar_t kMainWindowClass[] = L"TForm1";
constexpr wchar_t kMainWindowCaption[] = L"Drovaly ver1.01";
constexpr int kClientWidth = 623;
constexpr int kClientHeight = 579;
constexpr DWORD kMainWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateMainWindow(HINSTANCE instance) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kMainWindowClass;
    RegisterClassExW(&windowClass);

    RECT frame = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, kMainWindowStyle, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    return CreateWindowExW(0, kMainWindowClass, kMainWindowCaption, kMainWindowStyle, left, top,
                           width, height, nullptr, nullptr, instance, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    using namespace drovaly;
    HWND mainWindow = CreateMainWindow(instance);
    if (mainWindow == nullptr) return 1;

    win32::Win32Desktop desktop;
    win32::Win32RawInput input;
    win32::Win32Application application;
    win32::Win32MessageBoxes messageBoxes;
    TForm1 form(Platform{desktop, input, application, messageBoxes}, win32::ToHwnd32(mainWindow));
    application.AddHook(
        [&form](const Msg& msg, bool& handled) { form.ApplicationEvents1Message(msg, handled); });

    if (form.FormCreate()) ShowWindow(mainWindow, SW_SHOWNORMAL);
    application.Run();
    if (IsWindow(mainWindow)) DestroyWindow(mainWindow);
    return 0;
}
