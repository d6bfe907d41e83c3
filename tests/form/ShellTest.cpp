// The main window's own procedure, the tray icon and its menu, and the
// start-up and shutdown in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "texts/Texts.h"
#include "form/FormOnFakes.h"

namespace drovaly {
namespace {

using fakes::FakeFormWindows;
using fakes::FormOnFakes;

// Fixture that starts the form through FormCreate, expecting success. Send routes a message to the
// form's handle through the fake windowing layer and returns whatever the form's window procedure
// returns.
struct Running : FormOnFakes {
    Running() { EXPECT_TRUE(form.FormCreate()); }
    std::intptr_t Send(std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
        return formWindows.Send(form.Handle(), msg, wParam, lParam);
    }
    // True only when settings.dat exists and its content differs from the snapshot taken before
    // the message. A save that rewrote identical bytes would go unseen, which is why the table's
    // loop changes Edit2 first.
    bool SavedSince(const std::string& before) {
        return files.Exists("settings.dat") && files.ReadAll("settings.dat") != before;
    }
};

// Each row runs on a fresh Running, so no hidden window, saved file or Quitting value carries over
// into the next row.
TEST(MainWindowProc, EveryRowOfItsTable) {
    struct Row {
        const char* name;
        bool resident;
        bool quitting;
        std::uint32_t msg;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        // Whether the message went on to the framework exactly once, with the framework's result
        // handed back.
        bool passedOn;
        // Whether both the main window and the application window end up hidden.
        bool hidesBoth;
        bool saves;
    } rows[] = {
        {"close, not resident", false, false, kWmClose, 0, 0, true, false, false},
        {"close, resident", true, false, kWmClose, 0, 0, false, true, true},
        {"close, resident, quitting", true, true, kWmClose, 0, 0, true, true, false},
        {"minimise, not resident", false, false, kWmSysCommand, 0xF020, 0, false, true, true},
        {"minimise with the low bits set", true, false, kWmSysCommand, 0xF022, 0, false, true,
         true},
        {"other system command", false, false, kWmSysCommand, 0xF060, 0, true, false, false},
        {"tray: left button up", false, false, kWmUser, 1, 514, true, false, false},
        {"tray: mouse move", false, false, kWmUser, 1, 512, true, false, false},
        {"tray: double click", false, false, kWmUser, 1, 515, true, false, false},
        {"any other message", false, false, 0x000F, 0, 0, true, false, false},
        // A logoff ends the program without its shutdown.
        {"session may end", false, false, kWmQueryEndSession, 0, 0, true, false, true},
        {"session ends", false, false, kWmEndSession, 1, 0, true, false, true},
        {"session end called off", false, false, kWmEndSession, 0, 0, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Running r;
        if (row.resident) r.form.CheckBox1.SetChecked(true);
        // Quitting is an int flag, set to 1 or 0 here.
        r.form.Quitting = row.quitting ? 1 : 0;
        r.form.Edit2.SetText("changed since the start");
        // Both windows start as shown, so a hide appears as a change to false.
        r.formWindows.shown[r.form.Handle()] = true;
        r.formWindows.shown[FakeFormWindows::kApplicationWindow] = true;
        // Start-up may already have forwarded messages, so the list is cleared and only forwards
        // from this one Send are counted.
        r.formWindows.passedOn.clear();
        // The sentinel tells a forwarded result apart from the 0 the procedure returns when it
        // consumes a message. For example, a close while not resident gives back 1234, and a close
        // while resident gives back 0.
        r.formWindows.frameworkResult = 1234;
        const std::string before = r.files.ReadAll("settings.dat");

        std::intptr_t result = r.Send(row.msg, row.wParam, row.lParam);
        EXPECT_EQ(r.formWindows.passedOn.size(), row.passedOn ? 1u : 0u);
        EXPECT_EQ(result, row.passedOn ? 1234 : 0) << "the framework's result is not handed back";
        EXPECT_EQ(r.formWindows.shown[r.form.Handle()], !row.hidesBoth);
        EXPECT_EQ(r.formWindows.shown[FakeFormWindows::kApplicationWindow], !row.hidesBoth);
        EXPECT_EQ(r.SavedSince(before), row.saves);
    }
}

TEST(MainWindowProc, LeftButtonOnTheIconShowsTheWindowInFront) {
    Running r;
    r.form.CheckBox1.SetChecked(true);
    r.Send(kWmClose);
    ASSERT_FALSE(r.formWindows.shown[r.form.Handle()]);
    // The close hid the window, so the log is cleared and only the calls made by the icon click
    // are compared, in their order.
    r.formWindows.log.clear();
    r.Send(kWmUser, 1, 513);
    // Log entries name windows by the handle written as decimal text.
    const std::string main = std::to_string(r.form.Handle());
    EXPECT_EQ(r.formWindows.log, (std::vector<std::string>{"visible false", "show " + main + " 1",
                                                           "visible true", "foreground " + main}));
    EXPECT_TRUE(r.formWindows.shown[r.form.Handle()]);
    EXPECT_TRUE(r.formWindows.shown[FakeFormWindows::kApplicationWindow]);
}

TEST(MainWindowProc, RightButtonOpensTheMenuAtTheCursorAndExitEndsTheProgram) {
    Running r;
    r.form.CheckBox1.SetChecked(true);  // "常駐する" cannot hold the program
    // While the popup is open, the fake "user" picks the first menu item.
    r.formWindows.user = [](TPopupMenu& menu) { menu.items.at(0).OnClick(); };
    r.Send(kWmUser, 1, 516);
    // The popup entry is second to last, so one more logged call comes after the menu returns.
    EXPECT_EQ(r.formWindows.log.end()[-2], "popup PopupMenu1 300,400");
    EXPECT_EQ(r.form.PopupMenu1.items[0].caption, texts::kExit);
    // Exit sets Quitting and requests one close, even though the resident box is ticked.
    EXPECT_EQ(r.form.Quitting, 1);
    EXPECT_EQ(r.formWindows.closes, 1);
    // The close message that may follow now ends the program too.
    r.formWindows.passedOn.clear();
    // With Quitting set, a close is forwarded despite residence, just as in the table's "close,
    // resident, quitting" row.
    r.Send(kWmClose);
    EXPECT_EQ(r.formWindows.passedOn.size(), 1u);
}

TEST(TrayIcon, RecordAndFailure) {
    Running r;
    ASSERT_EQ(r.notifyIcon.added.size(), 1u);
    const auto& record = r.notifyIcon.added[0];
    // The icon record is tied to the main window, and its tip carries the same text as the window
    // caption.
    EXPECT_EQ(record.window, r.form.Handle());
    EXPECT_EQ(record.id, 1u);
    EXPECT_EQ(record.flags, 7u);
    EXPECT_EQ(record.callbackMessage, 1024u);
    EXPECT_EQ(record.tip, "Drovaly ver1.01");
    EXPECT_EQ(r.form.Caption, "Drovaly ver1.01");

    // A failed icon add does not stop the start. The caption shows the error code as decimal
    // digits, and the window stays visible.
    FormOnFakes failing;
    failing.notifyIcon.addFails = true;
    failing.notifyIcon.addError = 1460;
    ASSERT_TRUE(failing.form.FormCreate()) << "a missing icon stopped the start";
    EXPECT_EQ(failing.form.Caption, "1460");
    EXPECT_TRUE(failing.formWindows.Visible(failing.form));
}

TEST(TrayIcon, AddedAgainWhenTheShellRestarts) {
    Running r;
    // The fake is told the icon is gone, as after a shell restart.
    r.notifyIcon.present = false;  // the shell came back without it
    r.Send(r.formWindows.taskbarCreated);
    EXPECT_TRUE(r.notifyIcon.present);
    EXPECT_EQ(r.notifyIcon.added.size(), 2u);
    // The shell's announcement is re-added and also passed on to the framework.
    EXPECT_EQ(r.formWindows.passedOn.size(), 1u);
}

TEST(TrayIcon, TheShellAnnouncingItselfAgainNeverTouchesTheCaption) {
    // The icon still lives: the add fails as a duplicate, nothing changes.
    Running r;
    // The announcement arrives while the icon still exists. The add is still attempted, since the
    // added count becomes 2, but nothing visible changes.
    r.Send(r.formWindows.taskbarCreated);
    EXPECT_EQ(r.notifyIcon.added.size(), 2u);
    EXPECT_TRUE(r.notifyIcon.present);
    EXPECT_EQ(r.form.Caption, "Drovaly ver1.01");

    // A failed add at start-up left the error digits; a later successful
    // add gives the window its own caption and the icon its own tip back.
    FormOnFakes f;
    f.notifyIcon.addFails = true;
    f.notifyIcon.addError = 1460;
    ASSERT_TRUE(f.form.FormCreate());
    ASSERT_EQ(f.form.Caption, "1460");
    // A re-add that fails again leaves the earlier error digits in the caption.
    f.formWindows.Send(f.form.Handle(), f.formWindows.taskbarCreated, 0, 0);
    EXPECT_EQ(f.form.Caption, "1460") << "a failed re-add changed the caption";
    f.notifyIcon.addFails = false;
    // Only a successful re-add puts back both the caption and the tip.
    f.formWindows.Send(f.form.Handle(), f.formWindows.taskbarCreated, 0, 0);
    EXPECT_TRUE(f.notifyIcon.present);
    EXPECT_EQ(f.notifyIcon.added.back().tip, "Drovaly ver1.01");
    EXPECT_EQ(f.form.Caption, "Drovaly ver1.01");
}

TEST(StartUp, StepsInTheirOrder) {
    FormOnFakes f;
    bool existed = false;
    // The mutex is made as the program entry would make it. The log is then cleared, so any mutex
    // call logged later would come from FormCreate.
    f.form.MutexHandle = f.mutexes.Create(texts::kMutexName, existed);  // as the entry gives it
    f.mutexes.log.clear();
    // A journal is present, yet a normal start neither restores from it (the hidden list stays
    // empty) nor deletes it.
    f.files.WriteAll("HWND.dat", "HWND\x01\x00\x00\x00\x05\x00\x00\x00");
    ASSERT_TRUE(f.form.FormCreate());
    // Subclassing is the first step of the start and making the window visible is the last.
    EXPECT_EQ(f.formWindows.log.front(), "subclass");
    EXPECT_EQ(f.form.Hider.HiddenWindows().Count(), 0) << "the start-up found a list not empty";
    EXPECT_EQ(f.form.Trigger.Settings().TriggerKey, 27);
    EXPECT_EQ(f.notifyIcon.log, std::vector<std::string>{"add"});
    EXPECT_EQ(f.form.Trigger.TriggerKeyArmed(), 1);
    EXPECT_EQ(f.form.Trigger.ComboArmed(), 1);
    EXPECT_EQ(f.formWindows.log.back(), "visible true");
    EXPECT_TRUE(f.mutexes.log.empty()) << "the entry, not the start-up, makes the mutex";
    EXPECT_TRUE(f.files.Exists("HWND.dat")) << "a normal start deleted the journal";

    // Shutdown saves the settings, deletes the icon and removes the subclass as its final logged
    // step. It also leaves no hook, no mutex and no excluded paths.
    f.form.FormDestroy();
    EXPECT_TRUE(f.files.Exists("settings.dat"));
    EXPECT_EQ(f.notifyIcon.log, (std::vector<std::string>{"add", "delete"}));
    EXPECT_EQ(f.formWindows.log.back(), "remove subclass");
    EXPECT_TRUE(f.formWindows.installed.empty()) << "the hook stayed in place";
    EXPECT_FALSE(f.mutexes.Exists(texts::kMutexName));
    EXPECT_TRUE(f.form.Hider.ExcludedPaths().empty());
}

// Only the exact, lower-case "-autorun", in any position after the program path, starts hidden.
// The same start deletes the journal, and the icon is added in every row.
TEST(StartUp, TheAutorunSwitch) {
    struct Row {
        std::vector<std::string> arguments;
        bool hidden;
    } rows[] = {
        {{"C:\\D\\Drovaly.exe", "-autorun"}, true},
        {{"C:\\D\\Drovaly.exe", "x", "y", "-autorun"}, true},
        {{"C:\\D\\Drovaly.exe", "-autorun", "-autorun"}, true},
        {{"C:\\D\\Drovaly.exe", "-Autorun"}, false},
        {{"C:\\D\\Drovaly.exe", "/autorun"}, false},
        {{"C:\\D\\Drovaly.exe", "-autorunx"}, false},
        {{"C:\\D\\Drovaly.exe", "autorun"}, false},
        {{"C:\\D\\Drovaly.exe"}, false},
    };
    for (const Row& row : rows) {
        // Rows are told apart by their last argument.
        SCOPED_TRACE(row.arguments.back());
        FormOnFakes f;
        f.form.Options = ParseCommandLine(row.arguments);
        // A journal is written so that its deletion shows an autorun start.
        f.files.WriteAll("HWND.dat", "HWND\x00\x00\x00\x00");
        ASSERT_TRUE(f.form.FormCreate());
        EXPECT_EQ(f.formWindows.Visible(f.form), !row.hidden);
        EXPECT_EQ(f.files.Exists("HWND.dat"), !row.hidden);
        EXPECT_TRUE(f.notifyIcon.present);
    }
}

// Autorun without a journal still succeeds, stays hidden and arms the trigger key.
TEST(StartUp, AutorunWithoutAJournalGoesOn) {
    FormOnFakes f;
    f.form.Options = ParseCommandLine({"Drovaly.exe", "-autorun"});
    ASSERT_TRUE(f.form.FormCreate());
    EXPECT_FALSE(f.formWindows.Visible(f.form));
    EXPECT_EQ(f.form.Trigger.TriggerKeyArmed(), 1);
}

// The raw-input refusal ends FormCreate with false, sets Quitting and terminates the application
// before the icon is added or the window is shown.
TEST(StartUp, AFailedRegistrationEndsTheStartAndTheShutdownStillSaves) {
    FormOnFakes f;
    f.input.registrationSucceeds = false;
    f.input.registrationError = 5;
    f.form.Options = ParseCommandLine({"Drovaly.exe", "-autorun"});
    f.files.WriteAll("HWND.dat", "HWND\x00\x00\x00\x00");
    EXPECT_FALSE(f.form.FormCreate());
    EXPECT_EQ(f.form.Quitting, 1);
    EXPECT_TRUE(f.application.terminated);
    EXPECT_TRUE(f.notifyIcon.log.empty()) << "no icon after a failed start";
    // The journal survives despite -autorun, so the refusal stops the start before the journal is
    // handled.
    EXPECT_TRUE(f.files.Exists("HWND.dat")) << "the command line was examined";
    EXPECT_FALSE(f.formWindows.Visible(f.form));
    EXPECT_FALSE(f.mutexes.Exists(texts::kMutexName));

    // Shutdown still writes the settings and issues an icon delete, even though no icon was ever
    // added.
    f.form.FormDestroy();
    EXPECT_TRUE(f.files.Exists("settings.dat"));
    EXPECT_EQ(f.notifyIcon.log, std::vector<std::string>{"delete"});
}

TEST(StartUp, TheHookSeesTheMessagesOfTheSettingsLoad) {
    // A message box shown by the load (here: the Run key cannot be opened)
    // runs its own loop; the hook is already in place then.
    FormOnFakes f;
    f.files.WriteAll(
        "settings.dat",
        std::string("DVXX") + std::string(12, '\0') + std::string("\x1B\0\0\0\x04\0\0\0Esc\0", 12) +
            std::string("\0\0\0\0\x01\0\0\0\0", 9) + std::string("\0\0\0\0\x01\0\0\0\0", 9) +
            std::string("\0\0\0\0\x01\0\0\0\0", 9) +
            std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) + std::string(8, '\0'));
    // Failing to open the registry key makes the settings load show one message box.
    f.registry.openFails = true;
    bool hookInPlace = false;
    // The check runs while the box is open, inside its own loop, and records whether the hook is
    // installed for the main window at that moment.
    f.boxes.whileShowing = [&] {
        hookInPlace = f.formWindows.installed.count(f.form.Handle()) != 0;
    };
    ASSERT_TRUE(f.form.FormCreate());
    EXPECT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_TRUE(hookInPlace);
}

}  // namespace
}  // namespace drovaly
