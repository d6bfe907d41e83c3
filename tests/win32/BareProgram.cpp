// The baselines of the resident-cost benchmark: a hidden window and an empty
// message loop, nothing else; with "rawinput", also registered for every
// keyboard and mouse event as Drovaly is, and doing nothing with them.
#include <windows.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"DrovalyBareProgram";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    if (wcsstr(GetCommandLineW(), L"rawinput") != nullptr) {
        RAWINPUTDEVICE devices[2] = {{1, 6, RIDEV_INPUTSINK, window},
                                     {1, 2, RIDEV_INPUTSINK, window}};
        RegisterRawInputDevices(devices, 2, sizeof devices[0]);
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
