// Faults a user's desktop brings: programs that end while their windows are
// hidden, a planted DLL, a storm of triggers, settings.dat changed under the
// running program, a program kept in a folder it may not write to. Nothing
// may crash, and no window that still exists may be left hidden after the
// last restore.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "WinTestSupport.h"
#include "texts/Texts.h"

namespace drovaly::wintest {
namespace {

using std::chrono::milliseconds;

// The message the notification-area icon sends its window.
constexpr UINT kWmUserTrayIcon = WM_USER;

class Faults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session_.WaitForMainWindow(), nullptr);
        helper_ = std::make_unique<HelperWindows>(session_.Folder());
        ASSERT_EQ(helper_->size(), 6u);
    }
    bool Hidden() { return !helper_->Visible("captioned") && !helper_->Visible("popup_titled"); }
    bool Shown() { return helper_->Visible("captioned") && helper_->Visible("popup_titled"); }
    bool Alive() { return session_.Process().WaitForExit(0) == static_cast<DWORD>(STILL_ACTIVE); }

    DrovalySession session_;
    FocusWindow focus_;
    std::unique_ptr<HelperWindows> helper_;
};

TEST_F(Faults, AProgramEndsWhileItsWindowsAreHidden) {
    // A second program whose windows will be gone at the restore.
    const std::wstring list = session_.Folder() + L"doomed.txt";
    auto doomed =
        std::make_unique<ChildProcess>(HelperExe(), L"\"" + list + L"\"", session_.Folder());
    auto doomedWindows = ReadHelperWindows(list);
    ASSERT_EQ(doomedWindows.size(), 6u);

    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] {
        return Hidden() && !IsWindowVisible(doomedWindows.at("captioned"));
    }));
    PumpFor(milliseconds(600));
    doomed->End();
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }))
        << "the windows of the program that is left were not shown again";
    EXPECT_TRUE(Alive());
    EXPECT_TRUE(IsWindowVisible(session_.Main()));
}

TEST(PlantedDll, APsapiDllBesideTheExecutableIsNeverLoaded) {
    // A DLL of that name beside the executable would run inside a program
    // that sees every keystroke. With a program on the excluded list, each
    // hide queries the process of every window, the work that library once
    // served. Wine is told to prefer a native psapi.dll, as Windows would
    // take the one in the executable's folder.
    DrovalySession session(L"", false);
    ASSERT_TRUE(WriteFileBytes(session.Folder() + L"settings.dat",
                               SettingsExcluding({"C:\\nowhere\\none.exe"})));
    ASSERT_TRUE(CopyFileW((OwnFolder() + L"planted_psapi.dll").c_str(),
                          (session.Folder() + L"psapi.dll").c_str(), FALSE));
    wchar_t before[256] = {};
    const bool hadOverrides = GetEnvironmentVariableW(L"WINEDLLOVERRIDES", before, 256) > 0;
    SetEnvironmentVariableW(L"WINEDLLOVERRIDES", L"psapi=n,b;mscoree,mshtml=");
    session.Start();
    SetEnvironmentVariableW(L"WINEDLLOVERRIDES", hadOverrides ? before : nullptr);
    ASSERT_NE(session.WaitForMainWindow(), nullptr);
    HWND list = ChildAt(ChildAt(session.Main(), L"Button", 8, 248), L"SysListView32", 8, 32);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1) << "the list was not loaded";
    HelperWindows helper(session.Folder());
    FocusWindow focus;
    ASSERT_TRUE(PressUntil(focus, VK_ESCAPE, [&] { return !helper.Visible("captioned"); }));
    PumpFor(milliseconds(600));
    ASSERT_TRUE(PressUntil(focus, VK_ESCAPE, [&] { return helper.Visible("captioned"); }));
    EXPECT_EQ(session.Process().WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));

    HANDLE process =
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, session.Process().Id());
    ASSERT_NE(process, nullptr);
    HMODULE modules[512];
    DWORD needed = 0;
    ASSERT_TRUE(K32EnumProcessModules(process, modules, sizeof modules, &needed));
    const std::wstring planted = session.Folder() + L"psapi.dll";
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 512; ++i) {
        wchar_t path[MAX_PATH] = {};
        K32GetModuleFileNameExW(process, modules[i], path, MAX_PATH);
        EXPECT_NE(_wcsicmp(path, planted.c_str()), 0) << "the planted DLL was loaded";
    }
    CloseHandle(process);
}

