// Many hide/restore cycles with windows of several programs, some of them
// closing and opening while hidden, with triggers of all three kinds; every
// fourth cycle the program is killed at a random moment from the trigger on,
// inside the hide's first pass included, and started again.
// DROVALY_SOAK_CYCLES and DROVALY_SOAK_WINDOWS set the size (the test
// command runs a short form; scripts/bench.sh the full one).
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "WinTestSupport.h"

namespace drovaly::wintest {
namespace {

using std::chrono::milliseconds;

struct HelperSearch {
    std::set<DWORD> processes;
    std::vector<HWND> windows;
};
BOOL CALLBACK CollectHelperWindows(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<HelperSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (search->processes.count(owner) != 0 && ClassOf(window) == L"DrovalyTestHelper") {
        search->windows.push_back(window);
    }
    return TRUE;
}

std::size_t WorkingSet(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return K32GetProcessMemoryInfo(process, &counters, sizeof counters) ? counters.WorkingSetSize
                                                                        : 0;
}

TEST(Soak, ManyCyclesLoseNoWindow) {
    const int cycles = FromEnvironment("DROVALY_SOAK_CYCLES", 9);
    const int windowCount = FromEnvironment("DROVALY_SOAK_WINDOWS", 60);
    constexpr int kProcesses = 5;

    // Esc, Ctrl+Q and the wheel turned up all toggle.
    DrovalySession session(L"", false);
    const std::string none = "\x82\xC8\x82\xB5";
    const std::string settings = "DVXX" + Le32(100) + std::string(8, '\0') + Le32(27) +
                                 TextRecord("Esc") + Le32(17) + TextRecord("Ctrl") + Le32('Q') +
                                 TextRecord("Q") + Le32(0) + TextRecord(none) + Le32(7) + Le32(0) +
                                 Le32(0) + Le32(0);
    ASSERT_TRUE(WriteFileBytes(session.Folder() + L"settings.dat", settings));
    session.Start();
    ASSERT_NE(session.WaitForMainWindow(), nullptr);

    HelperSearch search;
    std::vector<std::unique_ptr<ChildProcess>> helpers;
    for (int p = 0; p < kProcesses; ++p) {
        const std::wstring list = session.Folder() + L"soak" + std::to_wstring(p) + L".txt";
        helpers.push_back(std::make_unique<ChildProcess>(
            HelperExe(), L"\"" + list + L"\" many " + std::to_wstring(windowCount / kProcesses),
            session.Folder()));
        ASSERT_EQ(static_cast<int>(ReadHelperWindows(list).size()), windowCount / kProcesses);
        search.processes.insert(helpers.back()->Id());
    }
    auto current = [&] {
        HelperSearch s{search.processes, {}};
        EnumWindows(&CollectHelperWindows, reinterpret_cast<LPARAM>(&s));
        return s.windows;
    };
    auto allVisible = [&](bool visible) {
        for (HWND w : current()) {
            if ((IsWindowVisible(w) != FALSE) != visible) return false;
        }
        return true;
    };
    // Whether a trigger has begun its work: some window that was shown (or
    // hidden) when this was called has changed. A window the program opened
    // or closed meanwhile tells nothing.
    auto anyChangedFrom = [&](bool visible) -> std::function<bool()> {
        std::vector<HWND> were;
        for (HWND w : current()) {
            if ((IsWindowVisible(w) != FALSE) == visible) were.push_back(w);
        }
        return [were, visible] {
            for (HWND w : were) {
                if (IsWindow(w) && (IsWindowVisible(w) != FALSE) != visible) return true;
            }
            return false;
        };
    };

    auto hiddenNow = [&] {
        const std::vector<HWND> windows = current();
        const auto hidden = std::count_if(windows.begin(), windows.end(),
                                          [](HWND w) { return IsWindowVisible(w) == FALSE; });
        return std::to_string(hidden) + " of " + std::to_string(windows.size()) + " windows";
    };

    FocusWindow focus;
    HANDLE drovaly = session.Process().Handle();
    std::size_t workingSetEarly = 0;
    // The moments of the kills vary from run to run but can be replayed:
    // the seed is printed.
    const unsigned seed = static_cast<unsigned>(GetTickCount());
    std::mt19937 random(seed);
    int kills = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE(cycle);
        const int kind = cycle % 3;
        auto wheelUp = [] {
            INPUT wheel = {};
            wheel.type = INPUT_MOUSE;
            wheel.mi.dwFlags = MOUSEEVENTF_WHEEL;
            wheel.mi.mouseData = WHEEL_DELTA;
            SendInput(1, &wheel, sizeof wheel);
        };
        auto fire = [&](const std::function<bool()>& done, const std::function<bool()>& started) {
            if (kind == 0) return PressUntil(focus, VK_ESCAPE, done, started);
            if (kind == 1) return PressWithUntil(focus, VK_CONTROL, 'Q', done, started);
            return SendUntil(focus, wheelUp, done, started);
        };
        if (cycle % 4 != 3) {
            ASSERT_TRUE(fire([&] { return allVisible(false); }, anyChangedFrom(true)))
                << "hide, trigger kind " << kind << "; " << hiddenNow() << " hidden";
        } else {
            // Killed at any moment from the trigger on: inside the first
            // pass, during the follow-up passes or after them. Whatever it
            // had hidden, the next run's first trigger must show everything.
            const int moment = std::uniform_int_distribution<int>(0, 1300)(random);
            focus.BringToFront();
            if (kind == 0) {
                TapKey(VK_ESCAPE);
            } else if (kind == 1) {
                SendKey(VK_CONTROL, true);
                TapKey('Q');
                SendKey(VK_CONTROL, false);
            } else {
                wheelUp();
            }
            PumpFor(milliseconds(moment));
            ASSERT_TRUE(TerminateProcess(drovaly, 1));
            ASSERT_EQ(session.Process().WaitForExit(5000), 1u);
            session.Start();
            ASSERT_NE(session.WaitForMainWindow(), nullptr)
                << "the program did not start again after the kill " << moment << " ms in";
            drovaly = session.Process().Handle();
            ++kills;
        }
        PumpFor(milliseconds(400));
        // One program closes a hidden window and opens a new one.
        std::vector<HWND> now = current();
        ASSERT_FALSE(now.empty());
        PostMessageW(now[static_cast<std::size_t>(cycle) % now.size()], WM_APP, 0, 0);
        PumpFor(milliseconds(100));
        ASSERT_TRUE(fire([&] { return allVisible(true); }, anyChangedFrom(false)))
            << "restore, trigger kind " << kind << "; " << hiddenNow() << " hidden";
        PumpFor(milliseconds(200));
        if (cycle == 2) workingSetEarly = WorkingSet(drovaly);
    }
    EXPECT_TRUE(allVisible(true)) << "a window that still exists was left hidden";
    EXPECT_TRUE(IsWindowVisible(session.Main()));
    ASSERT_EQ(session.Process().WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));

