// What a user owns survives the program's end: windows hidden when it was
// killed or ended from the tray come back with the next run's first trigger,
// and settings.dat held by another program at start-up is never lost.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "WinTestSupport.h"
#include "texts/Texts.h"

namespace drovaly::wintest {
namespace {

using std::chrono::milliseconds;

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class EndedRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session_.WaitForMainWindow(), nullptr);
        helper_ = std::make_unique<HelperWindows>(session_.Folder());
        ASSERT_EQ(helper_->size(), 6u);
    }
    bool Hidden() { return helper_->QualifyingHidden(); }
    std::wstring Exe() const { return session_.Folder() + L"Drovaly.exe"; }
    bool Shown() { return helper_->QualifyingShown(); }
    // Hides the helper's windows and waits for the hide's passes to end.
    void Hide() {
        ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Hidden(); }));
        PumpFor(milliseconds(1500));
        ASSERT_TRUE(Hidden());
        ASSERT_TRUE(HiddenRecordThere(Exe())) << "no record of the hide";
    }
    // Starts the program again and shows the windows with one trigger.
    void RestartAndRestore() {
        session_.Start();
        ASSERT_NE(session_.WaitForMainWindow(), nullptr) << "the program did not start again";
        EXPECT_TRUE(Hidden()) << "the start showed windows by itself";
        ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }))
            << "the next run's first trigger did not bring the windows back";
        EXPECT_TRUE(WaitUntil([&] { return !HiddenRecordThere(Exe()); }))
            << "the restore left the record";
        // And the run goes on as usual: the next trigger hides again.
        PumpFor(milliseconds(600));
        EXPECT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Hidden(); }));
        PumpFor(milliseconds(1500));
        EXPECT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }));
    }

    DrovalySession session_;
    FocusWindow focus_;
    std::unique_ptr<HelperWindows> helper_;
};

TEST_F(EndedRun, WindowsHiddenWhenTheProgramWasKilledComeBack) {
    Hide();
    ASSERT_TRUE(TerminateProcess(session_.Process().Handle(), 1));
    ASSERT_EQ(session_.Process().WaitForExit(5000), 1u);
    RestartAndRestore();
}

TEST_F(EndedRun, AProgramPutOnTheListWhileHiddenGetsItsWindowsBack) {
    Hide();
    ASSERT_TRUE(TerminateProcess(session_.Process().Handle(), 1));
    ASSERT_EQ(session_.Process().WaitForExit(5000), 1u);
    // The next run starts with the helper on the list.
    const std::wstring helper = HelperExe();
    char path[MAX_PATH] = {};
    WideCharToMultiByte(932, 0, helper.c_str(), -1, path, MAX_PATH, nullptr, nullptr);
    ASSERT_TRUE(WriteFileBytes(session_.Folder() + L"settings.dat", SettingsExcluding({path})));
    session_.Start();
    ASSERT_NE(session_.WaitForMainWindow(), nullptr) << "the program did not start again";
    EXPECT_TRUE(Hidden()) << "the start showed windows by itself";
    EXPECT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }))
        << "the windows of a program put on the list while they were hidden were lost";
}

// While the desk is hidden, a hidden program that shows its window again, or
// opens a new one, has it hidden at once; a program started meanwhile keeps
// its window. The restore brings back the desk with what the watch hid.
TEST_F(EndedRun, WhatAHiddenProgramShowsWhileHiddenIsHiddenAndComesBack) {
    Hide();
    const std::wstring otherList = session_.Folder() + L"other-windows.txt";
    ChildProcess other(HelperExe(), L"\"" + otherList + L"\" other", session_.Folder());
    HWND started = ReadHelperWindows(otherList)["other"];
    ASSERT_NE(started, nullptr);
    HWND captioned = (*helper_)["captioned"];
    PostMessageW(captioned, WM_APP + 1, 0, 0);
    HWND reminder = reinterpret_cast<HWND>(SendMessageW(captioned, WM_APP + 2, 0, 0));
    ASSERT_NE(reminder, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(captioned) && !IsWindowVisible(reminder); },
                          milliseconds(2000)))
        << "what the hidden program showed stayed on the screen";
    PumpFor(milliseconds(1000));
    EXPECT_TRUE(Hidden() && !IsWindowVisible(reminder));
    EXPECT_TRUE(IsWindowVisible(started)) << "a program started while hidden lost its window";
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown() && IsWindowVisible(reminder); }))
        << "the restore did not bring back what the watch hid";
    EXPECT_TRUE(IsWindowVisible(started));
}

// Drovaly's main window, hidden with the desk and opened again from the tray
// while the desk is hidden, stays on the screen: the settings, and the
// excluded list, can be changed while hidden.
TEST_F(EndedRun, TheMainWindowOpenedFromTheTrayWhileHiddenStaysOnTheScreen) {
    HWND main = session_.Main();
    ASSERT_TRUE(IsWindowVisible(main));
    Hide();
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); })) << "the hide left the window";
    PostMessageW(main, WM_USER, 1, WM_LBUTTONDOWN);  // the tray icon's left button
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }))
        << "the tray did not open the window";
    PumpFor(milliseconds(2000));
    EXPECT_TRUE(IsWindowVisible(main)) << "the watch hid Drovaly's own window again";
    EXPECT_TRUE(Hidden());
    EXPECT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }));
}