TEST_F(Faults, AStormOfTriggersLeavesNothingHiddenAfterTheLastRestore) {
    // About 100 presses in one second, many of them while a hide is running.
    focus_.BringToFront();
    for (int i = 0; i < 100; ++i) {
        SendKey(VK_ESCAPE, true);
        Sleep(5);
        SendKey(VK_ESCAPE, false);
        Sleep(5);
    }
    PumpFor(milliseconds(2500));  // every hide's follow-up passes have ended
    EXPECT_TRUE(Alive());
    if (Hidden()) {
        EXPECT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }));
    }
    EXPECT_TRUE(Shown()) << "a window was left hidden";
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(session_.Main()) != FALSE; }));
    // Every handle a hide listed went to the journal, hide after hide.
    const std::string journal = ReadFileBytes(session_.Folder() + L"HWND.dat");
    ASSERT_GE(journal.size(), 8u);
    std::uint32_t count = 0;
    std::memcpy(&count, journal.data() + 4, 4);
    EXPECT_EQ(journal.size(), 8u + 4u * count);
}

TEST_F(Faults, SettingsReplacedByRandomBytesWhileRunning) {
    const std::wstring settings = session_.Folder() + L"settings.dat";
    std::string random;
    unsigned seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        random += static_cast<char>(seed >> 24);
    }
    ASSERT_TRUE(WriteFileBytes(settings, random));
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Hidden(); }));
    PumpFor(milliseconds(600));
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }));
    PostMessageW(session_.Main(), WM_SYSCOMMAND, SC_MINIMIZE, 0);  // saves
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(settings).substr(0, 4) == "DVXX"; }))
        << "the save did not replace the random bytes";
    EXPECT_TRUE(Alive());
}

// The folder is a read-only view of another one (scripts/test.sh mounts it;
// root would write anywhere else): files put in through the source appear in
// the view, and nothing can be written through the view.
TEST(ReadOnlyFolder, TheProgramWorksAndTellsOnceThatItCannotSave) {
    const char* sourceVariable = std::getenv("DROVALY_READONLY_SOURCE");
    const char* viewVariable = std::getenv("DROVALY_READONLY_VIEW");
    if (sourceVariable == nullptr || viewVariable == nullptr) {
        GTEST_SKIP() << "no read-only folder here: scripts/test.sh sets one up where it may mount";
    }
    auto folderOf = [](const char* path) {
        std::wstring folder(path, path + std::strlen(path));
        if (folder.empty() || folder.back() != L'\\') folder += L'\\';
        return folder;
    };
    const std::wstring source = folderOf(sourceVariable);
    const std::wstring view = folderOf(viewVariable);
    struct Emptied {
        std::wstring folder;
        ~Emptied() {
            DeleteFileW((folder + L"Drovaly.exe").c_str());
            DeleteFileW((folder + L"settings.dat").c_str());
        }
    } emptied{source};

    const std::string settings = SettingsExcluding({"C:\\nowhere\\none.exe"});
    ASSERT_TRUE(CopyFileW((OwnFolder() + L"Drovaly.exe").c_str(), (source + L"Drovaly.exe").c_str(),
                          FALSE));
    ASSERT_TRUE(WriteFileBytes(source + L"settings.dat", settings));
    ASSERT_EQ(ReadFileBytes(view + L"settings.dat"), settings)
        << "the view does not show the source";
    HANDLE probe =
        CreateFileW((view + L"probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
    ASSERT_EQ(probe, INVALID_HANDLE_VALUE) << "the view can be written to";

    ChildProcess drovaly(view + L"Drovaly.exe", L"", view);
    HWND main = WaitForMainWindowOf(drovaly.Id(), true);
    ASSERT_NE(main, nullptr);
    HWND list = ChildAt(ChildAt(main, L"Button", 8, 248), L"SysListView32", 8, 32);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1) << "the settings were not read";

    // Hides and restores work; the journal cannot be written and is not.
    TempFolder helperFolder;
    HelperWindows helper(helperFolder.Path());
    ASSERT_EQ(helper.size(), 6u);
    FocusWindow focus;
    ASSERT_TRUE(PressUntil(focus, VK_ESCAPE, [&] { return !helper.Visible("captioned"); }));
    PumpFor(milliseconds(600));
    ASSERT_TRUE(PressUntil(focus, VK_ESCAPE, [&] { return helper.Visible("captioned"); }));

    // A changed setting, then a save that cannot write: the window goes to the
    // tray, the program goes on, settings.dat keeps its last good bytes, and
    // the user is told in a box of the program's own.
    HWND edit1 = ChildAt(ChildAt(main, L"Button", 8, 24), L"Edit", 176, 20);
    HWND clear = ChildAt(ChildAt(main, L"Button", 8, 24), L"Button", 432, 20);
    ASSERT_TRUE(ClickUntil(clear, [&] { return TextOf(edit1) == L"なし"; }));
    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
    HWND box = WaitForBox(drovaly.Id(), L"Drovaly");
    ASSERT_NE(box, nullptr) << "the save failed and the user was not told";
    EXPECT_EQ(BoxMessage(box), ScreenText(texts::kSaveFailed));
    EXPECT_EQ(ReadFileBytes(view + L"settings.dat"), settings);

    ASSERT_TRUE(CloseBox(box));

    // Once a run: the next save fails the same way and says nothing.
    PostMessageW(main, kWmUserTrayIcon, 0, WM_LBUTTONDOWN);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
    EXPECT_EQ(WaitForBox(drovaly.Id(), L"Drovaly", milliseconds(1500)), nullptr)
        << "told a second time";
    EXPECT_EQ(drovaly.WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));

    // The shutdown saves once more, fails the same way, and ends at once: a
    // box it waited for would keep it running.
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(drovaly.WaitForExit(10000), 0u);
    EXPECT_EQ(ReadFileBytes(view + L"settings.dat"), settings);
    const std::vector<std::wstring> files = FilesIn(source);
    EXPECT_EQ(std::set<std::wstring>(files.begin(), files.end()),
              (std::set<std::wstring>{L"Drovaly.exe", L"settings.dat"}));
    EXPECT_TRUE(helper.Visible("captioned"));
}

