// The program entry's single-instance guard, and the password dialog as a
// restore uses it, on headless controls.
#include <gtest/gtest.h>

#include <string>

#include "app/ProgramEntry.h"
#include "app/Texts.h"
#include "fakes/FakePlatform.h"
#include "hiding/UPassword.h"

namespace drovaly {
namespace {

using fakes::FakeMessageBoxes;
using fakes::FakeModalRunner;
using fakes::FakeMutexes;

// The first copy's FormCreate has made the named mutex, so ProgramEntry, given those same fake
// mutexes, finds the name taken. It returns 0 without calling its run callback and shows exactly
// one box, of type 0 and with no owner window.
TEST(ProgramEntry, ASecondCopyIsRefusedWithItsBoxAndEndsWithCodeZero) {
    fakes::FormOnFakes first;
    ASSERT_TRUE(first.form.FormCreate());
    ASSERT_TRUE(first.mutexes.Exists(texts::kMutexName));

    FakeMessageBoxes boxes;
    bool ran = false;
    int code = ProgramEntry(first.mutexes, boxes, [&] { ran = true; });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(ran);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, texts::kAlreadyRunning);
    EXPECT_EQ(boxes.shown[0].caption, texts::kAlreadyRunningCaption);
    EXPECT_EQ(boxes.shown[0].type, 0u);
    EXPECT_FALSE(boxes.shown[0].owned) << "the refusal has no owner window";
    // Only the first copy's handle is left open.
    EXPECT_EQ(first.mutexes.openHandles[texts::kMutexName], 1);
    // There is one entry in the handle table, so the refused attempt left no handle of its own
    // behind.
    EXPECT_EQ(first.mutexes.handles.size(), 1u);
}

// With fresh fakes nothing holds the name, so the callback runs. A copy that created and then
// destroyed its form leaves the name free again, so a second ProgramEntry on the copy's mutexes
// runs the callback too. No box is shown in either case.
TEST(ProgramEntry, StartsWhenNoCopyRunsAndAgainAfterACopyHasEnded) {
    FakeMutexes mutexes;
    FakeMessageBoxes boxes;
    int runs = 0;
    EXPECT_EQ(ProgramEntry(mutexes, boxes, [&] { ++runs; }), 0);
    EXPECT_EQ(runs, 1);

    {
        fakes::FormOnFakes copy;
        ASSERT_TRUE(copy.form.FormCreate());
        EXPECT_EQ(copy.mutexes.log.back(), std::string("create ") + texts::kMutexName)
            << "the mutex is the last step of the start-up";
        copy.form.FormDestroy();
        EXPECT_FALSE(copy.mutexes.Exists(texts::kMutexName));
        // The entry runs inside the scope, on the copy's mutexes, so runs reaches 2 while the copy
        // still exists.
        EXPECT_EQ(ProgramEntry(copy.mutexes, boxes, [&] { ++runs; }), 0);
    }
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(boxes.shown.empty());
}

// createFails makes the mutex creation fail, yet FormCreate still succeeds with MutexHandle left
// at 0. After FormDestroy the log's last line is still the create, so destroying the form with a 0
// handle closes nothing.
TEST(ProgramEntry, AFailedMutexCreationLeavesNothingToClose) {
    fakes::FormOnFakes f;
    f.mutexes.createFails = true;
    ASSERT_TRUE(f.form.FormCreate());
    EXPECT_EQ(f.form.MutexHandle, 0u);
    f.form.FormDestroy();
    EXPECT_EQ(f.mutexes.log.back(), std::string("create ") + texts::kMutexName);
}

// When input registration fails, FormCreate returns false before the mutex step. A copy that never
// started therefore blocks no later copy, and its form stays hidden.
TEST(ProgramEntry, AFailedStartCreatesNoMutexAndShowsNoWindow) {
    fakes::FormOnFakes f;
    f.input.registrationSucceeds = false;
    EXPECT_FALSE(f.form.FormCreate());
    EXPECT_FALSE(f.mutexes.Exists(texts::kMutexName));
    EXPECT_FALSE(f.formWindows.Visible(f.form));
}

// A restore through the real dialog class, the user played by a script that
// types into the field and presses a button.
struct Restore : fakes::FormOnFakes {
    // Stands in for the modal loop: its user callback plays the user and returns the dialog's
    // result, and runs counts the shows.
    FakeModalRunner runner;
    TPasswordDlg dialog{runner};
    Hwnd32 window;
    // The text the script found in the field at each show, read before it typed.
    std::vector<std::string> fieldOnShow;

