// Hiding the other programs' windows and showing them again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "texts/Texts.h"
#include "fakes/FakeServices.h"
#include "hiding/WindowHider.h"

namespace drovaly {
namespace {

using fakes::FakeDesktop;
using fakes::kNever;

// Adds two ordered readers over the fakes: the windows the hider keeps in its list, and the
// windows the fake desktop was asked to show or hide with a given show command, in the order of
// the requests. The tests compare both as vectors, so order counts.
struct Hiding : fakes::HiderOnFakes {
    std::vector<Hwnd32> Listed() const { return fakes::ListedWindows(hider); }
    std::vector<Hwnd32> Requested(int command) const {
        return fakes::RequestedWindows(desktop, command);
    }
};

TEST(HideRestore, NoQualifyingWindowChangesNothing) {
    Hiding h;
    // A visible popup of process 1 with an empty title: the hider is expected to pass it over, so
    // the desk has nothing to hide.
    h.desktop.AddWindow({1, fakes::kWsPopup, "", true});
    h.hider.ToggleWindows();
    // Nothing was hidden, so the state stays shown: no dispatch step, no wait, no show or hide
    // request.
    EXPECT_EQ(h.hider.WindowsHidden(), 0);
    EXPECT_EQ(h.hider.HiddenWindows().Count(), 0);
    EXPECT_EQ(h.application.processMessagesCalls, 0);
    EXPECT_TRUE(h.application.sleeps.empty());
    EXPECT_TRUE(h.desktop.Requests().empty());
    // Because the first trigger left the desk shown, the second one enumerates the windows again:
    // two enumerations in all.
    h.hider.ToggleWindows();  // the next trigger tries to hide again
    EXPECT_EQ(h.desktop.Enumerations(), 2);
}

TEST(HideRestore, HidesEveryQualifyingWindowAndShowsThemAgainBottomWindowFirst) {
    Hiding h;
    std::vector<Hwnd32> windows;
    // Four default windows are the ones expected to qualify. The fifth has a caption and a title
    // but is invisible, so it is neither listed nor touched.
    for (int i = 0; i < 4; ++i) windows.push_back(h.desktop.AddWindow({}));
    Hwnd32 hidden = h.desktop.AddWindow({1, fakes::kWsCaption, "x", false});

    h.hider.ToggleWindows();
    EXPECT_EQ(h.hider.WindowsHidden(), 1);
    EXPECT_EQ(h.Listed(), windows);
    EXPECT_EQ(h.Requested(kSwHide), windows);
    for (Hwnd32 w : windows) EXPECT_FALSE(h.desktop.Visible(w));
    // One dispatch step runs after the hide requests, then one follow-up pass after a 100 ms sleep
    // finds nothing left to hide.
    EXPECT_EQ(h.application.processMessagesCalls, 1);
    // Everything acted on its hide before the first follow-up pass: one pass.
    EXPECT_EQ(h.application.sleeps, std::vector<std::uint32_t>{100});

    h.hider.ToggleWindows();
    EXPECT_EQ(h.hider.WindowsHidden(), 0);
    EXPECT_EQ(h.hider.HiddenWindows().Count(), 0);
    // A window shown comes on top of the others: bottom window first, they
    // come back in their stacking.
    EXPECT_EQ(h.Requested(kSwShowNa), std::vector<Hwnd32>(windows.rbegin(), windows.rend()));
    for (Hwnd32 w : windows) EXPECT_TRUE(h.desktop.Visible(w));
    // The window that was never listed stays invisible through the restore.
    EXPECT_FALSE(h.desktop.Visible(hidden));
}

TEST(HideRestore, FollowUpPasses) {
    struct Row {
        const char* name;
        // The fake desktop carries out this window's hide request this many milliseconds late.
        // kNever means it never carries it out.
        int slowDelay;  // response delay of the second window
        int expectedPasses;
        int expectedHidesOfSlowWindow;
    } rows[] = {
        {"all act at once", 0, 1, 1},
        {"acts before the first follow-up pass", 50, 1, 1},
        {"acts between the first and the second pass", 150, 2, 2},
        {"acts after the fifth pass", 550, 6, 6},
        {"never acts: the passes go on to the eleventh", kNever, 11, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Hiding h;
        h.desktop.AddWindow({});
        Hwnd32 slow = h.desktop.AddWindow({1, fakes::kWsCaption, "slow", true, row.slowDelay});
        h.hider.ToggleWindows();
        EXPECT_EQ(static_cast<int>(h.application.sleeps.size()), row.expectedPasses);
        int hidesOfSlow = 0;
        for (Hwnd32 w : h.Requested(kSwHide)) hidesOfSlow += w == slow;
        EXPECT_EQ(hidesOfSlow, row.expectedHidesOfSlowWindow);
        // A window hidden again by a pass is already in the list, so the list keeps exactly the
        // two windows.
        EXPECT_EQ(h.hider.HiddenWindows().Count(), 2)
            << "a window hidden again must not be listed twice";
        EXPECT_EQ(h.hider.WindowsHidden(), 1);
    }
}

TEST(HideRestore, WindowsAppearingDuringTheHideAreListedAfterTheFirstCollection) {
    Hiding h;
    Hwnd32 a = h.desktop.AddWindow({});
    Hwnd32 b = h.desktop.AddWindow({});
    Hwnd32 late = 0, later = 0;
    // One appears on top while the dispatch step runs, one just before the
    // second pass; a third only after the passes have ended.
    h.application.onProcessMessages = [&] { late = h.desktop.AddWindowOnTop({}); };
    // Appears at 150 ms, between the first and second pass, so the pass at 200 hides it and the
    // pass at 300 finds nothing: 3 sleeps in all.
    h.desktop.At(150, [&] { later = h.desktop.AddWindowOnTop({}); });
    Hwnd32 afterwards = 0;
    // Appears at 1000 ms, after the passes are over, so it is neither listed nor hidden.
    h.desktop.At(1000, [&] { afterwards = h.desktop.AddWindowOnTop({}); });

    h.hider.ToggleWindows();
    // Windows found by later passes are appended after the first collection, even though they
    // appeared on top.
    EXPECT_EQ(h.Listed(), (std::vector<Hwnd32>{a, b, late, later}));
    EXPECT_FALSE(h.desktop.Visible(late));
    EXPECT_FALSE(h.desktop.Visible(later));
    EXPECT_EQ(h.application.sleeps.size(), 3u);  // pass 1 and 2 hid something, pass 3 nothing
    h.desktop.Advance(1000);
    EXPECT_TRUE(h.desktop.Visible(afterwards));

    h.hider.ToggleWindows();
    // The desk bottom window first, then what came after the trigger, above it.
    EXPECT_EQ(h.Requested(kSwShowNa), (std::vector<Hwnd32>{b, a, late, later}));
}

TEST(HideRestore, ExcludedProgramsAreListedButNeverHidden) {
    Hiding h;
    h.desktop.AddProcess(1, "C:\\apps\\editor.exe");
    h.desktop.AddProcess(2, "C:\\apps\\viewer.exe");
    Hwnd32 editor = h.desktop.AddWindow({1});
    Hwnd32 viewer = h.desktop.AddWindow({2});
    // The path on the exclusion list is in capitals while the process path is in lower case. The
    // hide still leaves the viewer alone, so the match ignores case.
    fakes::ExcludePrograms(h.hider, {"C:\\APPS\\VIEWER.EXE"});

    h.hider.ToggleWindows();
    // An excluded program's window is still listed; only the hide request is skipped.
    EXPECT_EQ(h.Listed(), (std::vector<Hwnd32>{editor, viewer}));
    EXPECT_EQ(h.Requested(kSwHide), std::vector<Hwnd32>{editor});
    EXPECT_TRUE(h.desktop.Visible(viewer));

    // Taken off the list while hidden: it was never hidden, so the restore
    // leaves it alone.
    h.hider.ClearExcludedPrograms();
    h.hider.ToggleWindows();
    // The viewer's window was never hidden, so the restore asks only for the editor.
    EXPECT_EQ(h.Requested(kSwShowNa), (std::vector<Hwnd32>{editor}));
    EXPECT_TRUE(h.desktop.Visible(viewer));
}

TEST(HideRestore, ProgramPutOnTheListWhileHiddenGetsItsWindowsBack) {
    Hiding h;
    h.desktop.AddProcess(1, "C:\\apps\\editor.exe");
    h.desktop.AddProcess(2, "C:\\apps\\viewer.exe");
    Hwnd32 editor = h.desktop.AddWindow({1});
    Hwnd32 viewer = h.desktop.AddWindow({2});
    h.hider.ToggleWindows();
    // The editor is excluded after its window was hidden. The restore must still show it, so the
    // exclusion is not consulted when the desk is restored.
    fakes::ExcludePrograms(h.hider, {"c:\\apps\\editor.exe"});
    h.hider.ToggleWindows();
    // Shown in reverse list order: the viewer first, then the editor.
    EXPECT_EQ(h.Requested(kSwShowNa), (std::vector<Hwnd32>{viewer, editor}));
    EXPECT_TRUE(h.desktop.Visible(editor)) << "a window hidden by the hide was lost";
    EXPECT_EQ(h.hider.WindowsHidden(), 0);
    EXPECT_EQ(h.hider.HiddenWindows().Count(), 0);
    // The list holds again from the next hide on.
    h.hider.ToggleWindows();
    EXPECT_TRUE(h.desktop.Visible(editor));
    EXPECT_FALSE(h.desktop.Visible(viewer));
}

TEST(HideRestore, ListHoldsAtMost1024AndNeverHidesAWindowItCannotList) {
    Hiding h;
    std::vector<Hwnd32> windows;
    // There are 1030 windows, six more than the list can hold.
    for (int i = 0; i < 1030; ++i) windows.push_back(h.desktop.AddWindow({}));
    h.hider.ToggleWindows();
    EXPECT_EQ(h.hider.HiddenWindows().Count(), 1024);
    // The list keeps the first 1024 windows in enumeration order. The six left over are never
    // asked to hide, so the restore does not have to bring back windows it never listed.
    EXPECT_EQ(h.Listed(), std::vector<Hwnd32>(windows.begin(), windows.begin() + 1024));
    for (int i = 1024; i < 1030; ++i) EXPECT_TRUE(h.desktop.Visible(windows[i]));
    // Exactly 1024 hide requests: these default windows act at once, so the follow-up passes find
    // nothing.
    EXPECT_EQ(h.desktop.CountRequests(kSwHide), 1024);

    h.hider.ToggleWindows();
    for (Hwnd32 w : windows) EXPECT_TRUE(h.desktop.Visible(w));
}

TEST(HideRestore, PassListSeesAtMost256Windows) {
    Hiding h;
    // 300 windows that never act: every pass re-hides the first 256 it sees.
    for (int i = 0; i < 300; ++i) h.desktop.AddWindow({1, fakes::kWsCaption, "w", true, kNever});
    h.hider.ToggleWindows();
    EXPECT_EQ(h.application.sleeps.size(), 11u);
    // The first collection hides all 300 windows. Each of the 11 passes then sees at most 256 of
    // them and re-hides those: 300 + 11 × 256 = 3116 requests. The list still holds 300 entries,
    // with no duplicates.
    EXPECT_EQ(h.desktop.CountRequests(kSwHide), 300 + 11 * 256);
    EXPECT_EQ(h.hider.HiddenWindows().Count(), 300);
}

// The hider alone, without a form: the restore asks its password gate, and
// nothing else stands between a trigger and the windows.
TEST(WindowHiderAlone, TheRestoreAsksItsGate) {
    // The hider is built with a PasswordGate of two callbacks. The first reports whether a
    // question is already open; the second asks the question, counts it and returns the answer.
    struct Row {
        const char* name;
        bool required;
        bool asking;     // a question is open
        bool confirmed;  // the answer of the question
        int questions;
        bool shown;
    } rows[] = {
        {"no password", false, false, false, 0, true},
        {"the right password", true, false, true, 1, true},
        {"a wrong or cancelled one", true, false, false, 1, false},
        {"a question already open", true, true, true, 0, false},
        {"a question open, no password", false, true, true, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes::EngineOnFakes services;
        FakeDesktop& desktop = services.desktop;
        fakes::FakeMessageBoxes& boxes = services.boxes;
        int questions = 0;
        WindowHider hider(services.HiderServices(), PasswordGate{[&] { return row.asking; },
                                                                 [&] {
                                                                     ++questions;
                                                                     return row.confirmed;
                                                                 }});
        const Hwnd32 window = desktop.AddWindow({});
        // The first trigger hides the window; the password setting only takes effect for the
        // restore that follows.
        hider.ToggleWindows();
        ASSERT_FALSE(desktop.Visible(window));
        hider.SetPasswordRequired(row.required);
        hider.ToggleWindows();
        EXPECT_EQ(questions, row.questions);
        EXPECT_EQ(desktop.Visible(window), row.shown);
        EXPECT_EQ(hider.WindowsHidden(), row.shown ? 0 : 1);
        // The gate alone answers: no message box is shown in any row.
        EXPECT_TRUE(boxes.shown.empty());
    }
}

TEST(HideRestore, WindowsClosedWhileHiddenAreDroppedWithTheOthers) {
    Hiding h;
    Hwnd32 a = h.desktop.AddWindow({});
    Hwnd32 b = h.desktop.AddWindow({});
    h.hider.ToggleWindows();
    // A window destroyed while hidden is still in the list.
    h.desktop.DestroyWindow(a);
    h.hider.ToggleWindows();
    EXPECT_TRUE(h.desktop.Visible(b));
    EXPECT_EQ(h.hider.HiddenWindows().Count(), 0);
    // The restore shows the window that remains and empties the list whole, so the desk is back to
    // shown.
    EXPECT_EQ(h.hider.WindowsHidden(), 0);
}

}  // namespace
}  // namespace drovaly

namespace drovaly {
namespace {

TEST(HideRestore, OtherProgramsAreAskedBeforeThisProgramsOwnWindows) {
    Hiding h;
    Hwnd32 other1 = h.desktop.AddWindow({1});
    // This program's own window sits on top of the desk.
    Hwnd32 own = h.desktop.AddWindowOnTop({h.desktop.ownProcessId});
    Hwnd32 other2 = h.desktop.AddWindow({2});
    h.hider.ToggleWindows();
    // The list keeps Z-order with this program's window first, but the hide requests go to the
    // other programs' windows first and to this program's window last.
    EXPECT_EQ(h.Listed(), (std::vector<Hwnd32>{own, other1, other2})) << "the list keeps Z-order";
    EXPECT_EQ(h.Requested(kSwHide), (std::vector<Hwnd32>{other1, other2, own}));
    h.hider.ToggleWindows();
    // The restore shows the other programs' windows in reverse list order and this program's
    // window last.
    EXPECT_EQ(h.Requested(kSwShowNa), (std::vector<Hwnd32>{other2, other1, own}));
}

// A desk as a user leaves it: a topmost tool window, a maximised editor, a
// browser in front with the focus, a normal window and a minimised chat
// window, the last three of another program.
struct Desk : Hiding {
    Hwnd32 tool = 0, browser = 0, editor = 0, notes = 0, chat = 0;
    using State = FakeDesktop::State;
    // chatAboveFocus: the chat window is on top of the browser, which has
    // the focus all the same (Wine leaves an iconic window there).
    explicit Desk(const int (&showDelays)[5] = {0, 0, 0, 0, 0}, bool chatAboveFocus = false) {
        desktop.AddProcess(1, "C:\\apps\\a.exe");
        desktop.AddProcess(2, "C:\\apps\\b.exe");
        tool = desktop.AddWindow({1});
        editor = desktop.AddWindow({1});
        notes = desktop.AddWindow({2});
        chat = desktop.AddWindow({2});
        browser = desktop.AddWindow({2});
        desktop.WindowOf(tool).topmost = true;
        desktop.WindowOf(editor).state = State::Maximised;
        desktop.WindowOf(chat).state = State::Minimised;
        desktop.Activate(browser);
        // Raising the minimised chat window puts it above the browser while the browser keeps the
        // focus.
        if (chatAboveFocus) desktop.Raise(chat);
        hider.ToggleWindows();
        // Each program's thread gets to its show request in its own time.
        const Hwnd32 all[5] = {tool, browser, editor, notes, chat};
        for (int i = 0; i < 5; ++i) desktop.WindowOf(all[i]).responseDelay = showDelays[i];
        // Cleared after the hide, so the tests only see activations made by the restore.
        desktop.activations.clear();
    }
    // The Z-order of the five among themselves, topmost first.
    std::vector<Hwnd32> Ours() const {
        // Filters the desktop's Z-order down to the five desk windows, topmost first.
        std::vector<Hwnd32> out;
        for (Hwnd32 w : desktop.ZOrder()) {
            if (w == tool || w == browser || w == editor || w == notes || w == chat) {
                out.push_back(w);
            }
        }
        return out;
    }
};

TEST(HideRestore, TheRestoreGivesBackTheDeskAsTheUserLeftIt) {
    struct Row {
        const char* name;
        int delays[5];  // tool, browser, editor, notes, chat
        bool showRaises;
    } rows[] = {
        {"every show at once", {0, 0, 0, 0, 0}, false},
        {"shows carried out bottom first, each raising its window", {40, 30, 20, 10, 0}, true},
        {"shows carried out in a mixed order, each raising its window", {10, 0, 30, 20, 0}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Desk d(row.delays);
        d.desktop.showRaises = row.showRaises;
        const std::vector<Hwnd32> order{d.tool, d.browser, d.editor, d.notes, d.chat};
        d.hider.ToggleWindows();
        // The restore itself must not wait on another program's thread. Putting the desk back is
        // left to exactly one detached job, which only runs when RunDetachedJobs is called.
        EXPECT_EQ(d.desktop.WaitingCallsOnOwnThread(), 0)
            << "the program's own thread waited on another program's";
        EXPECT_EQ(d.desktop.DetachedJobs(), 1);
        d.desktop.RunDetachedJobs();

        for (Hwnd32 w : order) EXPECT_TRUE(d.desktop.Visible(w));
        // The show and the later settling keep each window's maximised, minimised or normal state.
        EXPECT_EQ(d.desktop.StateOf(d.editor), Desk::State::Maximised);
        EXPECT_EQ(d.desktop.StateOf(d.chat), Desk::State::Minimised);
        EXPECT_EQ(d.desktop.StateOf(d.notes), Desk::State::Normal);
        EXPECT_EQ(d.Ours(), order) << "the stacking among the windows changed";
        EXPECT_EQ(d.desktop.GetForegroundWindow(), d.browser);
        // The browser is the only activation, so no other window took the focus for a moment along
        // the way.
        EXPECT_EQ(d.desktop.activations, std::vector<Hwnd32>{d.browser})
            << "a window was activated along the way";
        EXPECT_TRUE(d.desktop.IsTopmost(d.tool));
        // The tool window stays topmost and no other window is moved into the topmost band.
        EXPECT_FALSE(d.desktop.IsTopmost(d.editor)) << "a window changed band";
    }
}

TEST(HideRestore, PuttingTheDeskBackCopesWithWhatTheDeskDoes) {
    struct Row {
        const char* name;
        void (*meanwhile)(Desk&);
        bool expectFocusBack;
        int expectedPlacementsAtMost;
    } rows[] = {
        {"nothing moved: no window is placed", [](Desk&) {}, true, 0},
        {"the foreground rules refuse the focus: the stacking is put back all the same",
         [](Desk& d) {
             d.desktop.foregroundRefused = true;
             d.desktop.showRaises = true;
             d.desktop.WindowOf(d.chat).responseDelay = 5;
         },
         false, 4},
        {"a hung window is waited for a while, then the others are put back",
         [](Desk& d) {
             // The notes window never carries out its show. The helper is expected to stop waiting
             // after a bounded time and put the others back.
             d.desktop.showRaises = true;
             d.desktop.WindowOf(d.notes).responseDelay = fakes::kNever;
             d.desktop.WindowOf(d.chat).responseDelay = 5;
         },
         true, 4},
        {"the window that had the focus closed while hidden",
         [](Desk& d) { d.desktop.DestroyWindow(d.browser); }, false, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Desk d;
        row.meanwhile(d);
        const std::uint32_t before = d.desktop.Now();
        d.hider.ToggleWindows();
        d.desktop.RunDetachedJobs();
        // The whole restore, helper included, must fit within kDeskOrderPauses + 1 pauses of
        // kDeskOrderPause each.
        EXPECT_LE(d.desktop.Now() - before, kDeskOrderPause * (kDeskOrderPauses + 1));
        std::vector<Hwnd32> expected, shown;
        for (Hwnd32 w : {d.tool, d.browser, d.editor, d.notes, d.chat}) {
            if (d.desktop.Visible(w)) expected.push_back(w);
        }
        // Only the windows that are actually visible are compared, so a hung or destroyed window
        // does not make a row fail.
        for (Hwnd32 w : d.Ours()) {
            if (d.desktop.Visible(w)) shown.push_back(w);
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(d.desktop.GetForegroundWindow() == d.browser, row.expectFocusBack);
        // Counts window placements, expected to be 0 when nothing moved and at most 4 otherwise.
        EXPECT_LE(d.desktop.placements, row.expectedPlacementsAtMost);
    }
}

TEST(HideRestore, AHelperStillPuttingTheDeskBackGivesUpAtTheNextHide) {
    Desk d;
    d.desktop.showRaises = true;
    // The restore hands its work to a detached job that has not run yet.
    d.hider.ToggleWindows();  // restore: its helper has not run yet
    // A hide begins before that job runs.
    d.hider.ToggleWindows();  // hide again
    // The job, run late, must give up: no placement, no activation, and every window stays hidden.
    d.desktop.RunDetachedJobs();
    EXPECT_EQ(d.desktop.placements, 0);
    EXPECT_TRUE(d.desktop.activations.empty());
    for (Hwnd32 w : {d.tool, d.browser, d.editor, d.notes, d.chat}) {
        EXPECT_FALSE(d.desktop.Visible(w));
    }
}

// Whoever has the focus when the trigger restores, the desk is back as the
// user left it within 300 ms of its last window shown, and stays so.
TEST(HideRestore, TheDeskSettlesAtOnceWhoeverHasTheFocusAtTheRestore) {
    // The focus holder at the time of the restore: none, this program's own window, a shell popup
    // titled "Program Manager", or a window of a program started while the desk was hidden.
    enum class Holder { None, Drovaly, TheDesktop, AProgramStartedWhileHidden };
    const struct {
        const char* name;
        Holder holder;
    } holders[] = {
        {"no window has the focus", Holder::None},
        {"Drovaly's own window has it (the password dialog)", Holder::Drovaly},
        {"the desktop has it", Holder::TheDesktop},
        {"a program started while hidden has it", Holder::AProgramStartedWhileHidden},
    };
    const struct {
        const char* name;
        // How long after an activation the activated window is raised. kNever means it is not
        // raised at all.
        int delay;
    } raises[] = {
        {"activation raises at once", 0},
        {"activation raises late", 40},
        {"activation raises once the window's busy thread gets to it", 250},
        {"activation never raises (Wine)", fakes::kNever},
    };
    // 4 holders × 4 raise delays × 2 stackings × 2 show behaviours make 64 cases, each on a fresh
    // Desk.
    for (const auto& holder : holders) {
        for (const auto& raise : raises) {
            for (bool chatAboveFocus : {false, true}) {
                for (bool showRaises : {false, true}) {
                    SCOPED_TRACE(std::string(holder.name) + ", " + raise.name +
                                 (chatAboveFocus ? ", the focus below another window" : "") +
                                 (showRaises ? ", a show raises its window" : ""));
                    Desk d({10, 0, 30, 20, 0}, chatAboveFocus);
                    d.desktop.showRaises = showRaises;
                    d.desktop.activationRaiseDelay = raise.delay;
                    const std::vector<Hwnd32> before = d.Ours();
                    ASSERT_EQ(before.size(), 5u);
                    d.desktop.AddProcess(3, "C:\\apps\\started.exe");
                    switch (holder.holder) {
                        case Holder::None:
                            break;
                        case Holder::Drovaly:
                            d.desktop.Activate(d.desktop.AddWindowOnTop({d.desktop.ownProcessId}));
                            break;
                        case Holder::TheDesktop:
                            d.desktop.Activate(
                                d.desktop.AddWindow({3, fakes::kWsPopup, "Program Manager"}));
                            break;
                        case Holder::AProgramStartedWhileHidden:
                            d.desktop.Activate(d.desktop.AddWindowOnTop({3}));
                            break;
                    }
                    d.hider.ToggleWindows();
                    d.desktop.RunDetachedJobs();
                    // The helper must settle the desk within 300 ms of the last window being
                    // shown.
                    EXPECT_LE(d.desktop.Now() - d.desktop.LastShownAt(), 300u)
                        << "the helper settled the desk late";
                    EXPECT_EQ(d.Ours(), before) << "the stacking is not as the user left it";
                    EXPECT_EQ(d.desktop.GetForegroundWindow(), d.browser);
                    // After five more simulated seconds the stacking and the focus have not moved,
                    // so the helper leaves nothing pending that changes the desk later.
                    d.desktop.Advance(5000);
                    EXPECT_EQ(d.Ours(), before) << "the desk moved after it had settled";
                    EXPECT_EQ(d.desktop.GetForegroundWindow(), d.browser);
                    EXPECT_EQ(d.desktop.WaitingCallsOnOwnThread(), 0);
                }
            }
        }
    }
}

TEST(HideRestore, EveryWaitOfTheHelperGivesUpAtTheNextHide) {
    struct Row {
        const char* name;
        // arrange hooks the hide into one of the helper's waits. The hide function it is given
        // starts the hide at that moment.
        void (*arrange)(Desk&, const std::function<void()>& hide);
        // The hide begins while the helper gives the focus: the helper may
        // look, and moves the focus off a window that hide hid.
        bool duringActivation;
    } rows[] = {
        {"while the shows are under way",
         [](Desk& d, const std::function<void()>& hide) {
             d.desktop.WindowOf(d.notes).responseDelay = 80;
             // Notes carries out its show 80 ms late, so a hide 20 ms after the restore begins
             // lands while the shows are still in progress.
             d.desktop.At(d.desktop.Now() + 20, hide);
         },
         false},
        {"between its last look and the activation of the focus window",
         [](Desk& d, const std::function<void()>& hide) { d.desktop.beforeForeground = hide; },
         true},
        {"right after the activation, while its raise is waited for",
         [](Desk& d, const std::function<void()>& hide) {
             d.desktop.activationRaiseDelay = fakes::kNever;
             d.desktop.onForeground = hide;
         },
         true},
        {"while the focus window's thread handles its activation",
         [](Desk& d, const std::function<void()>& hide) {
             d.desktop.activationRaiseDelay = 250;
             d.desktop.onWindowThreadWait = hide;
         },
         true},
        {"while the stacking is put right",
         [](Desk& d, const std::function<void()>& hide) {
             d.desktop.showRaises = true;
             d.desktop.WindowOf(d.tool).responseDelay = 0;
             // The chat window is shown last and raises itself on top, so the helper has to place
             // windows, and the first placement starts the hide.
             d.desktop.WindowOf(d.chat).responseDelay = 30;  // shown last, on top
             d.desktop.onPlacement = hide;
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Desk d({0, 0, 0, 0, 0}, true);
        // A shell window of its own process, which the helper may activate when it moves the focus
        // off a hidden window.
        const Hwnd32 shell = d.desktop.AddWindow({0xE0, fakes::kWsPopup, "Program Manager"});
        d.desktop.shellWindow = shell;
        std::size_t activationsBefore = 0;
        int placementsBefore = 0;
        int callsAfterTheHide = 0;
        bool hidden = false;
        row.arrange(d, [&] {
            // The hooks can fire more than once. Only the first call hides, and it clears every
            // hook so the hide cannot start itself again.
            if (hidden) return;
            hidden = true;
            d.desktop.onForeground = nullptr;
            d.desktop.onPlacement = nullptr;
            d.desktop.beforeForeground = nullptr;
            d.desktop.onWindowThreadWait = nullptr;
            // The counts are taken just before the hide, so that everything after it can be
            // checked against them.
            activationsBefore = d.desktop.activations.size();
            placementsBefore = d.desktop.placements;
            d.hider.ToggleWindows();
            // Records the desktop's call count right after the hide. In the rows outside an
            // activation, the helper must make no call after this point.
            callsAfterTheHide = d.desktop.Calls();
        });
        d.hider.ToggleWindows();  // the restore
        d.desktop.RunDetachedJobs();
        ASSERT_TRUE(hidden) << "the hide did not begin during that wait";
        // While it is giving the focus, the helper may still finish the activation it started and
        // move the focus to the shell. What it must not do is leave the focus on a window that the
        // hide has hidden.
        if (row.duringActivation) {
            // What the helper activated after the hide began: the window it
            // was giving the focus, then at most the shell's desktop.
            for (std::size_t i = activationsBefore; i < d.desktop.activations.size(); ++i) {
                const Hwnd32 w = d.desktop.activations[i];
                EXPECT_TRUE(w == d.browser || w == shell) << "activated after the hide: " << w;
            }
            const Hwnd32 focus = d.desktop.GetForegroundWindow();
            EXPECT_TRUE(focus == 0 || d.desktop.Visible(focus))
                << "the focus was left on a window the hide hid";
        } else {
            EXPECT_EQ(d.desktop.Calls(), callsAfterTheHide) << "the helper went on after the hide";
            EXPECT_EQ(d.desktop.activations.size(), activationsBefore)
                << "a window was activated after the hide began";
        }
        EXPECT_EQ(d.desktop.placements, placementsBefore)
            << "a window was placed after the hide began";
        EXPECT_EQ(d.hider.WindowsHidden(), 1);
        // The desk stays hidden even after a late show of any window.
        d.desktop.Advance(1000);
        for (Hwnd32 w : {d.tool, d.browser, d.editor, d.notes, d.chat}) {
            EXPECT_FALSE(d.desktop.Visible(w));
        }
    }
}

// The helper may outlast the program's run: it calls only through the
// desktop its thread was given, and the end of the run ends its work.
TEST(HideRestore, TheHelperOwnsWhatItUsesAndTheShutdownEndsItsWork) {
    {
        SCOPED_TRACE("the helper's desktop is its own");
        Desk d({10, 0, 30, 20, 0});
        d.desktop.showRaises = true;
        d.hider.ToggleWindows();
        const int callsBefore = d.desktop.Calls();
        FakeDesktop own;
        // The helper's job runs against a separate FakeDesktop. It must make all its calls through
        // that one and none through the run's desktop.
        d.desktop.RunDetachedJobsOn(own);
        EXPECT_EQ(d.desktop.Calls(), callsBefore) << "the helper called through the run's desktop";
        EXPECT_GT(own.Calls(), 0);
    }
    {
        SCOPED_TRACE("the shutdown ends the helper's work");
        Desk d({10, 0, 30, 20, 0});
        d.desktop.showRaises = true;
        d.hider.ToggleWindows();
        // Shutdown comes after the restore but before the job runs, so the job does nothing.
        d.hider.Shutdown();
        const int callsBefore = d.desktop.Calls();
        d.desktop.RunDetachedJobs();
        EXPECT_EQ(d.desktop.Calls(), callsBefore) << "the helper went on after the shutdown";
        EXPECT_TRUE(d.desktop.activations.empty());
        EXPECT_EQ(d.desktop.placements, 0);
    }
}

// The thread of the restore's helper is made ready once the desk is hidden,
// after every request of the hide, its follow-up passes' included, and before
// the restore that needs it; a desk taken back at start has it ready too.
TEST(HideRestore, TheRestoresHelperIsReadyBeforeTheRestoreAndAfterTheHidesRequests) {
    for (bool takenBack : {false, true}) {
        SCOPED_TRACE(takenBack ? "a desk taken back at start" : "this run's hide");
        fakes::HiderOnFakes f;
        f.desktop.AddProcess(1, "C:\\apps\\editor.exe");
        // This window starts invisible and becomes visible 50 ms after the start, so a follow-up
        // pass is the one that hides it: 3 hide requests in all.
        const Hwnd32 late = f.desktop.AddWindow({1});
        f.desktop.SetVisible(late, false);
        f.desktop.AddWindow({1});
        f.desktop.AddWindow({1});
        // A window that appears after the first requests, hidden by a pass.
        f.desktop.At(f.desktop.Now() + 50, [&] { f.desktop.SetVisible(late, true); });
        if (takenBack) {
            f.hider.ToggleWindows();  // then the run ends
            // A new hider on the same services stands for the next run. RecoverHiddenWindows takes
            // the hidden desk back and prepares the helper a second time.
            WindowHider next(f.HiderServices(), PasswordGate{});
            next.RecoverHiddenWindows();
            ASSERT_EQ(next.WindowsHidden(), 1);
            EXPECT_EQ(f.desktop.DetachedPrepared(), 2);
        } else {
            f.Begin();
            // Begin with nothing hidden prepares nothing.
            EXPECT_EQ(f.desktop.DetachedPrepared(), 0) << "nothing hidden: nothing made ready";
            f.hider.ToggleWindows();
            EXPECT_EQ(f.desktop.DetachedPrepared(), 1);
            EXPECT_EQ(f.desktop.CountRequests(kSwHide), 3);
        }
        // Every show or hide request, including those of the passes, was made before the helper
        // was prepared.
        EXPECT_EQ(f.desktop.RequestsBeforePrepare(), static_cast<int>(f.desktop.Requests().size()));
    }
}

// A trigger that comes while a hide runs (its dispatch step) or while the
// restore asks for the password is dropped: the desk's state says so.
TEST(HideRestore, ATriggerWhileAHideRunsOrThePasswordIsAskedIsDropped) {
    Hiding h;
    const Hwnd32 window = h.desktop.AddWindow({});
    std::vector<DeskState> seen;
    // The trigger during the dispatch step sees the state Hiding and is dropped, so the hide
    // finishes with the desk Hidden and no show request.
    h.application.onProcessMessages = [&] {
        seen.push_back(h.hider.State());
        h.hider.ToggleWindows();
    };
    h.hider.ToggleWindows();
    EXPECT_EQ(seen, std::vector<DeskState>{DeskState::Hiding});
    EXPECT_EQ(h.hider.State(), DeskState::Hidden);
    EXPECT_FALSE(h.desktop.Visible(window));
    EXPECT_EQ(h.desktop.CountRequests(kSwShowNa), 0) << "the trigger in the hide restored";

    h.hider.SetPasswordRequired(true);
    // answers is the sequence of answers the password question receives. A wrong answer keeps the
    // desk hidden; the right one restores it.
    h.answers = {false};
    h.hider.ToggleWindows();
    EXPECT_EQ(h.questions, 1);
    EXPECT_EQ(h.hider.State(), DeskState::Hidden) << "a wrong answer left the desk shown";
    h.answers = {true};
    h.hider.ToggleWindows();
    EXPECT_EQ(h.hider.State(), DeskState::Shown);
    EXPECT_TRUE(h.desktop.Visible(window));
}

// An end of the session asked while the hide runs keeps the watch off until
// it is called off; the program's end keeps it off for good.
TEST(HideRestore, TheEndOfTheSessionKeepsTheWatchOff) {
    for (bool shutdown : {false, true}) {
        SCOPED_TRACE(shutdown ? "the program ends" : "the end of the session is asked");
        Hiding h;
        h.desktop.AddProcess(1, "C:\\apps\\a.exe");
        h.desktop.AddWindow({1});
        // The end of the session, or the program's end, is asked during the hide's dispatch step.
        h.application.onProcessMessages = [&] {
            if (shutdown) {
                h.hider.Shutdown();
            } else {
                h.hider.EndOfSessionAsked();
            }
        };
        h.hider.ToggleWindows();
        EXPECT_EQ(h.hider.State(), DeskState::Hidden);
        EXPECT_FALSE(h.hider.Watching());
        // With the watch off, neither its events nor its ticks are on.
        EXPECT_FALSE(h.watch.EventsOn() || h.watch.TicksOn());
        if (!shutdown) {
            // Calling off the end of the session turns the watch back on; after Shutdown it stays
            // off.
            h.hider.EndOfSessionCalledOff();
            EXPECT_TRUE(h.hider.Watching()) << "the end called off left the watch off";
        }
    }
}

TEST(HideRestore, AnExcludedProgramIsRemovedByItsRowOnly) {
    Hiding h;
    fakes::ExcludePrograms(h.hider, {"C:\\a.exe", "C:\\b.exe"});
    // With two entries, -1 and 2 are outside the rows, so nothing is removed and both entries
    // remain.
    EXPECT_FALSE(h.hider.RemoveExcludedProgram(-1));
    EXPECT_FALSE(h.hider.RemoveExcludedProgram(2));
    EXPECT_EQ(h.hider.ExcludedPaths().size(), 2u);
    EXPECT_TRUE(h.hider.RemoveExcludedProgram(0));
    EXPECT_EQ(h.hider.ExcludedPaths(), std::vector<std::string>{"C:\\b.exe"});
}

}  // namespace
}  // namespace drovaly