// settings.dat damaged at two starts in a row, the second a start at logon
// that shows no window: each start sets the file aside under a name of its
// own and says which, the first set-aside file still holds the user's
// settings, and the trigger works while the box is open.
TEST(DamagedSettings, EachStartSetsTheFileAsideUnderANameOfItsOwnAndSaysWhich) {
    DrovalySession session(L"", false);
    const std::wstring folder = session.Folder();
    const std::string users = SettingsExcluding({"C:\\nowhere\\one.exe", "C:\\nowhere\\two.exe"});
    const std::string damaged = users.substr(0, users.size() - 3);  // cut in the last path
    ASSERT_TRUE(WriteFileBytes(folder + L"settings.dat", damaged));
    TempFolder helperFolder;
    HelperWindows helper(helperFolder.Path());
    ASSERT_EQ(helper.size(), 6u);
    FocusWindow focus;

    struct Start {
        std::string damage;
        const wchar_t* arguments;
        const char* setAsideAs;
    } starts[] = {{damaged, L"", "settings.dat.bak"},
                  {"garbage", L"-autorun", "settings.dat.2.bak"}};
    for (const Start& start : starts) {
        SCOPED_TRACE(start.setAsideAs);
        ASSERT_TRUE(WriteFileBytes(folder + L"settings.dat", start.damage));
        session.Start(start.arguments);
        HWND box = WaitForBox(session.Process().Id(), L"Drovaly", milliseconds(15000));
        ASSERT_NE(box, nullptr) << "the damaged file was not told";
        EXPECT_EQ(BoxMessage(box), ScreenText(std::string(texts::kSettingsSetAsideHead) +
                                              start.setAsideAs + texts::kSettingsSetAsideTail));
        HWND main = session.WaitForMainWindowToExist();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(PressUntil(focus, VK_ESCAPE, [&] { return helper.QualifyingHidden(); }))
            << "the trigger did not work while the box was open";
        PumpFor(milliseconds(600));
        ASSERT_TRUE(PressUntil(focus, VK_ESCAPE, [&] { return helper.QualifyingShown(); }));
        ASSERT_TRUE(CloseBox(box));
        PostMessageW(main, WM_CLOSE, 0, 0);
        ASSERT_EQ(session.Process().WaitForExit(10000), 0u);
        EXPECT_EQ(ReadFileBytes(folder + L"settings.dat").substr(0, 4), "DVXX")
            << "the shutdown did not save";
    }
    EXPECT_EQ(ReadFileBytes(folder + L"settings.dat.bak"), damaged)
        << "the first set-aside file lost the user's settings";
    EXPECT_EQ(ReadFileBytes(folder + L"settings.dat.2.bak"), "garbage");
}

}  // namespace
}  // namespace drovaly::wintest