// A kill while the watch has hidden a window loses nothing: the next run's
// first trigger brings it back with the others.
TEST_F(EndedRun, AKillAfterTheWatchHidAWindowLosesNothing) {
    Hide();
    HWND reminder = reinterpret_cast<HWND>(SendMessageW((*helper_)["captioned"], WM_APP + 2, 0, 0));
    ASSERT_NE(reminder, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(reminder); }, milliseconds(2000)))
        << "the new window of a hidden program stayed on the screen";
    ASSERT_TRUE(TerminateProcess(session_.Process().Handle(), 1));
    ASSERT_EQ(session_.Process().WaitForExit(5000), 1u);
    session_.Start();
    ASSERT_NE(session_.WaitForMainWindow(), nullptr) << "the program did not start again";
    EXPECT_TRUE(Hidden() && !IsWindowVisible(reminder)) << "the start showed windows by itself";
    EXPECT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown() && IsWindowVisible(reminder); }))
        << "the window the watch hid was lost";
}

// After a crash the user starts a copy kept in another folder (a new version
// unzipped into a folder of its own): it takes back what the ended run hid.
TEST_F(EndedRun, ACopyInAnotherFolderTakesBackTheWindows) {
    Hide();
    ASSERT_TRUE(TerminateProcess(session_.Process().Handle(), 1));
    ASSERT_EQ(session_.Process().WaitForExit(5000), 1u);
    DrovalySession elsewhere;
    ASSERT_NE(elsewhere.WaitForMainWindow(), nullptr) << "the other copy did not start";
    EXPECT_TRUE(Hidden()) << "the start showed windows by itself";
    EXPECT_FALSE(HiddenRecordThere(Exe())) << "the ended copy's record stayed beside the new one";
    EXPECT_TRUE(HiddenRecordThere(elsewhere.Folder() + L"Drovaly.exe"));
    EXPECT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }))
        << "the other copy's first trigger did not bring the windows back";
    EXPECT_TRUE(WaitUntil([&] { return !HiddenRecordThere(elsewhere.Folder() + L"Drovaly.exe"); }))
        << "the restore left the record";
}

TEST_F(EndedRun, WindowsHiddenWhenTheTrayMenuEndedTheProgramComeBack) {
    Hide();
    bool menuShown = false;
    ASSERT_EQ(ExitThroughTrayMenu(session_.Main(), session_.Process(), menuShown), 0u);
    ASSERT_TRUE(menuShown);
    EXPECT_TRUE(Hidden()) << "the end of the program showed the windows";
    RestartAndRestore();
}

// Another program holds settings.dat at start-up. Held with read sharing, it
// is read. Held without sharing past the program's wait, it is kept as it is:
// the user is told, no save of that run writes it, even once the other
// program has let go, and the next start reads it.
TEST(HeldSettings, AFileHeldByAnotherProgramAtStartIsNeverLost) {
    struct Row {
        const char* name;
        DWORD access;  // what the other program does with it
        DWORD share;   // what it lets others do meanwhile
        bool loaded;   // the program read the file
    } rows[] = {
        {"a search indexer reading with read sharing", GENERIC_READ, FILE_SHARE_READ, true},
        {"a program holding it without sharing", GENERIC_READ, 0, false},
        {"an editor or a sync client writing it, sharing reads and deletion",
         GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DrovalySession session(L"", false);
        const std::wstring path = session.Folder() + L"settings.dat";
        const std::string original = SettingsExcluding({"C:\\nowhere\\kept.exe"});
        ASSERT_TRUE(WriteFileBytes(path, original));
        HANDLE held = CreateFileW(path.c_str(), row.access, row.share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        session.Start();
        HWND main = session.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        HWND list = ChildAt(ChildAt(main, L"Button", 8, 248), L"SysListView32", 8, 32);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), row.loaded ? 1 : 0);
        HWND box =
            WaitForBox(session.Process().Id(), L"Drovaly", milliseconds(row.loaded ? 1000 : 5000));
        if (row.loaded) {
            EXPECT_EQ(box, nullptr) << "a file that was read was told of";
        } else {
            ASSERT_NE(box, nullptr) << "the user was not told";
            EXPECT_EQ(BoxMessage(box), ScreenText(texts::kSettingsKept));
            EXPECT_TRUE(CloseBox(box));
        }
        CloseHandle(held);  // the other program lets go

        // A minimise saves, unless the file is kept.
        PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
        PumpFor(milliseconds(500));
        EXPECT_FALSE(FileExists(session.Folder() + L"settings.dat.bak"));
        EXPECT_EQ(ReadFileBytes(path), original) << "the save lost the file's content";

        // The next start reads it.
        session.Start();
        main = session.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        list = ChildAt(ChildAt(main, L"Button", 8, 248), L"SysListView32", 8, 32);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
    }
}

}  // namespace
}  // namespace drovaly::wintest
