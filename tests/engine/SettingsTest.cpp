// settings.dat read and written by the settings layer alone: its bytes,
// round trips, damaged files, files that cannot be read or written, and the
// names a damaged file is set aside under. The same tables run through the
// form in the form's tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/SettingsCases.h"
#include "fakes/FakeServices.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsStore.h"

namespace drovaly {
namespace {

using settingscases::KnownFile;
using settingscases::Outcome;

struct Store {
    fakes::FakeDesktop desktop;  // the clock the waits let pass
    fakes::FakeApplication application{desktop};
    fakes::PosixFileSystem files;
    SettingsLoad Load() { return LoadSettingsFile(files, application); }
    bool Save(const SettingsData& data) { return SaveSettingsFile(files, application, data); }
};

// The settings of KnownFile, as values.
SettingsData KnownData(const std::string& password, const std::vector<std::string>& paths,
                       std::int32_t mouse = 2, std::int32_t resident = -1) {
    SettingsData data;
    data.triggerKey = 113;
    data.triggerKeyText = "F2";
    data.comboKeys[0] = 17;
    data.comboKeyTexts[0] = "Ctrl";
    data.comboKeys[1] = 16;
    data.comboKeyTexts[1] = "Shift";
    data.comboKeyTexts[2] = texts::kNone;
    data.mouseActionIndex = mouse;
    data.residentFlag = resident;
    data.password = ScramblePassword(password);
    data.excludedPaths = paths;
    return data;
}

void ExpectSame(const SettingsData& got, const SettingsData& expected) {
    EXPECT_EQ(got.triggerKey, expected.triggerKey);
    EXPECT_EQ(got.triggerKeyText, expected.triggerKeyText);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got.comboKeys[i], expected.comboKeys[i]) << "slot " << i;
        EXPECT_EQ(got.comboKeyTexts[i], expected.comboKeyTexts[i]) << "slot " << i;
    }
    EXPECT_EQ(got.mouseActionIndex, expected.mouseActionIndex);
    EXPECT_EQ(got.residentFlag, expected.residentFlag);
    EXPECT_EQ(got.password, expected.password);
    EXPECT_EQ(got.excludedPaths, expected.excludedPaths);
}

