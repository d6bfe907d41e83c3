// The watch while the desk is hidden, in the running program: what each kind
// of window gets, a logoff on the way, and no watch while nothing is hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "form/FormOnFakes.h"
#include "fakes/WatchedDesk.h"
#include "hiding/WatchEvents.h"
#include "hiding/WindowHider.h"

namespace drovaly {
namespace {

using fakes::FakeDesktop;

using fakes::kCreated;
using fakes::kShown;

using Watched = fakes::WatchedDesk<fakes::FormOnFakes>;

// The watch's cases that need the main window: a logoff on the way, sent as
// messages to it (the other cases run in the engine's tests).
TEST(Watch, ALogoffStopsTheWatchAndOneCalledOffStartsItAgain) {
    fakes::RunWatchRows<fakes::FormOnFakes>({
        {"a new window of a hidden program during a logoff",
         [](Watched& w) {
             w.formWindows.Send(w.form.Handle(), kWmQueryEndSession, 0, 0);
             EXPECT_FALSE(w.watch.EventsOn() || w.watch.TicksOn()) << "the watch goes on";
             return w.NewWindow(1, true);
         },
         false},
        {"a new window of a hidden program after a logoff was called off",
         [](Watched& w) {
             w.formWindows.Send(w.form.Handle(), kWmQueryEndSession, 0, 0);
             w.formWindows.Send(w.form.Handle(), kWmEndSession, 0, 0);
             return w.NewWindow(2);
         },
         true},
    });
}

// An end of the session asked while the hide runs (its dispatch step
// delivers it) keeps the watch off until the end is called off: a hidden
// program's "save your changes?" window stays on the screen for the logoff.
TEST(Watch, AnEndOfSessionAskedDuringTheHideKeepsTheWatchOff) {
    fakes::FormOnFakes f;
    f.desktop.AddProcess(1, "C:\\apps\\chat.exe");
    f.desktop.AddWindow({1});
    ASSERT_TRUE(f.form.FormCreate());
    f.application.onProcessMessages = [&] {
        f.application.onProcessMessages = nullptr;
        f.formWindows.Send(f.form.Handle(), kWmQueryEndSession, 0, 0);
    };
    f.form.Hider.ToggleWindows();
    ASSERT_EQ(f.form.Hider.WindowsHidden(), 1);
    EXPECT_FALSE(f.watch.EventsOn() || f.watch.TicksOn()) << "the hide's end started the watch";
    const Hwnd32 save = f.desktop.AddWindowOnTop({1, fakes::kWsCaption, "save?"});
    f.watch.Report(kCreated, save);
    f.watch.Report(kShown, save);
    f.watch.Run(1000);
    EXPECT_TRUE(f.desktop.Visible(save));
    // Called off (perhaps in that very window): the watch is back for what
    // comes next, and leaves the window the user has seen as it is.
    f.formWindows.Send(f.form.Handle(), kWmEndSession, 0, 0);
    EXPECT_TRUE(f.watch.EventsOn() && f.watch.TicksOn());
    const Hwnd32 later = f.desktop.AddWindowOnTop({1});
    f.watch.Report(kCreated, later);
    f.watch.Run(1000);
    EXPECT_FALSE(f.desktop.Visible(later)) << "the watch did not start again";
    EXPECT_TRUE(f.desktop.Visible(save));
}

// Nothing is watched while nothing is hidden: no hook, no ticks.
TEST(Watch, NothingIsWatchedWhileTheDeskIsShown) {
    fakes::FormOnFakes f;
    f.desktop.AddProcess(1, "C:\\apps\\chat.exe");
    f.desktop.AddWindow({1});
    ASSERT_TRUE(f.form.FormCreate());
    EXPECT_FALSE(f.watch.EventsOn() || f.watch.TicksOn());
    f.form.Hider.ToggleWindows();
    EXPECT_TRUE(f.watch.EventsOn() && f.watch.TicksOn());
    EXPECT_EQ(f.watch.interval, kWatchTick);
    f.form.Hider.ToggleWindows();
    EXPECT_FALSE(f.watch.EventsOn() || f.watch.TicksOn());
    f.form.Hider.ToggleWindows();
    f.form.FormDestroy();
    EXPECT_FALSE(f.watch.EventsOn() || f.watch.TicksOn()) << "the shutdown left the watch on";
}

}  // namespace
}  // namespace drovaly
