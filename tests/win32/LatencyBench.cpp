// Latency of a hide and of a restore, from the trigger's key-down (SendInput)
// to the last of N windows of other programs hidden or shown again, for
// Drovaly resident in the tray (started as at logon) and for the floor: a
// minimal program that listens to the same key and walks the windows once
// with one ShowWindowAsync each. The two run on the same windows in the same
// run, alternating. Prints medians and their ratio; never passes or fails.
//   drovaly_latency_bench.exe [rounds] [sizes...]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WinTestSupport.h"

namespace {

using namespace drovaly::wintest;
using std::chrono::milliseconds;

constexpr int kHelperProcesses = 5;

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

// The time at which every window is in the wanted state; -1 on a time-out.
double WaitAll(const std::vector<HWND>& windows, bool visible, double limitMs) {
    const double start = NowMs();
    std::size_t next = 0;
    while (next < windows.size()) {
        if ((IsWindowVisible(windows[next]) != FALSE) == visible) {
            ++next;
            continue;
        }
        if (NowMs() - start > limitMs) return -1;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return NowMs();
}

// The median of the rounds that were measured; a round whose key Wine lost
// counts -1 and is left out.
double Median(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }),
                 values.end());
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Timing {
    double hide = -1;
    double restore = -1;
};

// One hide and one restore by whatever program listens to Esc now.
Timing Toggle(FocusWindow& focus, const std::vector<HWND>& windows) {
    Timing t;
    focus.BringToFront();
    double start = NowMs();
    SendKey(VK_ESCAPE, true);
    double end = WaitAll(windows, false, 15000);
    focus.BringToFront();
    SendKey(VK_ESCAPE, false);
    if (end < 0) return t;  // the key was lost: nothing to restore
    t.hide = end - start;
    PumpFor(milliseconds(1500));  // Drovaly's follow-up passes end
    focus.BringToFront();
    start = NowMs();
    SendKey(VK_ESCAPE, true);
    end = WaitAll(windows, true, 15000);
    focus.BringToFront();
    SendKey(VK_ESCAPE, false);
    if (end > 0) t.restore = end - start;
    PumpFor(milliseconds(500));
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10, 100, 300};

    FocusWindow focus;
    std::printf("%-8s %-7s %12s %12s %7s %12s %12s %7s\n", "windows", "rounds", "hide_ms",
                "floor_ms", "ratio", "restore_ms", "floor_ms", "ratio");
    for (int count : sizes) {
        TempFolder folder;
        std::vector<std::unique_ptr<ChildProcess>> helpers;
        std::vector<HWND> windows;
        for (int p = 0; p < kHelperProcesses; ++p) {
            const int share = count / kHelperProcesses + (p < count % kHelperProcesses ? 1 : 0);
            const std::wstring list = folder.Path() + L"helper" + std::to_wstring(p) + L".txt";
            helpers.push_back(std::make_unique<ChildProcess>(
                OwnFolder() + L"drovaly_test_helper.exe",
                L"\"" + list + L"\" many " + std::to_wstring(share), folder.Path()));
            for (auto& entry : ReadHelperWindows(list)) windows.push_back(entry.second);
        }
        if (static_cast<int>(windows.size()) != count) {
            std::fprintf(stderr, "helpers made %zu of %d windows\n", windows.size(), count);
            return 1;
        }
        const std::wstring exe = folder.Path() + L"Drovaly.exe";
        CopyFileW((OwnFolder() + L"Drovaly.exe").c_str(), exe.c_str(), FALSE);

        std::vector<double> hide, hideFloor, restore, restoreFloor;
        for (int round = 0; round < rounds; ++round) {
            {
                ChildProcess drovaly(exe, L"-autorun", folder.Path());
                WaitForMainWindowOf(drovaly.Id(), false);
                PumpFor(milliseconds(700));
                Timing t = Toggle(focus, windows);
                hide.push_back(t.hide);
                restore.push_back(t.restore);
                drovaly.End();
            }
            {
                ChildProcess reference(OwnFolder() + L"drovaly_reference_toggler.exe", L"",
                                       folder.Path());
                PumpFor(milliseconds(700));
                Timing t = Toggle(focus, windows);
                hideFloor.push_back(t.hide);
                restoreFloor.push_back(t.restore);
                reference.End();
            }
            // After a lost key the windows may be left hidden: the next round
            // starts with all of them shown.
            for (HWND w : windows) {
                if (!IsWindowVisible(w)) ShowWindowAsync(w, SW_SHOWNOACTIVATE);
            }
            WaitAll(windows, true, 5000);
        }
        const double h = Median(hide), hf = Median(hideFloor);
        const double r = Median(restore), rf = Median(restoreFloor);
        // Rounds in which every key reached its program, of those run.
        int whole = 0;
        for (int i = 0; i < rounds; ++i) {
            const std::size_t at = static_cast<std::size_t>(i);
            whole += hide[at] > 0 && restore[at] > 0 && hideFloor[at] > 0 && restoreFloor[at] > 0;
        }
        const std::string measured = std::to_string(whole) + "/" + std::to_string(rounds);
        std::printf("%-8d %-7s %12.1f %12.1f %7.2f %12.1f %12.1f %7.2f\n", count, measured.c_str(),
                    h, hf, hf > 0 ? h / hf : 0.0, r, rf, rf > 0 ? r / rf : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