TEST(SettingsStore, ASaveWritesTheKnownBytesAndALoadReadsThemBack) {
    struct Row {
        const char* name;
        std::string password;
        std::vector<std::string> paths;
        std::int32_t mouse, resident;
    } rows[] = {
        {"the known file", "pw", {"C:\\a.exe", "D:\\tools\\b.exe"}, 2, -1},
        {"no password, no path, nothing selected", "", {}, -1, 0},
        {"254 bytes of password", std::string(254, 'p'), {"C:\\a.exe"}, 8, 0},
        {"double-byte password and paths",
         "\x83\x70\x83\x58",
         {"C:\\\x95\x5C\\app.exe", "C:\\\x95\x5C\\app.exe", "E:\\x.exe"},
         4,
         -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Store s;
        const SettingsData data = KnownData(row.password, row.paths, row.mouse, row.resident);
        ASSERT_TRUE(s.Save(data));
        EXPECT_EQ(s.files.ReadAll(kSettingsFile),
                  KnownFile(row.password, row.paths, row.mouse, row.resident));
        EXPECT_FALSE(s.files.Exists("settings.dat.new"));
        const SettingsLoad load = s.Load();
        EXPECT_EQ(load.state, SettingsFileState::Loaded);
        EXPECT_TRUE(load.decoded.whole);
        ExpectSame(load.decoded.data, data);
    }
}

// What is read whole before the damage is kept, and the file is set aside.
TEST(SettingsStore, DamagedFiles) {
    for (const settingscases::DamagedRow& row : settingscases::DamagedRows()) {
        SCOPED_TRACE(row.name);
        Store s;
        s.files.WriteAll(kSettingsFile, row.bytes);
        const SettingsLoad load = s.Load();
        EXPECT_FALSE(load.decoded.whole);
        EXPECT_EQ(load.state, SettingsFileState::SetAside);
        EXPECT_EQ(load.setAsideAs, "settings.dat.bak");
        EXPECT_EQ(s.files.ReadAll("settings.dat.bak"), row.bytes);
        EXPECT_FALSE(s.files.Exists(kSettingsFile));
        // A field counts only once its stage is complete.
        const SettingsData& d = load.decoded.data;
        const SettingsStage stage = load.decoded.complete;
        EXPECT_EQ(stage >= SettingsStage::TriggerKey, row.triggerLoaded);
        EXPECT_EQ(stage >= SettingsStage::ComboKey0, row.combo0Loaded);
        EXPECT_EQ(stage >= SettingsStage::Password, row.passwordLoaded);
        if (row.triggerLoaded) {
            EXPECT_TRUE(d.triggerKey == 113 && d.triggerKeyText == "F2");
        }
        if (row.combo0Loaded) {
            EXPECT_TRUE(d.comboKeys[0] == 17 && d.comboKeyTexts[0] == "Ctrl");
        }
        if (row.passwordLoaded) {
            EXPECT_EQ(d.password, ScramblePassword("pw"));
        }
        EXPECT_EQ(d.excludedPaths, row.paths);
    }
}

// A file held by another program is waited for a moment; one that could not
// be read is kept where it is, whole; one read and found damaged is set aside.
TEST(SettingsStore, AFileThatCannotBeReadIsSetAsideOrKept) {
    for (const settingscases::UnreadableRow& row : settingscases::UnreadableRows()) {
        SCOPED_TRACE(row.name);
        Store s;
        if (row.exists) s.files.WriteAll(kSettingsFile, row.bytes);
        s.files.busyName = kSettingsFile;
        s.files.busyTimes = row.busyTimes;
        s.files.sharedReadsPass = row.sharedReadsPass;
        s.files.holderSharesDelete = row.sharesDelete;
        if (row.refused) s.files.refuseOpen = kSettingsFile;
        const SettingsLoad load = s.Load();
        EXPECT_EQ(load.decoded.complete >= SettingsStage::TriggerKey, row.loaded);
        EXPECT_EQ(s.application.sleeps.size(), row.waits);
        const SettingsFileState expected = row.outcome == Outcome::SetAside
                                               ? SettingsFileState::SetAside
                                           : row.outcome == Outcome::Kept ? SettingsFileState::Kept
                                           : row.exists ? SettingsFileState::Loaded
                                                        : SettingsFileState::Absent;
        EXPECT_EQ(load.state, expected);
        EXPECT_EQ(s.files.Exists("settings.dat.bak"), row.outcome == Outcome::SetAside);
        s.files.busyTimes = 0;
        s.files.refuseOpen.clear();
        if (row.outcome == Outcome::Kept) {
            EXPECT_EQ(s.files.ReadAll(kSettingsFile), row.bytes) << "a kept file changed";
        }
    }
}

// Each damaged file takes the first free name: one set aside before, or a
// file of the user's, is never written over.
TEST(SettingsStore, AFileSetAsideIsNeverWrittenOver) {
    Store s;
    const std::string damaged = KnownFile("pw", {"C:\\a.exe"}).substr(0, 40);
    const struct Step {
        std::string bytes;
        const char* setAsideAs;
    } steps[] = {{damaged, "settings.dat.bak"},
                 {"garbage", "settings.dat.2.bak"},
                 {"more garbage", "settings.dat.4.bak"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.setAsideAs);
        s.files.WriteAll(kSettingsFile, step.bytes);
        if (step.bytes == "more garbage") s.files.WriteAll("settings.dat.3.bak", "the user's");
        const SettingsLoad load = s.Load();
        EXPECT_EQ(load.setAsideAs, step.setAsideAs);
        EXPECT_EQ(s.files.ReadAll(step.setAsideAs), step.bytes);
    }
    EXPECT_EQ(s.files.ReadAll("settings.dat.bak"), damaged);
    EXPECT_EQ(s.files.ReadAll("settings.dat.3.bak"), "the user's");
}

// A damaged file that cannot be given another name stays as it is.
TEST(SettingsStore, AFileThatCannotBeSetAsideIsKept) {
    const std::string damaged = KnownFile("pw", {"C:\\a.exe"}).substr(0, 40);
    for (const settingscases::UnmovableRow& row : settingscases::UnmovableRows()) {
        SCOPED_TRACE(row.name);
        Store s;
        s.files.WriteAll(kSettingsFile, damaged);
        if (row.everyNameTaken) {
            for (int n = 1; n <= kSetAsideNames; ++n)
                s.files.WriteAll(SetAsideSettingsName(n), "x");
        }
        s.files.readOnlyFolder = row.readOnlyFolder;
        const SettingsLoad load = s.Load();
        EXPECT_EQ(load.state, SettingsFileState::Kept);
        EXPECT_EQ(load.decoded.data.triggerKey, 113) << "what was read whole is used";
        s.files.readOnlyFolder = false;
        EXPECT_EQ(s.files.ReadAll(kSettingsFile), damaged);
    }
}

// A save that fails leaves the last good file, and no half-written one.
TEST(SettingsStore, ASaveThatFailsLeavesTheLastGoodFile) {
    for (const settingscases::SaveFailureRow& row : settingscases::SaveFailureRows()) {
        SCOPED_TRACE(row.name);
        Store s;
        ASSERT_TRUE(s.Save(KnownData("old", {})));
        const std::string before = s.files.ReadAll(kSettingsFile);
        s.files.refuseOpen = row.refuse;
        s.files.writeBudget = row.budget;
        EXPECT_FALSE(s.Save(KnownData("new", {"C:\\x.exe"})));
        EXPECT_EQ(s.files.ReadAll(kSettingsFile), before);
        EXPECT_FALSE(s.files.Exists("settings.dat.new"));
    }
}

// The new file is on the disk before it takes the place of the old, and a
// held file is waited for.
TEST(SettingsStore, TheNewFileIsOnTheDiskBeforeItTakesThePlaceOfTheOld) {
    Store s;
    s.files.WriteAll(kSettingsFile, KnownFile("pw", {}));
    s.files.log.clear();
    s.files.busyName = kSettingsFile;
    s.files.busyTimes = 3;
    ASSERT_TRUE(s.Save(KnownData("x", {})));
    EXPECT_EQ(
        s.files.log,
        (std::vector<std::string>{
            "open settings.dat.new", "flush settings.dat.new",
            "replace settings.dat.new settings.dat", "replace settings.dat.new settings.dat",
            "replace settings.dat.new settings.dat", "replace settings.dat.new settings.dat"}));
    EXPECT_EQ(s.files.ReadAll(kSettingsFile), KnownFile("x", {}));
}

}  // namespace
}  // namespace drovaly
