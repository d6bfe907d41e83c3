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
#include "hiding/HiddenRecord.h"
#include "hiding/WatchEvents.h"
#include "hiding/WindowHider.h"

namespace drovaly {
namespace {

using fakes::FakeDesktop;

using fakes::kCreated;
using fakes::kShown;

using Watched = fakes::WatchedDesk<fakes::HiderOnFakes>;

// What a hidden program shows is hidden and listed, and what others show is
// left alone (the cases of a logoff run through the main window, in the
// form's tests).
TEST(Watch, WhatAHiddenProgramShowsIsHiddenAndListedAndWhatOthersShowIsLeftAlone) {
    fakes::RunWatchRows<fakes::HiderOnFakes>({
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
             w.hider.ToggleWindows();
             EXPECT_FALSE(w.watch.EventsOn() || w.watch.TicksOn()) << "the watch goes on";
             return w.NewWindow(1, true);
         },
         false},
    });
}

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

// The most requests to one window within any second, from the requests'
// times.
int MostRequestsInASecond(const FakeDesktop& desktop, Hwnd32 window) {
    std::vector<std::uint32_t> at;
    for (const auto& r : desktop.Requests()) {
        if (r.window == window && r.command == kSwHide) at.push_back(r.at);
    }
    int most = 0;
    for (std::size_t i = 0, j = 0; j < at.size(); ++j) {
        while (at[j] - at[i] >= 1000) ++i;
        most = std::max(most, static_cast<int>(j - i + 1));
    }
    return most;
}

