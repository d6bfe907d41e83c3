// The floor for the latency benchmark: a program that listens to raw
// keyboard input and, on each press of Esc, walks the top-level windows once
// and hides the visible ones of other programs with one ShowWindowAsync each,
// or shows the ones it hid. Nothing else: no exclusion test, no follow-up
// passes, no journal.
//   drovaly_reference_toggler.exe          shows with SW_SHOWNORMAL, top
//                                          window first (each activated)
//   drovaly_reference_toggler.exe showna   shows with SW_SHOWNA, bottom
//                                          window first, activating none
#include <windows.h>

#include <vector>

namespace {

std::vector<HWND> g_hidden;
bool g_escDown = false;
bool g_showNa = false;

BOOL CALLBACK HideVisible(HWND window, LPARAM) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    if ((style & WS_CAPTION) != WS_CAPTION && GetWindowTextLengthW(window) == 0) return TRUE;
    g_hidden.push_back(window);
    ShowWindowAsync(window, SW_HIDE);
    return TRUE;
}

void Toggle() {
    if (g_hidden.empty()) {
        EnumWindows(&HideVisible, 0);
    } else {
        if (g_showNa) {
            for (auto it = g_hidden.rbegin(); it != g_hidden.rend(); ++it) {
                ShowWindowAsync(*it, SW_SHOWNA);
            }
        } else {
            for (HWND window : g_hidden) ShowWindowAsync(window, SW_SHOWNORMAL);
        }
        g_hidden.clear();
    }
}

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INPUT) {
        RAWINPUT record;
        UINT size = sizeof record;
        if (GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, &record, &size,
                            sizeof(RAWINPUTHEADER)) != static_cast<UINT>(-1) &&
            record.header.dwType == RIM_TYPEKEYBOARD && record.data.keyboard.VKey == VK_ESCAPE) {
            if (record.data.keyboard.Message == WM_KEYDOWN && !g_escDown) {
                g_escDown = true;
                Toggle();
            } else if (record.data.keyboard.Message == WM_KEYUP) {
                g_escDown = false;
            }
        }
    }
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    g_showNa = wcsstr(commandLine, L"showna") != nullptr;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &Proc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"DrovalyReferenceToggler";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    RAWINPUTDEVICE device = {1, 6, RIDEV_INPUTSINK, window};
    if (!RegisterRawInputDevices(&device, 1, sizeof device)) return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
