// Time from the trigger's key-down to the last of N windows of another
// program hidden, for Drovaly and for a minimal reference loop that walks the
// top-level windows once and hides each with one ShowWindowAsync. Prints
// medians and their ratio; never passes or fails on a time.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "WinTestSupport.h"

namespace {

using namespace drovaly::wintest;
using std::chrono::milliseconds;

double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Waits until every window is in the wanted state; the time it was reached,
// and in first the time the first of them was.
double WaitAll(const std::vector<HWND>& windows, bool visible, double limitMs,
               double* first = nullptr) {
    const double start = NowMs();
    std::size_t next = 0;
    while (next < windows.size()) {
        if ((IsWindowVisible(windows[next]) != FALSE) == visible) {
            ++next;
            continue;
        }
        if (first != nullptr && *first < 0) {
            for (HWND w : windows) {
                if ((IsWindowVisible(w) != FALSE) == visible) {
                    *first = NowMs();
                    break;
                }
            }
        }
        if (NowMs() - start > limitMs) return -1;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return NowMs();
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct ReferenceWalk {
    DWORD processId;
    int command;
};

BOOL CALLBACK ReferenceVisit(HWND window, LPARAM parameter) {
    auto* walk = reinterpret_cast<ReferenceWalk*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == walk->processId && IsWindowVisible(window) == (walk->command == SW_HIDE)) {
        ShowWindowAsync(window, walk->command);
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    FocusWindow focus;
    std::printf("%-8s %-8s %14s %14s %8s %18s\n", "windows", "rounds", "drovaly_ms", "reference_ms",
                "ratio", "drovaly_first_ms");
    for (int count : {50, 500}) {
        TempFolder folder;
        const std::wstring list = folder.Path() + L"helper-windows.txt";
        ChildProcess helper(OwnFolder() + L"drovaly_test_helper.exe",
                            L"\"" + list + L"\" many " + std::to_wstring(count), folder.Path());
        std::map<std::string, HWND> made = ReadHelperWindows(list);
        std::vector<HWND> windows;
        for (auto& entry : made) windows.push_back(entry.second);
        if (static_cast<int>(windows.size()) != count) {
            std::fprintf(stderr, "helper made %zu of %d windows\n", windows.size(), count);
            return 1;
        }

        const std::wstring exe = folder.Path() + L"Drovaly.exe";
        CopyFileW((OwnFolder() + L"Drovaly.exe").c_str(), exe.c_str(), FALSE);
        // With "hidden", Drovaly starts in the tray, as it does at logon.
        const bool startHidden = argc > 2 && std::string(argv[2]) == "hidden";
        ChildProcess drovaly(exe, startHidden ? L"-autorun" : L"", folder.Path());
        HWND main = nullptr;
        WaitUntil([&] {
            main = FindProcessWindow(drovaly.Id(), L"TForm1");
            return main != nullptr && (startHidden || IsWindowVisible(main));
        });
        PumpFor(milliseconds(500));

        std::vector<double> drovalyMs, referenceMs, firstMs;
        for (int round = 0; round < rounds; ++round) {
            // Drovaly: Esc down, until the last window is hidden.
            focus.BringToFront();
            double start = NowMs();
            SendKey(VK_ESCAPE, true);
            double first = -1;
            double end = WaitAll(windows, false, 10000, &first);
            SendKey(VK_ESCAPE, false);
            if (end > 0) drovalyMs.push_back(end - start);
            if (first > 0) firstMs.push_back(first - start);
            PumpFor(milliseconds(1500));  // the hide's follow-up passes end
            focus.BringToFront();
            TapKey(VK_ESCAPE);
            WaitAll(windows, true, 10000);
            PumpFor(milliseconds(300));

            // Reference: one walk, one ShowWindowAsync per window.
            ReferenceWalk hide{helper.Id(), SW_HIDE};
            start = NowMs();
            EnumWindows(&ReferenceVisit, reinterpret_cast<LPARAM>(&hide));
            end = WaitAll(windows, false, 10000);
            if (end > 0) referenceMs.push_back(end - start);
            ReferenceWalk show{helper.Id(), SW_SHOWNORMAL};
            EnumWindows(&ReferenceVisit, reinterpret_cast<LPARAM>(&show));
            WaitAll(windows, true, 10000);
            PumpFor(milliseconds(300));
        }
        const double d = Median(drovalyMs), r = Median(referenceMs);
        std::printf("%-8d %-8d %14.1f %14.1f %8.2f %18.1f\n", count, rounds, d, r, r > 0 ? d / r : 0.0,
                    Median(firstMs));
        std::fflush(stdout);
        if (main != nullptr) PostMessageW(main, WM_CLOSE, 0, 0);
        drovaly.WaitForExit(3000);
    }
    return 0;
}
