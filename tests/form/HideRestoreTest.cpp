// Hiding and showing the windows from the main window: the restore's password
// dialog, and triggers that come while a toggle runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "texts/Texts.h"
#include "form/FormOnFakes.h"
#include "hiding/WindowHider.h"

namespace drovaly {
namespace {

using fakes::FakeDesktop;
using fakes::FakePasswordPrompt;
using fakes::kNever;

// Fixture: the form runs its start-up, which must succeed, and then its restore dialog becomes the
// scripted prompt, so each restore takes the next entry of dialog.answers; with none left the
// prompt returns 2 with an empty field.
struct Hiding : fakes::FormOnFakes {
    FakePasswordPrompt dialog;
    Hiding() {
        EXPECT_TRUE(form.FormCreate());
        form.PasswordDlg = &dialog;
    }
    std::vector<Hwnd32> Listed() const { return fakes::ListedWindows(hider); }
    std::vector<Hwnd32> Requested(int command) const {
        return fakes::RequestedWindows(desktop, command);
    }
};

// The excluded program's window gets no show request, yet the toggle still records a hide with one
// listed window, so the second toggle is a restore: it passes the dialog once and clears the
// hidden count, again with no desktop request.
TEST(HideRestore, EveryWindowExcludedStillCountsAsAHide) {
    Hiding h;
    h.desktop.AddProcess(1, "C:\\apps\\viewer.exe");
    h.desktop.AddWindow({1});
    fakes::ExcludePrograms(h.form.Hider, {"C:\\apps\\viewer.exe"});
    h.form.Hider.SetPasswordRequired(true);
    h.dialog.answers = {{kModalResultOk, ""}};

    h.form.Hider.ToggleWindows();
    EXPECT_TRUE(h.desktop.Requests().empty());
    EXPECT_EQ(h.form.Hider.WindowsHidden(), 1);
    EXPECT_EQ(h.form.Hider.HiddenWindows().Count(), 1);
    h.form.Hider.ToggleWindows();
    EXPECT_EQ(h.dialog.shows, 1);
    EXPECT_TRUE(h.desktop.Requests().empty());
    EXPECT_EQ(h.form.Hider.WindowsHidden(), 0);
}

TEST(HideRestore, ATriggerDuringTheDispatchStepIsDropped) {
    Hiding h;
    Hwnd32 a = h.desktop.AddWindow({});
    Hwnd32 b = h.desktop.AddWindow({1, fakes::kWsCaption, "slow", true, 250});
    int nested = 0;
    // Runs inside the hide's message pumping, where it plays one new Esc press as a nested
    // trigger.
    h.application.onProcessMessages = [&] {
        ++nested;
        // Esc released and pressed again.
        h.input.keysDown.erase(27);
        h.Deliver({kRimTypeKeyboard, 27, kWmKeyUp, 0});
        h.input.keysDown.insert(27);
        h.Deliver({kRimTypeKeyboard, 27, kWmKeyDown, 0});
    };
    h.form.Hider.ToggleWindows();
    // A second hide would pump messages again and raise nested past one.
    EXPECT_EQ(nested, 1) << "the trigger started a second hide";
    EXPECT_EQ(h.Listed(), (std::vector<Hwnd32>{a, b}));
    EXPECT_TRUE(h.Requested(kSwShowNa).empty()) << "the trigger restored during the hide";
    EXPECT_EQ(h.form.Hider.WindowsHidden(), 1);
    // One enumeration at the start of the hide, plus one after each recorded sleep.
    EXPECT_EQ(h.desktop.Enumerations(), 1 + static_cast<int>(h.application.sleeps.size()));

    // Clears the nested trigger so the restore's own pumping cannot set off another one.
    h.application.onProcessMessages = nullptr;
    h.form.Hider.ToggleWindows();  // the next trigger after the hide restores
    // The restore shows the windows in the reverse of their listed order.
    EXPECT_EQ(h.Requested(kSwShowNa), (std::vector<Hwnd32>{b, a}));
}

// One restore case: a nonzero passwordRequired turns the gate on, answers are used one per dialog
// show, and the expectations give the shows, the window's visibility and the count of mismatch
// boxes.
struct GateRow {
    const char* name;
    std::uint8_t passwordRequired;
    std::string configured;
    std::vector<FakePasswordPrompt::Answer> answers;
    int expectedDialogs;
    bool expectedShown;
    int expectedMismatchBoxes;
};

TEST(HideRestore, RestoreGates) {
    const std::vector<GateRow> rows = {
        {"no password asked", 0, "secret", {}, 0, true, 0},
        {"right password", 1, "secret", {{kModalResultOk, "secret"}}, 1, true, 0},
        {"wrong password", 1, "secret", {{kModalResultOk, "guess"}}, 1, false, 1},
        {"letter case counts", 1, "secret", {{kModalResultOk, "Secret"}}, 1, false, 1},
        {"a prefix is wrong", 1, "secret", {{kModalResultOk, "secre"}}, 1, false, 1},
        {"cancelled", 1, "secret", {{2, "secret"}}, 1, false, 0},
        {"closed by its close box", 1, "secret", {{0, "secret"}}, 1, false, 0},
        {"empty password matched by an empty field", 1, "", {{kModalResultOk, ""}}, 1, true, 0},
        {"empty password, something typed", 1, "", {{kModalResultOk, "x"}}, 1, false, 1},
        {"double-byte password",
         1,
         "\x83\x70\x83\x58",
         {{kModalResultOk, "\x83\x70\x83\x58"}},
         1,
         true,
         0},
    };
    // Each row gets a new fixture: one toggle hides, then the gate and answers are set, and the
    // second toggle is the restore under test.
    for (const GateRow& row : rows) {
        SCOPED_TRACE(row.name);
        Hiding h;
        Hwnd32 w = h.desktop.AddWindow({});
        // Set before the hide; the comparison takes whatever the field holds when the restore
        // runs.
        h.form.Edit2.SetText(row.configured);
        h.form.Hider.ToggleWindows();
        h.form.Hider.SetPasswordRequired(row.passwordRequired != 0);
        h.dialog.answers.assign(row.answers.begin(), row.answers.end());

        h.form.Hider.ToggleWindows();
        EXPECT_EQ(h.dialog.shows, row.expectedDialogs);
        EXPECT_EQ(h.desktop.Visible(w), row.expectedShown);
        EXPECT_EQ(h.form.Hider.WindowsHidden(), row.expectedShown ? 0 : 1);
        EXPECT_EQ(h.form.Hider.HiddenWindows().Count(), row.expectedShown ? 0 : 1);
        // ASSERT ends the row before shown[0] is read when the count is off; non-OK results such
        // as cancel or the close box keep the windows hidden without a box.
        ASSERT_EQ(static_cast<int>(h.boxes.shown.size()), row.expectedMismatchBoxes);
        if (row.expectedMismatchBoxes > 0) {
            EXPECT_EQ(h.boxes.shown[0].text, texts::kPasswordMismatch);
            EXPECT_EQ(h.boxes.shown[0].caption, texts::kErrorCaption);
            EXPECT_EQ(h.boxes.shown[0].type, 0u);
        }
    }
}

TEST(HideRestore, AfterAWrongPasswordTheNextTriggerAsksAgainWithAnEmptyField) {
    Hiding h;
    Hwnd32 w = h.desktop.AddWindow({});
    h.form.Edit2.SetText("pw");
    h.form.Hider.SetPasswordRequired(true);
    h.form.Hider.ToggleWindows();
    h.dialog.answers = {{kModalResultOk, "nope"}, {kModalResultOk, "pw"}};
    // The wrong answer leaves the windows hidden, so the next toggle restores again instead of
    // hiding.
    h.form.Hider.ToggleWindows();
    EXPECT_FALSE(h.desktop.Visible(w));
    // The fake keeps the last typed text until its next show empties it.
    EXPECT_TRUE(h.dialog.TypedPassword() == "nope");
    h.form.Hider.ToggleWindows();
    EXPECT_EQ(h.dialog.shows, 2);
    EXPECT_TRUE(h.desktop.Visible(w));
}

TEST(HideRestore, RestoreWithNothingListedShowsNoDialog) {
    Hiding h;
    h.form.Hider.SetPasswordRequired(true);
    ASSERT_EQ(h.form.Hider.WindowsHidden(), 0);
    // With WindowsHidden at zero the restore returns before the gate, so no dialog appears even
    // though a password is required.
    h.form.Hider.RestoreWindows();
    EXPECT_EQ(h.dialog.shows, 0);
}

TEST(HideRestore, ATriggerWhileTheDialogIsOpenEndsAtItsGate) {
    Hiding h;
    Hwnd32 w = h.desktop.AddWindow({});
    h.form.Hider.SetPasswordRequired(true);
    h.form.Edit2.SetText("pw");
    h.form.Hider.ToggleWindows();
    h.dialog.answers = {{kModalResultOk, "pw"}};
    // Runs while IsShowing is true, so this Esc press arrives during the dialog; it must open no
    // second dialog and make no extra show request.
    h.dialog.whileShowing = [&] {
        h.input.keysDown.erase(27);
        h.Deliver({kRimTypeKeyboard, 27, kWmKeyUp, 0});
        h.input.keysDown.insert(27);
        h.Deliver({kRimTypeKeyboard, 27, kWmKeyDown, 0});
    };
    h.form.Hider.ToggleWindows();
    EXPECT_EQ(h.dialog.shows, 1);
    EXPECT_EQ(h.desktop.CountRequests(kSwShowNa), 1);
    EXPECT_TRUE(h.desktop.Visible(w));
}

TEST(HideRestore, PasswordIsComparedWithThePasswordSetAtTheTimeOfTheRestore) {
    Hiding h;
    Hwnd32 w = h.desktop.AddWindow({});
    h.form.Edit2.SetText("old");
    h.form.Hider.ToggleWindows();
    // The password changes after the hide, and the restore accepts the new one.
    h.form.Edit2.SetText("new");
    h.form.Hider.SetPasswordRequired(true);
    h.dialog.answers = {{kModalResultOk, "new"}};
    h.form.Hider.ToggleWindows();
    EXPECT_TRUE(h.desktop.Visible(w));
}

// The end of the run ends the work of a helper still putting the desk back.
TEST(HideRestore, TheFormsShutdownEndsTheHelpersWork) {
    Hiding h;
    h.desktop.showRaises = true;
    for (int i = 0; i < 3; ++i) h.desktop.WindowOf(h.desktop.AddWindow({})).responseDelay = 10;
    // Hide, then restore; with showRaises and delayed windows the restore hands part of its work
    // to a detached helper.
    h.form.Hider.ToggleWindows();
    h.form.Hider.ToggleWindows();
    // The shutdown comes before the helper runs, so RunDetachedJobs must make no further desktop
    // calls, activations or placements.
    h.form.FormDestroy();
    const int callsBefore = h.desktop.Calls();
    h.desktop.RunDetachedJobs();
    EXPECT_EQ(h.desktop.Calls(), callsBefore) << "the helper went on after the shutdown";
    EXPECT_TRUE(h.desktop.activations.empty());
    EXPECT_EQ(h.desktop.placements, 0);
}

}  // namespace
}  // namespace drovaly
