// The watch while the desk is hidden: what a hidden program shows again, or
// opens anew, is hidden at once and comes back with the desk.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fakes/FakePlatform.h"
#include "hiding/HiddenRecord.h"
#include "hiding/WatchEvents.h"
#include "hiding/WindowHider.h"

namespace drovaly {
namespace {

using fakes::FakeDesktop;

constexpr std::uint32_t kCreated = 0x8000;
constexpr std::uint32_t kShown = 0x8002;

// A desk hidden with a chat and a mail program among the hidden ones, and a
// program on the excluded list.
struct Watched : fakes::FormOnFakes {
    fakes::FakePasswordPrompt dialog;
    Hwnd32 chat = 0, mail = 0, listed = 0;
    Watched() {
        desktop.AddProcess(1, "C:\\apps\\chat.exe");
        desktop.AddProcess(2, "C:\\apps\\mail.exe");
        desktop.AddProcess(3, "C:\\apps\\kept.exe");
        chat = desktop.AddWindow({1});
        mail = desktop.AddWindow({2});
        listed = desktop.AddWindow({3});
        EXPECT_TRUE(form.FormCreate());
        form.PasswordDlg = &dialog;
        fakes::ExcludePrograms(form.Hider, {"C:\\apps\\kept.exe"});
        form.Hider.ToggleWindows();
        EXPECT_TRUE(form.Hider.Watching());
        // What the record says as each hide request goes out.
        desktop.onRequest = [this](const FakeDesktop::ShowRequest& request) {
            if (request.command != kSwHide) return;
            HiddenRecord record;
            const auto value = registry.sessionValues.begin();
            recordedAtRequest[request.window] =
                value != registry.sessionValues.end() &&
                DecodeHiddenRecord(value->second, kHiddenWindowsCapacity, record) &&
                std::any_of(record.entries.begin(), record.entries.end(),
                            [&](const HiddenRecordEntry& e) { return e.window == request.window; });
        };
    }
    std::vector<Hwnd32> Listed() const {
        return std::vector<Hwnd32>(form.Hider.HiddenWindows().begin(),
                                   form.Hider.HiddenWindows().begin() + form.Hider.HiddenCount());
    }
    int HideRequestsFor(Hwnd32 window) const {
        int n = 0;
        for (const auto& r : desktop.Requests()) n += r.window == window && r.command == kSwHide;
        return n;
    }
    // A new window of that process, made visible and reported as the
    // system reports it (Wine: its creation only), then a tick.
    Hwnd32 NewWindow(std::uint32_t processId, bool showReported = false) {
        return NewWindow(FakeDesktop::Window{processId}, showReported);
    }
    Hwnd32 NewWindow(const FakeDesktop::Window& made, bool showReported = false) {
        const Hwnd32 window = desktop.AddWindowOnTop(made);
        watch.Report(kCreated, window);
        if (showReported) watch.Report(kShown, window);
        watch.Tick();
        return window;
    }
    std::map<Hwnd32, bool> recordedAtRequest;
};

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
    w.form.Hider.ToggleWindows();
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
    fakes::FormOnFakes f;
    f.desktop.AddProcess(1, "C:\\apps\\many.exe");
    f.desktop.AddProcess(2, "C:\\apps\\other.exe");
    std::vector<Hwnd32> hidden;
    for (int i = 0; i < 100; ++i) hidden.push_back(f.desktop.AddWindow({1}));
    ASSERT_TRUE(f.form.FormCreate());
    f.form.Hider.ToggleWindows();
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
    fakes::FormOnFakes f;
    f.desktop.AddProcess(1, "C:\\apps\\many.exe");
    for (int i = 0; i < kHiddenWindowsCapacity; ++i) f.desktop.AddWindow({1});
    ASSERT_TRUE(f.form.FormCreate());
    f.form.Hider.ToggleWindows();
    ASSERT_EQ(f.form.Hider.HiddenCount(), kHiddenWindowsCapacity);
    const Hwnd32 window = f.desktop.AddWindowOnTop({1});
    f.watch.Report(kCreated, window);
    f.watch.Report(kShown, window);
    f.watch.Tick();
    EXPECT_TRUE(f.desktop.Visible(window));
    EXPECT_EQ(f.form.Hider.HiddenCount(), kHiddenWindowsCapacity);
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
