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

TEST(Watch, WhatAHiddenProgramShowsIsHiddenAndListedAndWhatOthersShowIsLeftAlone) {
    struct Row {
        const char* name;
        // Makes the window of the case; the hidden state is as the hide left it.
        Hwnd32 (*act)(Watched&);
        bool hidden;  // hidden and listed (the hide's own windows are listed already)
    } rows[] = {
        {"a window the hide hid, shown again by its program",
         [](Watched& w) {
             w.desktop.SetVisible(w.chat, true);
             w.watch.Tick();
             return w.chat;
         },
         true},
        {"a window the hide hid, its show reported by the system",
         [](Watched& w) {
             w.desktop.SetVisible(w.mail, true);
             w.watch.Report(kShown, w.mail);
             return w.mail;
         },
         true},
        {"a new window of a hidden program", [](Watched& w) { return w.NewWindow(1); }, true},
        {"a new window of a hidden program, its show reported",
         [](Watched& w) {
             const Hwnd32 window = w.desktop.AddWindowOnTop({2});
             w.watch.Report(kShown, window);
             return window;
         },
         true},
        {"a new window shown a second after it was made",
         [](Watched& w) {
             const Hwnd32 window = w.desktop.AddWindowOnTop({1, fakes::kWsCaption, "later", false});
             w.watch.Report(kCreated, window);
             for (int i = 0; i < 20; ++i) w.watch.Tick();
             w.desktop.SetVisible(window, true);
             w.watch.Tick();
             return window;
         },
         true},
        {"a new window of the same program started while hidden",
         [](Watched& w) {
             w.desktop.AddProcess(4, "C:\\apps\\chat.exe");
             return w.NewWindow(4);
         },
         false},
        {"a new window of a new process that got a hidden program's id",
         [](Watched& w) {
             w.desktop.EndProcess(1);
             w.desktop.AddProcess(1, "C:\\apps\\chat.exe", FakeDesktop::Access::Full, 777777);
             return w.NewWindow(1);
         },
         false},
        {"a new window of a program on the excluded list",
         [](Watched& w) { return w.NewWindow(3); }, false},
        {"a window of Drovaly's own (the password dialog)",
         [](Watched& w) { return w.NewWindow(w.desktop.ownProcessId, true); }, false},
        {"a new window of a hidden program without a caption or a title",
         [](Watched& w) {
             return w.NewWindow(FakeDesktop::Window{1, fakes::kWsPopup, ""});
         },
         false},
        {"a new window of a hidden program once the restore has begun",
         [](Watched& w) {
             w.form.Hider.ToggleWindows();
             EXPECT_FALSE(w.watch.EventsOn() || w.watch.TicksOn()) << "the watch goes on";
             return w.NewWindow(1, true);
         },
         false},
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
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Watched w;
        const std::vector<Hwnd32> before = w.Listed();
        const Hwnd32 window = row.act(w);
        EXPECT_EQ(!w.desktop.Visible(window), row.hidden);
        const std::vector<Hwnd32> after = w.Listed();
        const bool listed = std::find(after.begin(), after.end(), window) != after.end();
        const bool hiddenByTheHide =
            std::find(before.begin(), before.end(), window) != before.end();
        if (row.hidden && w.form.Hider.WindowsHidden() == 1) {
            EXPECT_TRUE(listed) << "hidden but not listed: no restore would show it";
            EXPECT_TRUE(w.recordedAtRequest[window]) << "not recorded before its hide request";
        }
        if (!row.hidden) {
            EXPECT_EQ(w.HideRequestsFor(window), hiddenByTheHide ? 1 : 0);
            if (!hiddenByTheHide && w.form.Hider.WindowsHidden() == 1) {
                EXPECT_FALSE(listed);
            }
        }
        EXPECT_EQ(w.desktop.WaitingCallsOnOwnThread(), 0);
        EXPECT_FALSE(w.desktop.Visible(w.chat) && w.form.Hider.WindowsHidden() == 1 &&
                     window != w.chat)
            << "the watch showed a window";
    }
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
