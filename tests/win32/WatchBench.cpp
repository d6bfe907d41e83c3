// The watch while the desk is hidden: how soon a hidden program's window
// that shows itself again is hidden again, and what watching costs.
//   drovaly_watch_bench.exe [shows] [sizes...]
// For each size, five helper programs share that many windows, Drovaly
// (resident, started as at logon) hides them, and then, shows times, one
// hidden window is shown again by its own program. The helpers stamp each
// show and hide in shared memory; the reaction is the time from the show to
// the hide. The cost is Drovaly's CPU time over 10 s while the desk is
// hidden, plus what the Wine server spends beyond the same 10 s with the desk
// shown, read from /proc; and Drovaly's over 10 s with the desk shown.
// Prints medians and the worst; never passes or fails.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SharedStamps.h"
#include "WinTestSupport.h"

namespace {

using namespace drovaly::wintest;
using std::chrono::milliseconds;

constexpr int kHelperProcesses = 5;
constexpr int kCostSeconds = 10;

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int shows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10, 100, 300};

    SharedStamps stamps;
    if (!stamps.Ready()) {
        std::fprintf(stderr, "no shared memory for the helpers' stamps\n");
        return 1;
    }
    const std::wstring server = ProcDirOf("wineserver");
    if (server.empty()) std::fprintf(stderr, "the Wine server was not found under Z:\\proc\n");
    FocusWindow focus;
    std::printf("%-8s %-6s %12s %12s %12s %16s\n", "windows", "shows", "median_ms", "worst_ms",
                "cost_pct", "shown_cost_pct");
    for (int count : sizes) {
        TempFolder folder;
        std::vector<std::unique_ptr<ChildProcess>> helpers;
        const std::vector<HWND> windows =
            StartHelpersSharing(count, kHelperProcesses, folder.Path(), helpers);
        const std::wstring exe = folder.Path() + L"Drovaly.exe";
        CopyFileW((OwnFolder() + L"Drovaly.exe").c_str(), exe.c_str(), FALSE);
        ChildProcess drovaly(exe, L"-autorun", folder.Path());
        WaitForMainWindowOf(drovaly.Id(), false);
        PumpFor(milliseconds(1000));
        const std::wstring drovalyProc = ProcDirOfDrovalyIn(folder.Path());

        // The desk shown: what Drovaly and the server spend when nothing is hidden.
        const double shownDrovaly0 = ProcCpuMs(drovalyProc), shownServer0 = ProcCpuMs(server);
        PumpFor(milliseconds(kCostSeconds * 1000));
        const double shownDrovaly = ProcCpuMs(drovalyProc) - shownDrovaly0;
        const double shownServer = ProcCpuMs(server) - shownServer0;

        stamps.Clear();
        const bool hidden = PressUntil(focus, VK_ESCAPE, [&] {
            return std::none_of(windows.begin(), windows.end(),
                                [](HWND w) { return IsWindowVisible(w) != FALSE; });
        });
        if (!hidden) {
            std::fprintf(stderr, "the desk of %d windows was not hidden\n", count);
            continue;
        }
        PumpFor(milliseconds(1500));  // the follow-up passes end

        // The desk hidden: what watching costs.
        const double hiddenDrovaly0 = ProcCpuMs(drovalyProc), hiddenServer0 = ProcCpuMs(server);
        PumpFor(milliseconds(kCostSeconds * 1000));
        const double hiddenDrovaly = ProcCpuMs(drovalyProc) - hiddenDrovaly0;
        const double hiddenServer = ProcCpuMs(server) - hiddenServer0;
        const double cost = (hiddenDrovaly + std::max(0.0, hiddenServer - shownServer)) /
                            (kCostSeconds * 1000.0) * 100.0;

        // The reaction: one hidden window at a time shown again by its program.
        std::vector<double> reactions;
        for (int show = 0; show < shows; ++show) {
            HWND window = windows[static_cast<std::size_t>(show * 7) % windows.size()];
            stamps.Clear();
            PostMessageW(window, WM_APP + 1, 0, 0);
            if (!SleepUntil([&] { return (*stamps).shown >= 1 && (*stamps).hidden >= 1; }, 5000)) {
                std::fprintf(stderr, "a window shown again stayed visible\n");
                continue;
            }
            MemoryBarrier();
            reactions.push_back(CounterMs((*stamps).lastHidden) - CounterMs((*stamps).lastShown));
            // The next show falls elsewhere in the watch's rhythm.
            PumpFor(milliseconds(150 + (show * 37) % 200));
        }
        const double worst =
            reactions.empty() ? -1 : *std::max_element(reactions.begin(), reactions.end());
        std::printf("%-8d %-6zu %12.1f %12.1f %12.2f %16.2f\n", count, reactions.size(),
                    Median(reactions), worst, cost, shownDrovaly / (kCostSeconds * 1000.0) * 100.0);
        std::fflush(stdout);
        PressUntil(focus, VK_ESCAPE, [&] {
            return std::all_of(windows.begin(), windows.end(),
                               [](HWND w) { return IsWindowVisible(w) != FALSE; });
        });
        drovaly.End();
        drovaly::wintest::DeleteHiddenRecord(exe);
    }
    return 0;
}
