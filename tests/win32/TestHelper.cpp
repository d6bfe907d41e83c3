// A program with windows of its own for the end-to-end tests.
//   drovaly_test_helper.exe OUTFILE            the six kinds of window
//   drovaly_test_helper.exe OUTFILE many N     N captioned windows
//   drovaly_test_helper.exe OUTFILE desk       a desk as a user leaves it: a
//                                              maximised, a minimised and two
//                                              normal windows, "front" in
//                                              front with the focus
//   drovaly_test_helper.exe OUTFILE other      one window, "other", which
//                                              takes the focus
// Writes "name handle" lines to OUTFILE once every window exists, then runs
// until it is closed or ended. WM_APP sent to any of its windows closes the
// oldest of the many windows and opens a new one: a program whose windows
// come and go while they are hidden. WM_APP + 1 shows the window it is sent
// to again, as a chat program does when a message comes; WM_APP + 2 opens a
// new window, as a reminder does, and returns its handle. With DROVALY_SHOW_STAMPS in the
// environment it stamps each hide and show of its windows in that mapping.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ShowStamps.h"

namespace {

using drovaly::wintest::ShowStamps;

struct Made {
    std::string name;
    HWND window;
};

HWND Make(const wchar_t* title, DWORD style, int x, int y) {
    return CreateWindowExW(0, L"DrovalyTestHelper", title, style, x, y, 200, 120, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

std::vector<Made>* g_made = nullptr;
int g_opened = 0;
ShowStamps* g_stamps = nullptr;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WINDOWPOSCHANGED && g_stamps != nullptr) {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if ((position->flags & SWP_HIDEWINDOW) != 0) drovaly::wintest::Stamp(*g_stamps, false);
        if ((position->flags & SWP_SHOWWINDOW) != 0) drovaly::wintest::Stamp(*g_stamps, true);
    }
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_APP + 1) {
        ShowWindow(window, SW_SHOWNA);
        return 0;
    }
    if (message == WM_APP + 2) {
        std::wstring title = L"Helper reminder " + std::to_wstring(++g_opened);
        return reinterpret_cast<LRESULT>(
            Make(title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80));
    }
    if (message == WM_APP && g_made != nullptr && g_made->size() > 1) {
        HWND oldest = g_made->front().window;
        g_made->erase(g_made->begin());
        std::wstring title = L"Helper new " + std::to_wstring(++g_opened);
        g_made->push_back({"new", Make(title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60)});
        DestroyWindow(oldest);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 2) return 2;
    const std::wstring outFile = argv[1];

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &Proc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"DrovalyTestHelper";
    RegisterClassW(&windowClass);

    wchar_t stampsName[128] = {};
    if (GetEnvironmentVariableW(drovaly::wintest::kShowStampsVariable, stampsName, 128) > 0) {
        if (HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, stampsName)) {
            g_stamps = static_cast<ShowStamps*>(
                MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(ShowStamps)));
        }
    }

    std::vector<Made> made;
    if (argc >= 4 && std::wstring(argv[2]) == L"many") {
        const int count = _wtoi(argv[3]);
        for (int i = 0; i < count; ++i) {
            std::wstring title = L"Helper " + std::to_wstring(i);
            made.push_back(
                {"w" + std::to_string(i), Make(title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                               20 + (i % 40) * 5, 20 + (i % 30) * 5)});
        }
    } else if (argc >= 3 && std::wstring(argv[2]) == L"desk") {
        made.push_back({"back", Make(L"Desk back", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40)});
        HWND maximised = Make(L"Desk maximised", WS_OVERLAPPEDWINDOW, 60, 60);
        ShowWindow(maximised, SW_SHOWMAXIMIZED);
        made.push_back({"maximised", maximised});
        HWND minimised = Make(L"Desk minimised", WS_OVERLAPPEDWINDOW, 80, 80);
        ShowWindow(minimised, SW_SHOWMINNOACTIVE);
        made.push_back({"minimised", minimised});
        HWND front = Make(L"Desk front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100);
        SetForegroundWindow(front);
        made.push_back({"front", front});
    } else if (argc >= 3 && std::wstring(argv[2]) == L"other") {
        HWND other = Make(L"Other program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300);
        SetForegroundWindow(other);
        made.push_back({"other", other});
    } else {
        made.push_back(
            {"captioned", Make(L"Helper captioned", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40)});
        made.push_back({"popup_titled", Make(L"Helper palette", WS_POPUP | WS_VISIBLE, 260, 40)});
        made.push_back(
            {"program_manager", Make(L"Program Manager", WS_POPUP | WS_VISIBLE, 480, 40)});
        made.push_back({"untitled", Make(L"", WS_POPUP | WS_VISIBLE, 700, 40)});
        made.push_back({"hidden", Make(L"Helper hidden", WS_OVERLAPPEDWINDOW, 40, 200)});
        HWND minimised = Make(L"Helper minimised", WS_OVERLAPPEDWINDOW, 260, 200);
        ShowWindow(minimised, SW_SHOWMINNOACTIVE);
        made.push_back({"minimised", minimised});
    }

    // Written under another name and renamed, so that a reader never sees half.
    const std::wstring partial = outFile + L".part";
    FILE* file = _wfopen(partial.c_str(), L"w");
    if (file == nullptr) return 3;
    for (const Made& m : made) {
        std::fprintf(file, "%s %llu\n", m.name.c_str(),
                     static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m.window)));
    }
    std::fclose(file);
    MoveFileExW(partial.c_str(), outFile.c_str(), MOVEFILE_REPLACE_EXISTING);

    std::vector<Made> churn = made;
    g_made = &churn;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
