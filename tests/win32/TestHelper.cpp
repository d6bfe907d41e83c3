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
// new window, as a reminder does, and returns its handle. WM_APP + 3 (wParam
// windows, one every lParam ms) opens captioned pop-ups as a chat program's
// notifications, each closed 1.5 s after it opened but the last, and shows
// its first window again with every 40th; WM_APP + 4 does the same with
// windows owned by its first window. Once the last has lived 1.5 s it writes
// OUTFILE.churn: how many windows were shown, how many of them were hidden by
// someone else before they closed (or by now), the worst and the median time
// from a show to that hide in ms, and the last window's handle. With
// DROVALY_SHOW_STAMPS in the environment it stamps each hide and show of its
// windows in that mapping.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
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
std::wstring g_outFile;

// Windows shown while someone else hides them: when each was shown, and when
// it was first hidden after that.
struct Shown {
    HWND window;
    DWORD shownAt;
    DWORD hiddenAt;  // 0: not yet
    bool closes;     // a pop-up, closed once it has lived its time
};
struct Churn {
    int total = 0;  // pop-ups to open
    int opened = 0;
    bool owned = false;
    HWND owner = nullptr;
    std::vector<Shown> live;  // shown and not yet accounted for
    std::vector<DWORD> delays;
    int shown = 0;
    int hidden = 0;
    HWND last = nullptr;
    bool done = false;
};
Churn g_churn;
constexpr DWORD kPopupLife = 1500;
constexpr UINT_PTR kChurnTimer = 7;

void Account(const Shown& s) {
    ++g_churn.shown;
    if (s.hiddenAt != 0) {
        ++g_churn.hidden;
        g_churn.delays.push_back(s.hiddenAt - s.shownAt);
    }
}

void WriteChurn() {
    std::vector<DWORD> delays = g_churn.delays;
    std::sort(delays.begin(), delays.end());
    const std::wstring partial = g_outFile + L".churn.part";
    FILE* file = _wfopen(partial.c_str(), L"w");
    if (file == nullptr) return;
    std::fprintf(file, "shown %d\nhidden %d\nworst %lu\nmedian %lu\nlast %llu\n", g_churn.shown,
                 g_churn.hidden, delays.empty() ? 0ul : delays.back(),
                 delays.empty() ? 0ul : delays[delays.size() / 2],
                 static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(g_churn.last)));
    std::fclose(file);
    MoveFileExW(partial.c_str(), (g_outFile + L".churn").c_str(), MOVEFILE_REPLACE_EXISTING);
}

void ChurnStep(HWND timerWindow) {
    const DWORD now = GetTickCount();
    // Pop-ups that lived their time close, the others are looked at later.
    for (auto it = g_churn.live.begin(); it != g_churn.live.end();) {
        if (now - it->shownAt < kPopupLife) {
            ++it;
            continue;
        }
        Account(*it);
        if (it->closes) DestroyWindow(it->window);
        it = g_churn.live.erase(it);
    }
    if (g_churn.opened < g_churn.total) {
        const int n = ++g_churn.opened;
        std::wstring title = L"Helper popup " + std::to_wstring(n);
        HWND popup = CreateWindowExW(0, L"DrovalyTestHelper", title.c_str(),
                                     WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120 + n % 50, 120, 220, 90,
                                     g_churn.owned ? g_churn.owner : nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        const bool last = n == g_churn.total;
        if (last) g_churn.last = popup;
        g_churn.live.push_back({popup, GetTickCount(), 0, !last});
        if (n % 40 == 0 && !g_churn.owned) {
            ShowWindow(g_churn.owner, SW_SHOWNA);
            g_churn.live.push_back({g_churn.owner, GetTickCount(), 0, false});
        }
    } else if (g_churn.live.empty() && !g_churn.done) {
        g_churn.done = true;
        KillTimer(timerWindow, kChurnTimer);
        WriteChurn();
    }
}

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WINDOWPOSCHANGED && g_stamps != nullptr) {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if ((position->flags & SWP_HIDEWINDOW) != 0) drovaly::wintest::Stamp(*g_stamps, false);
        if ((position->flags & SWP_SHOWWINDOW) != 0) drovaly::wintest::Stamp(*g_stamps, true);
    }
    if (message == WM_WINDOWPOSCHANGED &&
        (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW) != 0) {
        for (Shown& shown : g_churn.live) {
            if (shown.window == window && shown.hiddenAt == 0) shown.hiddenAt = GetTickCount();
        }
    }
    if (message == WM_TIMER && wParam == kChurnTimer) {
        ChurnStep(window);
        return 0;
    }
    if ((message == WM_APP + 3 || message == WM_APP + 4) && g_made != nullptr && !g_made->empty() &&
        g_churn.total == 0) {
        g_churn.total = static_cast<int>(wParam);
        g_churn.owned = message == WM_APP + 4;
        g_churn.owner = g_made->front().window;
        SetTimer(window, kChurnTimer, static_cast<UINT>(lParam), nullptr);
        return 0;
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
    g_outFile = outFile;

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
    } else if (argc >= 3 && std::wstring(argv[2]) == L"quiet") {
        // No window: a program that plays from a process of its own, as a
        // browser does.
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