    // The journal holds every hide's list, one after the other.
    const std::string journal = ReadFileBytes(session.Folder() + L"HWND.dat");
    ASSERT_GE(journal.size(), 8u);
    std::uint32_t count = 0;
    std::memcpy(&count, journal.data() + 4, 4);
    // A kill between an append's handles and its count leaves handles the
    // count does not claim yet; never a count beyond the handles.
    if (kills == 0) {
        EXPECT_EQ(journal.size(), 8u + 4u * count);
    } else {
        EXPECT_GE(journal.size(), 8u + 4u * count);
    }
    std::set<std::uint32_t> listed;
    for (std::size_t at = 8; at + 4 <= journal.size(); at += 4) {
        std::uint32_t h;
        std::memcpy(&h, journal.data() + at, 4);
        listed.insert(h);
    }
    int missing = 0;
    for (HWND w : current()) {
        // Windows opened after the last hide were never listed.
        if (listed.count(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(w))) == 0)
            ++missing;
    }
    EXPECT_LE(missing, 1)
        << "windows that were there at the last hide are missing from the journal";

    const std::size_t workingSetLate = WorkingSet(drovaly);
    std::printf(
        "soak: %d cycles, %d windows over %d programs, %d kills (seed %u); working set %zu KiB "
        "after 3 cycles, %zu KiB at the end\n",
        cycles, windowCount, kProcesses, kills, seed, workingSetEarly / 1024,
        workingSetLate / 1024);
    if (workingSetEarly > 0 && workingSetLate > 0) {
        EXPECT_LT(workingSetLate, workingSetEarly + 4u * 1024 * 1024) << "the working set grew";
    }
}

}  // namespace
}  // namespace drovaly::wintest