    // Builds a desk locked with "Secret": one window, the password set and required, then a toggle
    // hides it, so the next toggle must pass the dialog.
    Restore() {
        EXPECT_TRUE(form.FormCreate());
        form.PasswordDlg = &dialog;
        window = desktop.AddWindow({});
        form.Edit2.SetText("Secret");
        form.CheckBox2.SetChecked(true);
        form.ToggleWindows();
    }
    // button points to a TPasswordDlg member, so one script covers OK and Cancel. The lambda
    // copies typed and button because it runs later, at the show, and it returns that button's
    // ModalResult as the dialog's result.
    void UserTypesAndPresses(std::string typed, TButton TPasswordDlg::*button) {
        runner.user = [this, typed, button](TForm&) {
            fieldOnShow.push_back(dialog.Password.Text());
            dialog.Password.TextChangedByUser(typed);
            return (dialog.*button).ModalResult;
        };
    }
};

// Each row builds its own Restore, so no state carries over between rows. Only the right password
// with OK shows the window. A wrong one with OK leaves one box, and Cancel shows nothing and
// leaves no box.
TEST(PasswordDialog, RestoreGatesWithTheDialog) {
    struct Row {
        const char* name;
        std::string typed;
        TButton TPasswordDlg::*button;
        bool shown;
        int boxes;
    } rows[] = {
        {"right password, OK", "Secret", &TPasswordDlg::OKBtn, true, 1 - 1},
        {"wrong password, OK", "secret", &TPasswordDlg::OKBtn, false, 1},
        {"right password, Cancel", "Secret", &TPasswordDlg::CancelBtn, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Restore r;
        r.UserTypesAndPresses(row.typed, row.button);
        r.form.ToggleWindows();
        EXPECT_EQ(r.runner.runs, 1);
        EXPECT_EQ(r.desktop.Visible(r.window), row.shown);
        EXPECT_EQ(static_cast<int>(r.boxes.shown.size()), row.boxes);
        EXPECT_FALSE(r.dialog.IsShowing());
    }
}

// There are two shows in one run: the wrong try fails and the second try restores. The script sees
// an empty field both times, so a rejected password is not left in the field for the next show.
TEST(PasswordDialog, TheFieldIsEmptyEachTimeTheDialogIsShown) {
    Restore r;
    r.UserTypesAndPresses("wrong", &TPasswordDlg::OKBtn);
    r.form.ToggleWindows();
    r.UserTypesAndPresses("Secret", &TPasswordDlg::OKBtn);
    r.form.ToggleWindows();
    EXPECT_EQ(r.fieldOnShow, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(r.desktop.Visible(r.window));
}

// While the dialog is up, the script marks key 27 down, arms the trigger and delivers the key
// through the raw-input path. The gate must swallow it, so there is one run and the OK with the
// right password still restores.
TEST(PasswordDialog, ATriggerWhileItIsShownEndsAtTheGate) {
    Restore r;
    r.runner.user = [&](TForm&) {
        EXPECT_TRUE(r.dialog.IsShowing());
        r.input.keysDown.insert(27);
        r.form.TriggerKeyArmed = 1;
        r.Deliver({kRimTypeKeyboard, 27, kWmKeyDown, 0});
        r.dialog.Password.TextChangedByUser("Secret");
        return kModalResultOk;
    };
    r.form.ToggleWindows();
    EXPECT_EQ(r.runner.runs, 1) << "the trigger opened the dialog again";
    EXPECT_TRUE(r.desktop.Visible(r.window));
}

// PasswordRequired follows the check box through its click handler, flipping between 0 and 1 on
// each user click.
TEST(PasswordDialog, TheAskTickFollowsTheCheckBox) {
    fakes::FormOnFakes f;
    EXPECT_EQ(f.form.PasswordRequired, 0);
    f.form.CheckBox2.ClickedByUser();
    EXPECT_EQ(f.form.PasswordRequired, 1);
    f.form.CheckBox2.ClickedByUser();
    EXPECT_EQ(f.form.PasswordRequired, 0);
    f.form.CheckBox2.SetChecked(true);  // a change by the code raises the click too
    EXPECT_EQ(f.form.PasswordRequired, 1);
}

// The password fields take only what settings.dat keeps whole: a longer
// password would stop matching after a restart, and characters code page
// 932 cannot hold would all become "?" and make different passwords equal.
TEST(PasswordDialog, BothPasswordFieldsTakeOnlyWhatTheFileKeeps) {
    const std::string dbcs = "\x83\x70";  // one double-byte character
    // 127 such characters come to 254 bytes, the same as the longest single-byte text that is
    // taken.
    std::string dbcs127;
    for (int i = 0; i < 127; ++i) dbcs127 += dbcs;
    // exact tells whether the text survives the code page as typed; taken tells whether the field
    // keeps it.
    struct Row {
        const char* name;
        std::string typed;
        bool exact;
        bool taken;
    } rows[] = {
        {"254 bytes", std::string(254, 'a'), true, true},
        {"255 bytes", std::string(255, 'a'), true, false},
        {"127 double-byte characters", dbcs127, true, true},
        {"and one byte more", dbcs127 + "a", true, false},
        {"a character code page 932 cannot hold", "a?b", false, false},
        {"empty", "", true, true},
    };
    fakes::FakeModalRunner runner;
    TPasswordDlg dialog(runner);
    fakes::FormOnFakes f;
    // The settings field Edit2 and the dialog's field share the same limits. Each row starts from
    // "before", so a refusal shows as the text left unchanged.
    for (TEdit* field : {&f.form.Edit2, &dialog.Password}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(field->Name() + ": " + row.name);
            field->SetText("before");
            EXPECT_EQ(field->TextChangedByUser(row.typed, row.exact), row.taken);
            EXPECT_EQ(field->Text(), row.taken ? row.typed : "before");
        }
    }
    // Other fields take what they are given.
    EXPECT_TRUE(f.form.Edit1.TextChangedByUser(std::string(300, 'a'), false));
}

}  // namespace
}  // namespace drovaly
