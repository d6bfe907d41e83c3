// settings.dat: its bytes, save-then-load round trips, damaged files, and the
// handlers a load runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "texts/Texts.h"
#include "common/Bytes.h"
#include "common/RenameContract.h"
#include "common/SettingsCases.h"
#include "form/FormOnFakes.h"
#include "settings/SettingsFile.h"

namespace drovaly {
namespace {

using settingscases::Head;
using settingscases::KnownFile;
using settingscases::Text;
using testbytes::Le32;

using fakes::FormOnFakes;

struct Started : FormOnFakes {
    Started() { EXPECT_TRUE(form.FormCreate()); }
};

// The settings of KnownFile, through the controls: F2, Ctrl + Shift, the
// mouse list's third item, "常駐する" and the password "pw".
void EnterKnownSettings(TForm1& form) {
    form.Trigger.SetSettings({113, {17, 16, 0}});
    form.Edit1.SetText("F2");
    form.Edit3.SetText("Ctrl");
    form.Edit4.SetText("Shift");
    form.ComboBox1.SelectedByUser(2);
    form.CheckBox1.SetChecked(true);
    form.Edit2.SetText("pw");
}

TEST(SettingsFile, SaveWritesTheKnownBytes) {
    Started s;
    EnterKnownSettings(s.form);
    s.form.AddExcludedProgram("C:\\a.exe");
    s.form.AddExcludedProgram("D:\\tools\\b.exe");
    s.form.SaveSettings();
    EXPECT_EQ(s.files.ReadAll("settings.dat"), KnownFile("pw", {"C:\\a.exe", "D:\\tools\\b.exe"}));
    EXPECT_EQ(s.form.MouseActionIndex, 2);
    EXPECT_FALSE(s.files.Exists("settings.dat.new"));
}

TEST(SettingsFile, FreshStartSavesTheStartValues) {
    Started s;
    s.form.SaveSettings();
    const std::string expected = Head() + Le32(27) + Text("Esc") + Le32(0) + Text(texts::kNone) +
                                 Le32(0) + Text(texts::kNone) + Le32(0) + Text(texts::kNone) +
                                 Le32(0xFFFFFFFFu) + Le32(0) + Le32(0) + Le32(0);
    EXPECT_EQ(s.files.ReadAll("settings.dat"), expected);
}

TEST(SettingsFile, RoundTrips) {
    struct Row {
        const char* name;
        std::string password;
        std::string expectedAfterLoad;
        int mouseIndex;  // -1: no item selected
        bool resident;
        std::vector<std::string> paths;
        bool mute = false;  // "隠している間は音を消す"
    } rows[] = {
        {"empty password, nothing selected", "", "", -1, false, {}},
        {"one-byte password", "x", "x", 0, true, {"C:\\a.exe"}, true},
        {"254 bytes", std::string(254, 'p'), std::string(254, 'p'), 8, false, {"C:\\a.exe"}},
        {"300 bytes are stored as their first 254",
         std::string(300, 'q'),
         std::string(254, 'q'),
         7,
         true,
         {}},
        {"double-byte password and paths",
         "\x83\x70\x83\x58",
         "\x83\x70\x83\x58",
         4,
         false,
         {"C:\\\x95\x5C\\app.exe", "C:\\\x95\x5C\\app.exe", "E:\\x.exe"},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string saved;
        {
            Started s;
            s.form.Trigger.SetSettings({65, {17, 18, 19}});
            s.form.Edit1.SetText("A");
            s.form.Edit3.SetText("Ctrl");
            s.form.Edit4.SetText("Alt");
            s.form.Edit5.SetText("\x83\x7B\x81\x5B\x83\x59");
            if (row.mouseIndex >= 0) s.form.ComboBox1.SelectedByUser(row.mouseIndex);
            if (row.resident) s.form.CheckBox1.ClickedByUser();
            s.form.Edit2.SetText(row.password);
            s.form.CheckBox2.SetChecked(true);
            if (row.mute) s.form.CheckBox3.ClickedByUser();
            for (const auto& p : row.paths) s.form.AddExcludedProgram(p);
            s.form.SaveSettings();
            saved = s.files.ReadAll("settings.dat");
        }
        FormOnFakes next;
        next.files.WriteAll("settings.dat", saved);
        ASSERT_TRUE(next.form.FormCreate());
        TForm1& f = next.form;
        EXPECT_EQ(f.Trigger.Settings().TriggerKey, 65);
        EXPECT_EQ(f.Edit1.Text(), "A");
        EXPECT_EQ(f.Trigger.Settings().ComboKeys, (std::array<VirtualKey, 3>{17, 18, 19}));
        EXPECT_EQ(f.Edit3.Text(), "Ctrl");
        EXPECT_EQ(f.Edit4.Text(), "Alt");
        EXPECT_EQ(f.Edit5.Text(), "\x83\x7B\x81\x5B\x83\x59");
        EXPECT_EQ(f.ComboBox1.ItemIndex(), row.mouseIndex);
        EXPECT_EQ(f.MouseActionIndex, row.mouseIndex);
        EXPECT_EQ(f.CheckBox1.Checked(), row.resident);
        EXPECT_EQ(f.Edit2.Text(), row.expectedAfterLoad);
        EXPECT_FALSE(f.CheckBox2.Checked()) << "the ask tick is not saved";
        EXPECT_EQ(f.Hider.PasswordRequired(), 0);
        EXPECT_EQ(f.Hider.ExcludedPaths(), row.paths);
        EXPECT_EQ(f.ListView1.RowCount(), static_cast<int>(row.paths.size()));
        EXPECT_EQ(f.CheckBox3.Checked(), row.mute);
        EXPECT_EQ(f.Hider.MuteWhileHidden(), row.mute);
    }
}

// The silence tick lives in the header's first reserved byte, which every
// earlier version writes as zero and reads past: their files read unticked,
// and they read every field of this version's.
TEST(SettingsFile, TheSilenceTickIsKeptWhereEarlierVersionsReadPastIt) {
    Started s;
    s.form.CheckBox3.ClickedByUser();
    ASSERT_TRUE(s.form.Hider.MuteWhileHidden());
    EnterKnownSettings(s.form);
    s.form.SaveSettings();
    std::string expected = KnownFile("pw", {});
    expected[8] = 1;
    EXPECT_EQ(s.files.ReadAll("settings.dat"), expected);

    struct Row {
        const char* name;
        std::string reserved;  // the header's eight reserved bytes
        bool ticked;
    } rows[] = {
        {"an earlier version's zeros", std::string(8, '\0'), false},
        {"the tick", std::string("\x01") + std::string(7, '\0'), true},
        {"the tick among bits this version does not know", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
         true},
        {"only bits this version does not know", std::string("\xFE") + std::string(7, '\xFF'),
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FormOnFakes f;
        std::string file = KnownFile("pw", {"C:\\a.exe"});
        file.replace(8, 8, row.reserved);
        f.files.WriteAll("settings.dat", file);
        ASSERT_TRUE(f.form.FormCreate());
        EXPECT_EQ(f.form.CheckBox3.Checked(), row.ticked);
        EXPECT_EQ(f.form.Hider.MuteWhileHidden(), row.ticked);
        EXPECT_EQ(f.form.Edit2.Text(), "pw") << "the fields after the header";
        EXPECT_EQ(f.form.Hider.ExcludedPaths(), std::vector<std::string>{"C:\\a.exe"});
    }
}

TEST(SettingsFile, AnyNonZeroResidentFlagIsTicked) {
    for (std::int32_t flag : {-1, 1, 2, 0x7FFFFFFF}) {
        SCOPED_TRACE(flag);
        FormOnFakes f;
        f.files.WriteAll("settings.dat", KnownFile("", {}, 0, flag));
        ASSERT_TRUE(f.form.FormCreate());
        EXPECT_TRUE(f.form.CheckBox1.Checked());
    }
}

TEST(SettingsFile, ALoadRunsTheHandlersAUserChangeRuns) {
    FormOnFakes f;
    f.files.WriteAll("settings.dat", KnownFile("pw", {"C:\\a.exe"}, 7, -1));
    f.module.path = u"C:\\moved\\Drovaly.exe";
    ASSERT_TRUE(f.form.FormCreate());
    // The mouse fields follow the restored item; the wheel item moved the focus.
    EXPECT_EQ(f.form.Trigger.Settings().MouseButtonMask, 1024u);
    EXPECT_EQ(f.form.Trigger.Settings().MouseDoubleOrDown, 0);
    // "常駐する" writes the start-at-logon entry with the present path, twice.
    EXPECT_EQ(f.registry.runValues["Drovaly"], u"\"C:\\moved\\Drovaly.exe\" -autorun");
    EXPECT_EQ(f.registry.opens, 2);
}

TEST(SettingsFile, ResidentLoadWithTheRunKeyUnwritable) {
    struct Row {
        const char* name;
        bool openFails;
        bool writeFails;
        std::vector<std::string> messages;
        bool tickedAfter;
    } rows[] = {
        {"key cannot be opened: one message, box clear",
         true,
         false,
         {texts::kRegistryOpenFailed},
         false},
        {"value cannot be written: two messages, box ticked",
         false,
         true,
         {texts::kRegistryWriteFailed, texts::kRegistryWriteFailed},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FormOnFakes f;
        f.files.WriteAll("settings.dat", KnownFile("", {}, 0, -1));
        f.registry.openFails = row.openFails;
        f.registry.writeFails = row.writeFails;
        ASSERT_TRUE(f.form.FormCreate());
        std::vector<std::string> messages;
        for (auto& b : f.boxes.shown) messages.push_back(b.text);
        EXPECT_EQ(messages, row.messages);
        EXPECT_EQ(f.form.CheckBox1.Checked(), row.tickedAfter);
    }
}

// Damaged files: the load keeps the fields read whole before the damage.
TEST(SettingsFile, DamagedFiles) {
    for (const settingscases::DamagedRow& row : settingscases::DamagedRows()) {
        SCOPED_TRACE(row.name);
        FormOnFakes f;
        f.files.WriteAll("settings.dat", row.bytes);
        ASSERT_TRUE(f.form.FormCreate()) << "a damaged file stopped the start";
        EXPECT_EQ(f.form.Trigger.Settings().TriggerKey, row.triggerLoaded ? 113 : 27);
        EXPECT_EQ(f.form.Edit1.Text(), row.triggerLoaded ? "F2" : "Esc");
        EXPECT_EQ(f.form.Trigger.Settings().ComboKeys[0], row.combo0Loaded ? 17 : 0);
        EXPECT_EQ(f.form.Edit3.Text(), row.combo0Loaded ? "Ctrl" : texts::kNone);
        EXPECT_EQ(f.form.Edit2.Text(), row.passwordLoaded ? "pw" : "");
        EXPECT_EQ(f.form.Hider.ExcludedPaths(), row.paths);
    }
}

TEST(SettingsFile, ASaveThatFailsLeavesTheLastGoodFile) {
    for (const settingscases::SaveFailureRow& row : settingscases::SaveFailureRows()) {
        SCOPED_TRACE(row.name);
        Started s;
        s.form.Edit2.SetText("old");
        s.form.SaveSettings();
        const std::string before = s.files.ReadAll("settings.dat");
        s.form.Edit2.SetText("new");
        s.form.AddExcludedProgram("C:\\x.exe");
        s.files.refuseOpen = row.refuse;
        s.files.writeBudget = row.budget;
        s.form.SaveSettings();
        EXPECT_EQ(s.files.ReadAll("settings.dat"), before);
        EXPECT_FALSE(s.files.Exists("settings.dat.new"));
    }
}

TEST(SettingsFile, AnUnreadableFileLeavesTheStartValues) {
    FormOnFakes f;
    f.files.WriteAll("settings.dat", KnownFile("pw", {"C:\\a.exe"}));
    f.files.refuseOpen = "settings.dat";
    ASSERT_TRUE(f.form.FormCreate());
    EXPECT_EQ(f.form.Trigger.Settings().TriggerKey, 27);
    EXPECT_TRUE(f.form.Hider.ExcludedPaths().empty());
}

// The box that tells where the settings of an unreadable settings.dat went.
std::string SetAsideNotice(const std::string& name) {
    return std::string(texts::kSettingsSetAsideHead) + name + texts::kSettingsSetAsideTail;
}

// The boxes of the program's own that told the user something, as texts.
std::vector<std::string> Told(const fakes::FakeMessageBoxes& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes.shown) {
        EXPECT_EQ(box.caption, texts::kApplicationTitle);
        EXPECT_EQ(box.type, kMbIconWarning);
        texts.push_back(box.text);
    }
    return texts;
}

// settings.dat is there but cannot be read whole at start-up (another
// program holds it, access is denied, it is damaged): the user's settings
// are never lost, and the user is told where they are.
TEST(SettingsFile, AFileThatCannotBeReadIsSetAsideOrKeptAndTheUserIsToldWhich) {
    using settingscases::Outcome;
    for (const settingscases::UnreadableRow& row : settingscases::UnreadableRows()) {
        SCOPED_TRACE(row.name);
        FormOnFakes f;
        if (row.exists) f.files.WriteAll("settings.dat", row.bytes);
        f.files.busyName = "settings.dat";
        f.files.busyTimes = row.busyTimes;
        f.files.sharedReadsPass = row.sharedReadsPass;
        f.files.holderSharesDelete = row.sharesDelete;
        if (row.refused) f.files.refuseOpen = "settings.dat";
        ASSERT_TRUE(f.form.FormCreate());
        EXPECT_EQ(f.form.Trigger.Settings().TriggerKey, row.loaded ? 113 : 27);
        EXPECT_EQ(f.application.sleeps.size(), row.waits);
        for (std::uint32_t ms : f.application.sleeps) EXPECT_EQ(ms, 50u);
        const std::vector<std::string> expected =
            row.outcome == Outcome::SetAside
                ? std::vector<std::string>{SetAsideNotice("settings.dat.bak")}
            : row.outcome == Outcome::Kept ? std::vector<std::string>{texts::kSettingsKept}
                                           : std::vector<std::string>{};
        EXPECT_EQ(Told(f.boxes), expected);
        for (const auto& box : f.boxes.shown) {
            EXPECT_TRUE(box.detached) << "the start-up waited for the user to read the box";
        }
        EXPECT_EQ(f.files.Exists("settings.dat.bak"), row.outcome == Outcome::SetAside);
        if (row.outcome == Outcome::SetAside) {
            EXPECT_EQ(f.files.ReadAll("settings.dat.bak"), row.bytes);
        }

        // The other program lets go; the user changes something and saves.
        f.files.busyTimes = 0;
        f.files.refuseOpen.clear();
        f.form.Edit2.SetText("new");
        f.form.SaveSettings();
        f.form.FormDestroy();
        EXPECT_FALSE(f.files.Exists("settings.dat.new"));
        if (row.outcome == Outcome::Kept) {
            EXPECT_EQ(f.files.ReadAll("settings.dat"), row.bytes)
                << "a file the user was told is kept was written over";
        } else {
            fakes::FormOnFakes reread;
            reread.files.WriteAll("settings.dat", f.files.ReadAll("settings.dat"));
            ASSERT_TRUE(reread.form.FormCreate());
            EXPECT_EQ(reread.form.Edit2.Text(), "new");
        }
        EXPECT_EQ(Told(f.boxes), expected) << "the user was told again";
    }
}

// A second file that cannot be read never takes the place of one set aside
// before: each gets a name of its own, and the box names the new one.
TEST(SettingsFile, AFileSetAsideIsNeverWrittenOver) {
    const std::string users = KnownFile("pw", {"C:\\a.exe", "C:\\b.exe"});
    const std::string damaged = users.substr(0, users.size() - 3);
    FormOnFakes f;
    f.files.WriteAll("settings.dat", damaged);
    ASSERT_TRUE(f.form.FormCreate());
    f.form.FormDestroy();  // saves what it could read
    ASSERT_EQ(f.files.ReadAll("settings.dat.bak"), damaged);

    // Damaged once more, and again with an older name taken by the user.
    f.files.WriteAll("settings.dat", "garbage");
    auto second = f.StartAgain();
    second->FormDestroy();
    f.files.WriteAll("settings.dat.3.bak", "the user's own file");
    f.files.WriteAll("settings.dat", "more garbage");
    auto third = f.StartAgain();
    third->FormDestroy();

    EXPECT_EQ(f.files.ReadAll("settings.dat.bak"), damaged) << "the first set-aside file changed";
    EXPECT_EQ(f.files.ReadAll("settings.dat.2.bak"), "garbage");
    EXPECT_EQ(f.files.ReadAll("settings.dat.3.bak"), "the user's own file");
    EXPECT_EQ(f.files.ReadAll("settings.dat.4.bak"), "more garbage");
    EXPECT_EQ(Told(f.boxes), (std::vector<std::string>{SetAsideNotice("settings.dat.bak"),
                                                       SetAsideNotice("settings.dat.2.bak"),
                                                       SetAsideNotice("settings.dat.4.bak")}));
}

// Where the file cannot be given another name (a read-only folder, every
// name taken), it stays as it is, this run never writes over it, and the
// user is told so.
TEST(SettingsFile, AFileThatCannotBeSetAsideIsKept) {
    const std::string damaged = KnownFile("pw", {"C:\\a.exe"}).substr(0, 40);
    for (const settingscases::UnmovableRow& row : settingscases::UnmovableRows()) {
        SCOPED_TRACE(row.name);
        FormOnFakes f;
        f.files.WriteAll("settings.dat", damaged);
        if (row.everyNameTaken) {
            for (int n = 1; n <= kSetAsideNames; ++n)
                f.files.WriteAll(SetAsideSettingsName(n), "x");
        }
        f.files.readOnlyFolder = row.readOnlyFolder;
        ASSERT_TRUE(f.form.FormCreate());
        EXPECT_EQ(f.form.Trigger.Settings().TriggerKey, 113) << "what was read whole is used";
        f.form.SaveSettings();
        f.files.readOnlyFolder = false;
        f.form.SaveSettings();
        f.form.FormDestroy();
        EXPECT_EQ(f.files.ReadAll("settings.dat"), damaged);
        EXPECT_EQ(Told(f.boxes), std::vector<std::string>{texts::kSettingsKept});
        if (row.everyNameTaken) {
            EXPECT_EQ(f.files.ReadAll(SetAsideSettingsName(kSetAsideNames)), "x");
        }
    }
}

// A save that cannot be written is told once a run, with what to do; the
// program goes on, and the last good file stays.
TEST(SettingsFile, ASaveThatCannotBeWrittenIsToldOnceARun) {
    struct Row {
        const char* name;
        bool readOnlyFolder;
        std::string refuse;
        long long budget;
        int busyTimes;
    } rows[] = {
        {"a read-only folder", true, "", -1, 0},
        {"a read-only settings.dat", false, "settings.dat.new", -1, 0},
        {"a full disk", false, "", 10, 0},
        {"settings.dat held by another program", false, "", -1, 1000000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (bool firstAtTheShutdown : {false, true}) {
            SCOPED_TRACE(firstAtTheShutdown ? "first failure at the shutdown" : "during the run");
            FormOnFakes f;
            const std::string good = KnownFile("pw", {"C:\\a.exe"});
            f.files.WriteAll("settings.dat", good);
            ASSERT_TRUE(f.form.FormCreate());
            f.files.readOnlyFolder = row.readOnlyFolder;
            f.files.refuseOpen = row.refuse;
            f.files.writeBudget = row.budget;
            f.files.busyName = "settings.dat";
            f.files.busyTimes = row.busyTimes;
            f.form.Edit2.SetText("changed");
            if (!firstAtTheShutdown) {
                // The window goes to the tray twice: two saves, one box.
                f.formWindows.Send(f.form.Handle(), kWmSysCommand, 0xF020, 0);
                f.formWindows.Send(f.form.Handle(), kWmSysCommand, 0xF020, 0);
                EXPECT_EQ(Told(f.boxes), std::vector<std::string>{texts::kSaveFailed});
                ASSERT_EQ(f.boxes.shown.size(), 1u);
                EXPECT_TRUE(f.boxes.shown[0].detached) << "the box held up the program";
            }
            f.form.FormDestroy();
            ASSERT_EQ(Told(f.boxes), std::vector<std::string>{texts::kSaveFailed});
            // At the shutdown the box is waited for: the program would end
            // under a box on a thread of its own.
            EXPECT_EQ(f.boxes.shown[0].detached, !firstAtTheShutdown);
            f.files.busyTimes = 0;
            EXPECT_EQ(f.files.ReadAll("settings.dat"), good);
        }
    }
}

// A save asked for while the load still applies the settings (here: a
// logoff, let through by the loop of a box the load shows) waits for the
// load's end and then writes everything the load applied.
TEST(SettingsFile, ASaveAskedForDuringTheLoadFollowsIt) {
    FormOnFakes f;
    const std::string stored = KnownFile("pw", {"C:\\a.exe", "C:\\b.exe"}, 2, -1);
    f.files.WriteAll("settings.dat", stored);
    f.registry.openFails = true;  // ticking "常駐する" shows a box
    std::string duringTheLoad;
    f.boxes.whileShowing = [&] {
        f.formWindows.Send(f.form.Handle(), kWmQueryEndSession, 0, 0);
        duringTheLoad = f.files.ReadAll("settings.dat");
    };
    ASSERT_TRUE(f.form.FormCreate());
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(duringTheLoad, stored) << "the save ran in the middle of the load";
    fakes::FormOnFakes reread;
    reread.files.WriteAll("settings.dat", f.files.ReadAll("settings.dat"));
    ASSERT_TRUE(reread.form.FormCreate());
    EXPECT_EQ(reread.form.Hider.ExcludedPaths(),
              (std::vector<std::string>{"C:\\a.exe", "C:\\b.exe"}));
    EXPECT_EQ(reread.form.Edit2.Text(), "pw");
    EXPECT_EQ(reread.form.Trigger.Settings().TriggerKey, 113);
    EXPECT_FALSE(f.form.Saves.Pending());
    EXPECT_GT(f.files.log.size(), 0u);
    EXPECT_NE(
        std::find(f.files.log.begin(), f.files.log.end(), "replace settings.dat.new settings.dat"),
        f.files.log.end())
        << "the save asked for during the load never happened";
}

TEST(SettingsFile, ReaderAndWriterAgreeOnTheLongestText) {
    // A record of the reader's full 260 bytes without a terminator gives
    // what the writer writes back: the first 259 bytes.
    const std::string path(260, 'q');
    const std::string file =
        KnownFile("", {}).substr(0, KnownFile("", {}).size() - 4) + Le32(1) + Le32(260) + path;
    FormOnFakes f;
    f.files.WriteAll("settings.dat", file);
    ASSERT_TRUE(f.form.FormCreate());
    ASSERT_EQ(f.form.Hider.ExcludedPaths().size(), 1u);
    EXPECT_EQ(f.form.Hider.ExcludedPaths()[0], path.substr(0, 259));
    f.form.SaveSettings();
    FormOnFakes again;
    again.files.WriteAll("settings.dat", f.files.ReadAll("settings.dat"));
    ASSERT_TRUE(again.form.FormCreate());
    EXPECT_EQ(again.form.Hider.ExcludedPaths(), f.form.Hider.ExcludedPaths());
}

}  // namespace
}  // namespace drovaly
