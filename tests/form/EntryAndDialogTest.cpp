// The program entry's single-instance guard, and the password dialog as a
// restore uses it, on headless controls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ProgramEntry.h"
#include "texts/Texts.h"
#include "form/FormOnFakes.h"
#include "app/UPassword.h"

namespace drovaly {
namespace {

using fakes::FakeMessageBoxes;
using fakes::FakeModalRunner;
using fakes::FakeMutexes;

// A copy of the program on the fakes, started through the entry as the
// executable starts it; the copies of one logon share its mutexes.
struct Copy : fakes::FormOnFakes {
    explicit Copy(FakeMutexes& logon) : FormOnFakes(&logon) {}
    // Runs the entry; during runs the form's start-up, then during(), then
    // the shutdown. ran tells whether the entry let the copy run.
    int Start(FakeMessageBoxes& entryBoxes, const std::function<void()>& beforeStartUp = nullptr,
              const std::function<void()>& during = nullptr) {
        return ProgramEntry(mutexes, entryBoxes, arguments,
                            [&](IMutexes::Handle mutex, const StartOptions& options) {
                                ran = true;
                                form.MutexHandle = mutex;
                                form.Options = options;
                                if (beforeStartUp) beforeStartUp();
                                form.FormCreate();
                                if (during) during();
                                form.FormDestroy();
                            });
    }
    bool ran = false;
    std::vector<std::string> arguments{"C:\\Drovaly\\Drovaly.exe"};
};

// A second copy is refused at whatever moment of the first one's run it
// starts, also at the first instant, before the first has read a file.
TEST(ProgramEntry, ASecondCopyIsRefusedWithItsBoxAndEndsWithCodeZero) {
    enum class Moment { FirstsEntry, FirstsSettingsLoad, FirstRunning };
    const struct Row {
        const char* name;
        Moment moment;
    } rows[] = {
        {"at the first copy's entry, before its start-up", Moment::FirstsEntry},
        {"while the first copy loads its settings", Moment::FirstsSettingsLoad},
        {"while the first copy runs", Moment::FirstRunning},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeMutexes logon;
        Copy first(logon);
        Copy second(logon);
        FakeMessageBoxes secondBoxes;
        int secondCode = -1;
        std::size_t openHandlesMeanwhile = 0;
        const std::function<void()> startSecond = [&] {
            secondCode = second.Start(secondBoxes);
            openHandlesMeanwhile = logon.handles.size();
        };
        if (row.moment == Moment::FirstsSettingsLoad) {
            // The load shows a box (the Run key cannot be opened), whose loop
            // lets the second start happen meanwhile.
            first.files.WriteAll("settings.dat",
                                 std::string("DVXX") + std::string(12, '\0') +
                                     std::string("\x1B\0\0\0\x04\0\0\0Esc\0", 12) +
                                     std::string("\0\0\0\0\x01\0\0\0\0", 9) +
                                     std::string("\0\0\0\0\x01\0\0\0\0", 9) +
                                     std::string("\0\0\0\0\x01\0\0\0\0", 9) +
                                     std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) +
                                     std::string(8, '\0'));
            first.registry.openFails = true;
            first.boxes.whileShowing = startSecond;
        }
        FakeMessageBoxes firstBoxes;
        const int firstCode = first.Start(
            firstBoxes, row.moment == Moment::FirstsEntry ? startSecond : std::function<void()>(),
            row.moment == Moment::FirstRunning ? startSecond : std::function<void()>());
        EXPECT_EQ(firstCode, 0);
        EXPECT_TRUE(first.ran);
        EXPECT_TRUE(firstBoxes.shown.empty());
        EXPECT_EQ(secondCode, 0);
        EXPECT_FALSE(second.ran) << "two copies ran";
        ASSERT_EQ(secondBoxes.shown.size(), 1u);
        EXPECT_EQ(secondBoxes.shown[0].text, texts::kAlreadyRunning);
        EXPECT_EQ(secondBoxes.shown[0].caption, texts::kAlreadyRunningCaption);
        EXPECT_EQ(secondBoxes.shown[0].type, 0u);
        EXPECT_FALSE(secondBoxes.shown[0].owned) << "the refusal has no owner window";
        EXPECT_EQ(second.files.opens, 0) << "the refused copy touched a file";
        // The refused copy closed its handle at once; the first closed its
        // own at its shutdown.
        EXPECT_EQ(openHandlesMeanwhile, 1u);
        EXPECT_FALSE(logon.Exists(texts::kMutexName));
    }
}

TEST(ProgramEntry, StartsWhenNoCopyRunsAndAgainAfterACopyHasEnded) {
    FakeMutexes logon;
    FakeMessageBoxes boxes;
    bool heldWhileRunning = false;
    Copy first(logon);
    EXPECT_EQ(
        first.Start(boxes, nullptr, [&] { heldWhileRunning = logon.Exists(texts::kMutexName); }),
        0);
    EXPECT_TRUE(first.ran);
    EXPECT_TRUE(heldWhileRunning);
    EXPECT_FALSE(logon.Exists(texts::kMutexName)) << "the shutdown left the mutex open";
    EXPECT_EQ(logon.log,
              (std::vector<std::string>{std::string("create ") + texts::kMutexName, "close"}))
        << "the form made a mutex of its own";

    Copy next(logon);
    EXPECT_EQ(next.Start(boxes), 0);
    EXPECT_TRUE(next.ran);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(ProgramEntry, AFailedMutexCreationRunsWithNothingToClose) {
    FakeMutexes logon;
    logon.createFails = true;
    FakeMessageBoxes boxes;
    Copy copy(logon);
    IMutexes::Handle given = 1;
    EXPECT_EQ(copy.Start(boxes, [&] { given = copy.form.MutexHandle; }), 0);
    EXPECT_TRUE(copy.ran);
    EXPECT_EQ(given, 0u);
    EXPECT_EQ(logon.log, std::vector<std::string>{std::string("create ") + texts::kMutexName});
}

TEST(ProgramEntry, AFailedStartShowsNoWindowAndClosesTheMutexAtItsEnd) {
    FakeMutexes logon;
    FakeMessageBoxes boxes;
    Copy copy(logon);
    copy.input.registrationSucceeds = false;
    bool started = true;
    bool heldAfterTheFailure = false;
    copy.Start(boxes, nullptr, [&] {
        started = !copy.application.terminated;
        heldAfterTheFailure = logon.Exists(texts::kMutexName);
    });
    EXPECT_FALSE(started);
    EXPECT_TRUE(heldAfterTheFailure);
    EXPECT_FALSE(copy.formWindows.Visible(copy.form));
    EXPECT_FALSE(logon.Exists(texts::kMutexName));
}

// A restore through the real dialog class, the user played by a script that
// types into the field and presses a button.
struct Restore : fakes::FormOnFakes {
    FakeModalRunner runner;
    TPasswordDlg dialog{runner};
    Hwnd32 window;
    std::vector<std::string> fieldOnShow;

    Restore() {
        EXPECT_TRUE(form.FormCreate());
        form.PasswordDlg = &dialog;
        window = desktop.AddWindow({});
        form.Edit2.SetText("Secret");
        form.CheckBox2.SetChecked(true);
        form.Hider.ToggleWindows();
    }
    void UserTypesAndPresses(std::string typed, TButton TPasswordDlg::*button) {
        runner.user = [this, typed, button](TForm&) {
            fieldOnShow.push_back(dialog.Password.Text());
            dialog.Password.TextChangedByUser(typed);
            return (dialog.*button).ModalResult;
        };
    }
};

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
        r.form.Hider.ToggleWindows();
        EXPECT_EQ(r.runner.runs, 1);
        EXPECT_EQ(r.desktop.Visible(r.window), row.shown);
        EXPECT_EQ(static_cast<int>(r.boxes.shown.size()), row.boxes);
        EXPECT_FALSE(r.dialog.IsShowing());
    }
}

