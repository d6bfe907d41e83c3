// Living in the notification area, the settings across restarts, and the
// start at logon, as a user meets them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "WinTestSupport.h"

namespace drovaly::wintest {
namespace {

using std::chrono::milliseconds;

// The tests post this message to the main window as if it came from the notification icon, with
// wParam 1 and the mouse message as lParam; WM_LBUTTONDOWN brings the window back.
constexpr UINT kTrayCallback = WM_USER;

// True for any path that has attributes, a folder included.
bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Finds the options group box, at left 8 and top 488.
HWND OptionsBox(HWND main) { return ChildAt(main, L"Button", 8, 488); }

// Ticking the resident box writes the Run value; this removes it afterwards. A key that cannot be
// opened or a value already gone is ignored.
void DeleteRunValue() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, L"Drovaly");
        RegCloseKey(key);
    }
}

TEST(Tray, CloseWithResidentTickedHidesToTheTrayAndTheMenuEndsTheProgram) {
    DrovalySession session;
    HWND main = session.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    // The owner window stands for the taskbar entry, so a close to the tray must hide it as well
    // as the main window.
    HWND application = GetWindow(main, GW_OWNER);
    HWND resident = ChildAt(OptionsBox(main), L"Button", 32, 24);  // 常駐する
    ASSERT_TRUE(ClickUntil(resident, [&] { return Checked(resident); }));
    const std::wstring settings = session.Folder() + L"settings.dat";
    // The settings file must not exist yet, so its appearance after the close shows that the close
    // wrote it.
    ASSERT_FALSE(FileExists(settings));

    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main) && !IsWindowVisible(application); }))
        << "the close did not hide the window and its taskbar entry";
    EXPECT_TRUE(WaitUntil([&] { return FileExists(settings); })) << "settings.dat was not written";
    PumpFor(milliseconds(300));
    // WaitForExit(0) returning STILL_ACTIVE means the process is still running after the close.
    EXPECT_EQ(session.Process().WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));

    // The icon's left button brings it back, in front.
    PostMessageW(main, kTrayCallback, 1, WM_LBUTTONDOWN);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(main) && IsWindowVisible(application); }));
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }));
    EXPECT_FALSE(IsIconic(main));

    // Its right button opens the menu; "終了" ends the program although the
    // box is ticked.
    bool menuShown = false;
    // ExitThroughTrayMenu sets menuShown when the menu appeared and returns the process's exit
    // code; 0 is the normal end.
    const DWORD exitCode = ExitThroughTrayMenu(main, session.Process(), menuShown);
    ASSERT_TRUE(menuShown) << "no tray menu";
    EXPECT_EQ(exitCode, 0u) << "終了 did not end the program";
    const std::string bytes = ReadFileBytes(settings);
    EXPECT_NE(bytes.find(std::string("\xFF\xFF\xFF\xFF", 4)), std::string::npos)
        << "the tick was not saved";
    // Runs last because ticking the box wrote the Run value.
    DeleteRunValue();
}

// Without the resident tick, a minimise still hides the window, writes settings.dat and keeps the
// process alive; the icon's left button brings the window back, not minimised.
TEST(Tray, MinimiseHidesToTheTrayEvenWhenNotResident) {
    DrovalySession session;
    HWND main = session.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(main); }));
    EXPECT_TRUE(WaitUntil([&] { return FileExists(session.Folder() + L"settings.dat"); }));
    PumpFor(milliseconds(300));
    EXPECT_EQ(session.Process().WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
    PostMessageW(main, kTrayCallback, 1, WM_LBUTTONDOWN);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) && !IsIconic(main); }));
}

TEST(Settings2, CloseEndsTheProgramAndTheSettingsSurviveARestart) {
    DrovalySession session;
    HWND main = session.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    // The first group box holds the key fields; F4 is captured into the first one.
    HWND keys = ChildAt(main, L"Button", 8, 24);
    HWND edit1 = ChildAt(keys, L"Edit", 176, 20);
    ASSERT_TRUE(ClickUntil(edit1, [&] { return FocusOf(edit1) == edit1; }));
    ASSERT_TRUE(TapUntil(VK_F4, [&] { return TextOf(edit1) == L"F4"; }));

    PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Without the resident tick, a close ends the process with exit code 0 within ten seconds.
    ASSERT_EQ(session.Process().WaitForExit(10000), 0u)
        << "a close without 常駐する did not end it";

    // Start runs the program again in the same folder, so it reads the settings.dat that the close
    // left.
    session.Start();
    main = session.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    keys = ChildAt(main, L"Button", 8, 24);
    EXPECT_EQ(TextOf(ChildAt(keys, L"Edit", 176, 20)), L"F4");

    // The restored key must also trigger, not only show in the field.
    HelperWindows helper(session.Folder());
    FocusWindow focus;
    EXPECT_TRUE(PressUntil(focus, VK_F4, [&] { return !helper.Visible("captioned"); }))
        << "the restored key does not trigger";
}

// Only -autorun as a whole argument starts hidden, whether quoted or after another argument; a
// different case or a longer word starts normally.
TEST(Autorun, StartsHiddenAndBeginsANewJournal) {
    struct Row {
        const wchar_t* arguments;
        bool hidden;
    } rows[] = {{L"-autorun", true},
                {L"\"-autorun\"", true},
                {L"x -autorun", true},
                {L"-Autorun", false},
                {L"-autorun2", false}};
    for (const Row& row : rows) {
        // The trace names the row. The wide text is narrowed one character at a time, which is
        // enough for these ASCII arguments.
        SCOPED_TRACE(testing::Message()
                     << std::string(row.arguments, row.arguments + wcslen(row.arguments)));
        // The session is made without starting, so the journal can be written before the program
        // runs.
        DrovalySession session(L"", false);
        const std::wstring journal = session.Folder() + L"HWND.dat";
        ASSERT_TRUE(WriteFileBytes(journal, std::string("HWND\0\0\0\0", 8)));
        session.Start(row.arguments);
        // Uses WaitForMainWindowToExist because the window may stay hidden.
        HWND main = session.WaitForMainWindowToExist();
        ASSERT_NE(main, nullptr);
        PumpFor(milliseconds(500));
        EXPECT_EQ(IsWindowVisible(main) != FALSE, !row.hidden);
        // A hidden start removes the old journal file within the 500 ms; a normal start leaves it
        // in place.
        EXPECT_EQ(FileExists(journal), !row.hidden);
        if (row.hidden) {
            // Each hidden start is also checked to come back through the icon.
            PostMessageW(main, kTrayCallback, 1, WM_LBUTTONDOWN);
            EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }))
                << "the icon does not bring the window";
        }
    }
}

// Each file is written before the start; the program must still come up with the first key at its
// default, Esc.
TEST(Autorun, ADamagedSettingsFileStillStarts) {
    const std::string contents[] = {
        std::string("\x8F\x01\xFE\x22garbage that is no settings file", 36),
        std::string("DVXX\x64\0\0\0\0\0\0\0\0\0\0\0\x71\0\0\0\xFF\xFF\xFF\x7F", 24),
    };
    for (const std::string& bytes : contents) {
        DrovalySession session(L"", false);
        ASSERT_TRUE(WriteFileBytes(session.Folder() + L"settings.dat", bytes));
        session.Start();
        HWND main = session.WaitForMainWindow();
        ASSERT_NE(main, nullptr) << "a damaged settings.dat stopped the start";
        HWND keys = ChildAt(main, L"Button", 8, 24);
        EXPECT_EQ(TextOf(ChildAt(keys, L"Edit", 176, 20)), L"Esc");
    }
}

}  // namespace
}  // namespace drovaly::wintest