// A program that shows its window again as soon as it is hidden, or never
// acts on its hide, gets a few requests a second at most, whatever the system
// reports, and its window ends hidden once the program calms.
TEST(Watch, AProgramThatKeepsShowingItsWindowDoesNotMakeTheWatchSpin) {
    const int bound = kWatchShowAnswers + static_cast<int>(1000 / kWatchAskAgainAfter);
    struct Row {
        const char* name;
        bool showReported;  // the system reports each show (Windows); not under Wine
    } rows[] = {{"each show reported", true}, {"no show reported", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Watched w;
        const std::uint32_t calmAt = w.desktop.Now() + 10000;
        // The program answers each hide with a show, 1 ms later, for 10 s.
        w.desktop.onRequest = [&](const FakeDesktop::ShowRequest& request) {
            if (request.window != w.chat || request.command != kSwHide) return;
            if (w.desktop.Now() >= calmAt) return;
            w.desktop.At(w.desktop.Now() + 1, [&] {
                w.desktop.SetVisible(w.chat, true);
                if (row.showReported) w.watch.Report(kShown, w.chat);
            });
        };
        const int before = w.HideRequestsFor(w.chat);
        w.desktop.SetVisible(w.chat, true);
        if (row.showReported) w.watch.Report(kShown, w.chat);
        w.watch.Run(12000);
        const int requests = w.HideRequestsFor(w.chat) - before;
        EXPECT_GE(requests, 10) << "the window was left visible";
        EXPECT_LE(MostRequestsInASecond(w.desktop, w.chat), bound);
        EXPECT_FALSE(w.desktop.Visible(w.chat)) << "still visible once the program calmed";
    }

    // A program that never acts on its hide is asked again now and then.
    Watched w;
    w.desktop.WindowOf(w.mail).responseDelay = fakes::kNever;
    w.desktop.SetVisible(w.mail, true);
    const int before = w.HideRequestsFor(w.mail);
    w.watch.Run(5000);
    EXPECT_GE(w.HideRequestsFor(w.mail) - before, 2);
    EXPECT_LE(w.HideRequestsFor(w.mail) - before, static_cast<int>(5000 / kWatchAskAgainAfter) + 1);
    // Where the system reports shows, the ticks are a safety net.
    w.watch.Report(kShown, w.mail);
    EXPECT_EQ(w.watch.interval, kWatchTickWithShowEvents);
}

// The watch's waits are in time: where the system reports shows, its ticks
// are a second apart, and a new window is still looked at for its span.
TEST(Watch, ANewWindowIsFollowedForItsSpanWhateverThePaceOfTheTicks) {
    struct Row {
        const char* name;
        bool showEvents;
        std::uint32_t shownAfter;
        bool hidden;
    } rows[] = {
        {"ticks of 50 ms, shown within the span", false, kWatchNewWindowSpan - 200, true},
        {"ticks of 50 ms, shown after the span", false, kWatchNewWindowSpan + 500, false},
        {"ticks of a second, shown within the span", true, kWatchNewWindowSpan - 200, true},
        {"ticks of a second, shown after the span", true, kWatchNewWindowSpan + 1500, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Watched w;
        // A show the system reports of another window sets the pace.
        if (row.showEvents) w.watch.Report(kShown, w.listed);
        const Hwnd32 window = w.desktop.AddWindowOnTop({1, fakes::kWsCaption, "later", false});
        w.watch.Report(kCreated, window);
        w.watch.Run(row.shownAfter);
        w.desktop.SetVisible(window, true);  // its show is not reported
        w.watch.Run(row.showEvents ? 1000 : 50);
        EXPECT_EQ(!w.desktop.Visible(window), row.hidden);
    }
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

// A hider whose list is full: 1,024 hidden windows of one program.
struct FullList : fakes::HiderOnFakes {
    FullList() {
        desktop.AddProcess(1, "C:\\apps\\many.exe");
        for (int i = 0; i < kHiddenWindowsCapacity; ++i) desktop.AddWindow({1});
        Begin();
        hider.ToggleWindows();
    }
};

// A window beyond the list's 1024 entries is left visible: never hidden
// unlisted.
TEST(Watch, AWindowBeyondTheListIsLeftVisible) {
    FullList f;
    ASSERT_EQ(f.hider.HiddenWindows().Count(), kHiddenWindowsCapacity);
    const Hwnd32 window = f.desktop.AddWindowOnTop({1});
    f.watch.Report(kCreated, window);
    f.watch.Report(kShown, window);
    f.watch.Tick();
    EXPECT_TRUE(f.desktop.Visible(window));
    EXPECT_EQ(f.hider.HiddenWindows().Count(), kHiddenWindowsCapacity);
}

// Whatever the watch hides, the restore shows: where an id or a handle has
// passed to another process while the desk was hidden, the watch leaves the
// window alone, as the restore's identity check would.
TEST(Watch, WhatTheWatchHidesTheRestoreShowsWhereIdsAndHandlesPassOn) {
    struct Desk : fakes::HiderOnFakes {
        Hwnd32 chat = 0, locked = 0;
        Desk() {
            desktop.AddProcess(1, "C:\\apps\\chat.exe");
            // A program this one may not open: known by its id alone.
            desktop.AddProcess(5, "C:\\apps\\locked.exe", FakeDesktop::Access::CannotOpen);
            chat = desktop.AddWindow({1});
            locked = desktop.AddWindow({5});
            Begin();
            hider.ToggleWindows();
        }
    };
    struct Row {
        const char* name;
        Hwnd32 (*act)(Desk&);  // the window of the case, made visible
    } rows[] = {
        {"a program known by its id alone, once its id passed to a new process",
         [](Desk& d) {
             // The watch looks at the program first: a new window of its own.
             const Hwnd32 first = d.desktop.AddWindowOnTop({5});
             d.watch.Report(kCreated, first);
             d.watch.Run(100);
             d.desktop.EndProcess(5);
             d.desktop.AddProcess(5, "C:\\apps\\other.exe", FakeDesktop::Access::Full, 4242);
             const Hwnd32 window = d.desktop.AddWindowOnTop({5});
             d.watch.Report(kCreated, window);
             d.watch.Run(100);
             return window;
         }},
        {"a program known by its id alone, showing its window again",
         [](Desk& d) {
             d.desktop.SetVisible(d.locked, true);
             d.watch.Report(kShown, d.locked);
             d.watch.Run(1000);
             return d.locked;
         }},
        {"a listed handle now of a new process with the hidden program's id",
         [](Desk& d) {
             d.desktop.EndProcess(1, true);
             d.desktop.AddProcess(1, "C:\\apps\\chat.exe", FakeDesktop::Access::Full, 777777);
             d.desktop.SetVisible(d.chat, true);
             d.watch.Run(1000);
             d.watch.Report(kShown, d.chat);
             return d.chat;
         }},
        {"a listed handle now another program's window",
         [](Desk& d) {
             d.desktop.AddProcess(7, "C:\\apps\\seven.exe");
             d.desktop.ReassignWindow(d.chat, 7);
             d.desktop.SetVisible(d.chat, true);
             d.watch.Report(kShown, d.chat);
             d.watch.Run(1000);
             return d.chat;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Desk d;
        const std::size_t hideRequests = d.desktop.Requests().size();
        const Hwnd32 window = row.act(d);
        EXPECT_TRUE(d.desktop.Visible(window)) << "hidden, and no restore would show it";
        d.hider.ToggleWindows();
        for (std::size_t i = hideRequests; i < d.desktop.Requests().size(); ++i) {
            const auto& r = d.desktop.Requests()[i];
            if (r.command != kSwHide || !d.desktop.Exists(r.window)) continue;
            EXPECT_TRUE(d.desktop.Visible(r.window))
                << "the watch hid " << r.window << " and the restore did not show it";
        }
    }
}

// A program that opens and closes a window all day long never fills the
// list: the windows that are gone leave it and the record, and every new one
// is hidden, the last as the first. The desk comes back in its order, then
// what the watch found that still exists.
TEST(Watch, APopupOpenedAndClosedAllDayNeverFillsTheList) {
    for (bool destructionReported : {false, true}) {
        SCOPED_TRACE(destructionReported ? "the system reports each destruction"
                                         : "no destruction reported (Wine)");
        Watched w;
        const Hwnd32 kept = w.NewWindow(1);  // a window the program keeps open
        int leftVisible = 0;
        for (int i = 0; i < 3 * kHiddenWindowsCapacity; ++i) {
            const Hwnd32 popup = w.NewWindow(2, destructionReported);
            leftVisible += w.desktop.Visible(popup);
            w.watch.Run(20);
            w.desktop.DestroyWindow(popup);
            if (destructionReported) w.watch.Report(fakes::kDestroyed, popup);
            w.watch.Run(20);
        }
        EXPECT_EQ(leftVisible, 0) << "pop-ups stayed visible on the hidden desk";
        w.watch.Run(2000);  // the ticks go over the whole list
        EXPECT_EQ(w.Listed(), (std::vector<Hwnd32>{w.chat, w.mail, w.listed, kept}));
        HiddenRecord record;
        ASSERT_TRUE(DecodeHiddenRecord(w.registry.sessionValues.begin()->second,
                                       kHiddenWindowsCapacity, record));
        std::vector<Hwnd32> recorded;
        for (const HiddenRecordEntry& e : record.entries) recorded.push_back(e.window);
        EXPECT_EQ(recorded, w.Listed()) << "the record does not hold what the list holds";
        const std::size_t before = w.desktop.Requests().size();
        w.hider.ToggleWindows();
        std::vector<Hwnd32> shows;
        for (std::size_t i = before; i < w.desktop.Requests().size(); ++i) {
            if (w.desktop.Requests()[i].command == kSwShowNa) {
                shows.push_back(w.desktop.Requests()[i].window);
            }
        }
        EXPECT_EQ(shows, (std::vector<Hwnd32>{w.mail, w.chat, kept}));
    }
}

// Every window of a hidden program may close while the desk is hidden: the
// list empties, the record goes, and the next trigger still ends the hidden
// state instead of doing nothing for good.
TEST(Watch, ADeskWhoseWindowsAllClosedIsShownByTheNextTrigger) {
    Watched w;
    for (Hwnd32 window : {w.chat, w.mail, w.listed}) w.desktop.DestroyWindow(window);
    w.watch.Run(1000);
    EXPECT_EQ(w.hider.HiddenWindows().Count(), 0);
    EXPECT_TRUE(w.registry.sessionValues.empty()) << "a record of nothing stayed";
    w.hider.ToggleWindows();
    EXPECT_EQ(w.hider.WindowsHidden(), 0);
    EXPECT_FALSE(w.watch.EventsOn() || w.watch.TicksOn());
    const Hwnd32 window = w.desktop.AddWindow({1});
    w.hider.ToggleWindows();
    EXPECT_FALSE(w.desktop.Visible(window)) << "the trigger after did not hide";
}

// Drovaly's own window, open at the trigger and shown again from the tray
// while the desk is hidden, stays on the screen: the settings can be changed.
TEST(Watch, DrovalysOwnWindowShownWhileHiddenStaysVisible) {
    for (bool showReported : {false, true}) {
        SCOPED_TRACE(showReported ? "its show reported" : "its show not reported");
        fakes::HiderOnFakes f;
        f.desktop.AddProcess(1, "C:\\apps\\chat.exe");
        f.desktop.AddProcess(f.desktop.ownProcessId, "C:\\Drovaly\\Drovaly.exe");
        f.desktop.AddWindow({1});
        const Hwnd32 own = f.desktop.AddWindow({f.desktop.ownProcessId});
        f.Begin();
        f.hider.ToggleWindows();
        ASSERT_FALSE(f.desktop.Visible(own));
        const int requests = f.desktop.CountRequests(kSwHide);
        f.desktop.SetVisible(own, true);
        if (showReported) f.watch.Report(kShown, own);
        f.watch.Run(3000);
        EXPECT_TRUE(f.desktop.Visible(own));
        EXPECT_EQ(f.desktop.CountRequests(kSwHide), requests);
    }
}

// An end of the session asked and called off while the restore asks for
// the password (its dialog's loop delivers both), then a wrong password: the
// desk stays hidden, and watched.
TEST(Watch, AWrongPasswordAfterAnEndOfTheSessionCalledOffLeavesTheDeskWatched) {
    Watched w;
    w.hider.SetPasswordRequired(true);
    w.answers = {false};
    w.whileAsking = [&] {
        w.hider.EndOfSessionAsked();
        w.hider.EndOfSessionCalledOff();
    };
    w.hider.ToggleWindows();
    ASSERT_EQ(w.questions, 1);
    EXPECT_EQ(w.hider.State(), DeskState::Hidden);
    EXPECT_TRUE(w.hider.Watching()) << "the desk stayed hidden without its watch";
    const Hwnd32 later = w.NewWindow(1);
    EXPECT_FALSE(w.desktop.Visible(later));
}

// A list full of windows that all exist is looked over for gone ones at most
// once a second, however many new windows come: one look at every entry for
// each new window would make a full list a storm of questions.
TEST(Watch, AFullListIsSweptForGoneWindowsNowAndThen) {
    FullList f;
    ASSERT_TRUE(f.hider.HiddenWindows().Full());
    const int calls = f.desktop.Calls();
    std::vector<Hwnd32> late;
    for (int i = 0; i < 20; ++i) {
        late.push_back(f.desktop.AddWindowOnTop({1}));
        f.watch.Report(fakes::kCreated, late.back());
        f.watch.Report(fakes::kShown, late.back());
        EXPECT_TRUE(f.desktop.Visible(late.back())) << "hidden beyond the list";
    }
    EXPECT_LT(f.desktop.Calls() - calls, 2 * kHiddenWindowsCapacity)
        << "the full list was swept at each new window";
    // A window gone frees its entry for one of them at the next sweep.
    f.desktop.DestroyWindow(f.hider.HiddenWindows()[0].window);
    f.watch.Run(kWatchFullListSweepAfter);
    const auto hidden =
        std::count_if(late.begin(), late.end(), [&](Hwnd32 w) { return !f.desktop.Visible(w); });
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(f.hider.HiddenWindows().Full());
}

}  // namespace
}  // namespace drovaly