TEST(PasswordDialog, TheFieldIsEmptyEachTimeTheDialogIsShown) {
    Restore r;
    r.UserTypesAndPresses("wrong", &TPasswordDlg::OKBtn);
    r.form.Hider.ToggleWindows();
    r.UserTypesAndPresses("Secret", &TPasswordDlg::OKBtn);
    r.form.Hider.ToggleWindows();
    EXPECT_EQ(r.fieldOnShow, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(r.desktop.Visible(r.window));
}

TEST(PasswordDialog, ATriggerWhileItIsShownEndsAtTheGate) {
    Restore r;
    r.runner.user = [&](TForm&) {
        EXPECT_TRUE(r.dialog.IsShowing());
        // Esc released and pressed again.
        r.input.keysDown.erase(27);
        r.Deliver({kRimTypeKeyboard, 27, kWmKeyUp, 0});
        r.input.keysDown.insert(27);
        r.Deliver({kRimTypeKeyboard, 27, kWmKeyDown, 0});
        r.dialog.Password.TextChangedByUser("Secret");
        return kModalResultOk;
    };
    r.form.Hider.ToggleWindows();
    EXPECT_EQ(r.runner.runs, 1) << "the trigger opened the dialog again";
    EXPECT_TRUE(r.desktop.Visible(r.window));
}

TEST(PasswordDialog, TheAskTickFollowsTheCheckBox) {
    fakes::FormOnFakes f;
    EXPECT_EQ(f.form.Hider.PasswordRequired(), 0);
    f.form.CheckBox2.ClickedByUser();
    EXPECT_EQ(f.form.Hider.PasswordRequired(), 1);
    f.form.CheckBox2.ClickedByUser();
    EXPECT_EQ(f.form.Hider.PasswordRequired(), 0);
    f.form.CheckBox2.SetChecked(true);  // a change by the code raises the click too
    EXPECT_EQ(f.form.Hider.PasswordRequired(), 1);
}

// The password fields take only what settings.dat keeps whole: a longer
// password would stop matching after a restart, and characters code page
// 932 cannot hold would all become "?" and make different passwords equal.
TEST(PasswordDialog, BothPasswordFieldsTakeOnlyWhatTheFileKeeps) {
    const std::string dbcs = "\x83\x70";  // one double-byte character
    std::string dbcs127;
    for (int i = 0; i < 127; ++i) dbcs127 += dbcs;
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
