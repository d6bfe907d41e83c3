// The watch while the desk is hidden: what a hidden program shows again, or
// opens anew, is hidden at once and comes back with the desk.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fakes/FakeServices.h"
#include "fakes/WatchedDesk.h"
#include "hiding/WatchEvents.h"
#include "hiding/WindowHider.h"

namespace drovaly {
namespace {

using fakes::FakeDesktop;

using fakes::kCreated;
using fakes::kShown;

using Watched = fakes::WatchedDesk<fakes::HiderOnFakes>;

// The restore shows exactly what the hide, its passes and the watch hid, each
// in its state; what the watch found comes back above the desk, without the
// focus.
TEST(Watch, TheRestoreBringsBackWhatTheWatchHidAboveTheDesk) {
    Watched w;
    w.desktop.SetVisible(w.chat, true);
    w.watch.Tick();
    const Hwnd32 reminder = w.NewWindow(2);
    w.desktop.WindowOf(reminder).state = FakeDesktop::State::Minimised;
    ASSERT_FALSE(w.desktop.Visible(reminder));
    w.hider.ToggleWindows();
    w.desktop.RunDetachedJobs();
    for (Hwnd32 window : {w.chat, w.mail, reminder}) EXPECT_TRUE(w.desktop.Visible(window));
    EXPECT_EQ(w.desktop.StateOf(reminder), FakeDesktop::State::Minimised);
    std::vector<Hwnd32> shows;
    for (const auto& r : w.desktop.Requests()) {
        if (r.command == kSwShowNa) shows.push_back(r.window);
    }
    EXPECT_EQ(shows, (std::vector<Hwnd32>{w.mail, w.chat, reminder}));
    EXPECT_TRUE(std::find(w.desktop.activations.begin(), w.desktop.activations.end(), reminder) ==
                w.desktop.activations.end())
        << "the window found while hidden took the focus";
}

// A program that shows its window again as soon as it is hidden, or never
// acts on its hide, gets one request a show and a few a second at most.
TEST(Watch, AProgramThatKeepsShowingItsWindowDoesNotMakeTheWatchSpin) {
    Watched w;
    w.desktop.WindowOf(w.chat).responseDelay = fakes::kNever;
    w.desktop.SetVisible(w.chat, true);
    const int before = w.HideRequestsFor(w.chat);
    for (int tick = 0; tick < 100; ++tick) w.watch.Tick();  // five seconds
    EXPECT_GE(w.HideRequestsFor(w.chat) - before, 2);
    EXPECT_LE(w.HideRequestsFor(w.chat) - before, 100 / kWatchAskAgainTicks + 1);

    // Where the system reports each show, each is answered with one request.
    const int reported = w.HideRequestsFor(w.chat);
    for (int show = 0; show < 5; ++show) w.watch.Report(kShown, w.chat);
    EXPECT_EQ(w.HideRequestsFor(w.chat) - reported, 5);
    EXPECT_EQ(w.watch.interval, kWatchTickWithShowEvents)
        << "with the system reporting shows, the ticks are a safety net";
}

// Each tick looks at the new windows and at a share of the hidden ones, so
// its cost does not grow with the windows of programs that were not hidden,
// and every hidden window is looked at in turn.
TEST(Watch, EachTickLooksAtAShareOfTheHiddenWindowsInTurn) {
    fakes::HiderOnFakes f;
    f.desktop.AddProcess(1, "C:\\apps\\many.exe");
    f.desktop.AddProcess(2, "C:\\apps\\other.exe");
    std::vector<Hwnd32> hidden;
    for (int i = 0; i < 100; ++i) hidden.push_back(f.desktop.AddWindow({1}));
    f.Begin();
    f.hider.ToggleWindows();
    for (int i = 0; i < 500; ++i) f.desktop.AddWindow({2, fakes::kWsCaption, "not hidden", false});
    const int calls = f.desktop.Calls();
    f.watch.Tick();
    EXPECT_LE(f.desktop.Calls() - calls, kWatchLooksPerTick + 1);
    f.desktop.SetVisible(hidden[77], true);
    const int ticksForAll = (100 + kWatchLooksPerTick - 1) / kWatchLooksPerTick;
    for (int tick = 0; tick < ticksForAll; ++tick) f.watch.Tick();
    EXPECT_FALSE(f.desktop.Visible(hidden[77])) << "a hidden window was never looked at";
}

// A window beyond the list's 1024 entries is left visible: never hidden
// unlisted.
TEST(Watch, AWindowBeyondTheListIsLeftVisible) {
    fakes::HiderOnFakes f;
    f.desktop.AddProcess(1, "C:\\apps\\many.exe");
    for (int i = 0; i < kHiddenWindowsCapacity; ++i) f.desktop.AddWindow({1});
    f.Begin();
    f.hider.ToggleWindows();
    ASSERT_EQ(f.hider.HiddenCount(), kHiddenWindowsCapacity);
    const Hwnd32 window = f.desktop.AddWindowOnTop({1});
    f.watch.Report(kCreated, window);
    f.watch.Report(kShown, window);
    f.watch.Tick();
    EXPECT_TRUE(f.desktop.Visible(window));
    EXPECT_EQ(f.hider.HiddenCount(), kHiddenWindowsCapacity);
}

}  // namespace
}  // namespace drovaly
