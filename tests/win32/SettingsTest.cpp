// The trigger settings, the excluded programs and the start-at-logon tick,
// set in the main window with real clicks and key presses.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <string>

#include "WinTestSupport.h"

namespace drovaly::wintest {
namespace {

using std::chrono::milliseconds;

// The wait after a hide before the press that should restore the windows.
constexpr milliseconds kHideSettles{600};
// Long enough for a trigger that should not fire to have fired.
constexpr milliseconds kNothingHappens{900};

// Each test starts its own Drovaly session, finds its main window, starts the helper's six windows
// and locates the three group boxes; In then finds controls inside a box. Members are destroyed in
// reverse order, so the helper windows go before the session.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        main_ = session_.WaitForMainWindow();
        ASSERT_NE(main_, nullptr);
        helper_ = std::make_unique<HelperWindows>(session_.Folder());
        ASSERT_EQ(helper_->size(), 6u);
        for (const auto& [name, top] : {std::pair<const char*, int>{"GroupBox1", 24},
                                        {"GroupBox2", 248},
                                        {"GroupBox3", 488}}) {
            // The group boxes are Button children at left 8; their tops, 24, 248 and 488, tell
            // them apart.
            groups_[name] = ChildAt(main_, L"Button", 8, top);
            ASSERT_NE(groups_[name], nullptr) << name;
        }
    }
    // Uses EXPECT rather than ASSERT, so a missing control is recorded and null is handed back to
    // the caller; an unknown group name throws from at.
    HWND In(const char* group, const wchar_t* className, int left, int top) {
        HWND found = ChildAt(groups_.at(group), className, left, top);
        EXPECT_NE(found, nullptr) << group << " " << left << "," << top;
        return found;
    }
    // The focus window comes to the front first, so the tap is made with the test's own window in
    // front rather than the main window or one of its fields.
    void Press(WORD key) {
        focus_.BringToFront();
        TapKey(key);
    }
    // Hidden and Shown both need both windows, so a state where only one window changed satisfies
    // neither.
    bool Hidden() { return !helper_->Visible("captioned") && !helper_->Visible("popup_titled"); }
    bool Shown() { return helper_->Visible("captioned") && helper_->Visible("popup_titled"); }

    DrovalySession session_;
    HWND main_ = nullptr;
    FocusWindow focus_;
    std::unique_ptr<HelperWindows> helper_;
    std::map<std::string, HWND> groups_;
};

TEST_F(Settings, ACapturedKeyReplacesEscAndClearTurnsItOff) {
    HWND edit1 = In("GroupBox1", L"Edit", 176, 20);
    // The key field takes a key only while it has focus, so it is clicked until it does.
    ASSERT_TRUE(ClickUntil(edit1, [&] { return FocusOf(edit1) == edit1; }));
    ASSERT_TRUE(TapUntil(VK_F2, [&] { return TextOf(edit1) == L"F2"; }))
        << "shows " << TextOf(edit1).size();
    TapKey(VK_F3);  // the field gave the focus away: not captured
    PumpFor(milliseconds(200));
    EXPECT_EQ(TextOf(edit1), L"F2");

    // Esc is no longer the trigger, so after kNothingHappens the windows must still be shown.
    Press(VK_ESCAPE);
    PumpFor(kNothingHappens);
    EXPECT_TRUE(Shown()) << "Esc still triggers";
    ASSERT_TRUE(PressUntil(focus_, VK_F2, [&] { return Hidden(); })) << "F2 does not trigger";
    PumpFor(kHideSettles);
    ASSERT_TRUE(PressUntil(focus_, VK_F2, [&] { return Shown(); }));

    // The button at left 432 in the same row clears the key. The field then shows なし, the text for
    // no key, and neither F2 nor Esc may hide anything.
    ASSERT_TRUE(
        ClickUntil(In("GroupBox1", L"Button", 432, 20), [&] { return TextOf(edit1) == L"なし"; }));
    Press(VK_F2);
    Press(VK_ESCAPE);
    PumpFor(kNothingHappens);
    EXPECT_TRUE(Shown()) << "a cleared key still triggers";
}

TEST_F(Settings, ATwoKeyCombinationFiresWhenBothAreHeld) {
    // Both fields of one combination sit in the row at top 76, at left 176 and 288.
    HWND edit3 = In("GroupBox1", L"Edit", 176, 76);
    HWND edit4 = In("GroupBox1", L"Edit", 288, 76);
    ASSERT_TRUE(ClickUntil(edit3, [&] { return FocusOf(edit3) == edit3; }));
    // Any text other than なし shows the key was taken; its exact name is not checked.
    ASSERT_TRUE(TapUntil(VK_CONTROL, [&] { return TextOf(edit3) != L"なし"; }));
    ASSERT_TRUE(ClickUntil(edit4, [&] { return FocusOf(edit4) == edit4; }));
    ASSERT_TRUE(TapUntil('Q', [&] { return TextOf(edit4) != L"なし"; }));

    // The second key alone must not fire the combination.
    Press('Q');
    PumpFor(kNothingHappens);
    EXPECT_TRUE(Shown()) << "Q alone fired the combination";

    // PressWithUntil holds Ctrl while Q is pressed.
    EXPECT_TRUE(PressWithUntil(focus_, VK_CONTROL, 'Q', [&] { return Hidden(); }))
        << "Ctrl+Q did not fire";
}

TEST_F(Settings, DoubleClickFiresOnADoubleClickOnly) {
    HWND combo = In("GroupBox1", L"ComboBox", 176, 136);
    // The click may open the drop-down list. The Esc that closes it is also still the trigger, so
    // it may hide the helper windows.
    ClickAt(combo);
    TapKey(VK_ESCAPE);  // closes the list if the click opened it
    PumpFor(kNothingHappens);
    // If the Esc did hide them, they are shown again and the combo is clicked anew, so the
    // selection starts with the windows shown.
    if (Hidden()) {  // that Esc was a trigger too
        PumpFor(kHideSettles);
        ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }));
        ClickAt(combo);
    }
    // Three Down presses move to the entry that the next line expects.
    for (int i = 0; i < 3; ++i) TapKey(VK_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(combo) == L"左 ダブルクリック"; }))
        << "the mouse action was not chosen";

    focus_.BringToFront();
    // Half a second lets the focus window take the front before the clicks.
    PumpFor(milliseconds(500));
    // After a single click, kNothingHappens must pass with the windows still shown; the next two
    // clicks, back to back, make the double click.
    ClickAt(focus_.Handle());
    PumpFor(kNothingHappens);
    EXPECT_TRUE(Shown()) << "a single click fired";
    ClickAt(focus_.Handle());
    ClickAt(focus_.Handle());
    EXPECT_TRUE(WaitUntil([&] { return Hidden(); })) << "a double click did not fire";
}

TEST_F(Settings, AProgramAddedThroughTheDialogIsNotHidden) {
    // A second program with its own windows, from another executable.
    const std::wstring other = session_.Folder() + L"other_helper.exe";
    // A copy under another name gives a second program whose windows come from a different
    // executable path than the fixture's helper; it writes its six window handles to list.
    ASSERT_TRUE(CopyFileW(HelperExe().c_str(), other.c_str(), FALSE));
    const std::wstring list = session_.Folder() + L"other-windows.txt";
    ChildProcess otherProcess(other, L"\"" + list + L"\"", session_.Folder());
    auto otherWindows = ReadHelperWindows(list);
    ASSERT_EQ(otherWindows.size(), 6u);

    HWND dialog = nullptr;
    // Walks all top-level windows front to back for a visible standard dialog (#32770) of
    // Drovaly's process. The last one found, the lowest in z-order, is kept.
    auto dialogShown = [&] {
        dialog = nullptr;
        for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == session_.Process().Id() && ClassOf(w) == L"#32770" && IsWindowVisible(w)) {
                dialog = w;
            }
        }
        return dialog != nullptr;
    };
    // The dialog's first opening loads the shell's components, which takes
    // seconds for the 32-bit build under emulation in a fresh prefix: each
    // click is given that long before it is made again (a click that reaches
    // the main window while the dialog is up does nothing).
    ASSERT_TRUE(RepeatUntil([&] { ClickAt(In("GroupBox2", L"Button", 208, 184)); }, dialogShown,
                            milliseconds(15000)))
        << "no open-file dialog";
    // A short pause lets the dialog build its fields.
    PumpFor(milliseconds(300));
    HWND name = nullptr;
    // The loop runs once and only takes FindChild's result.
    for (HWND edit : {FindChild(dialog, L"Edit", L"")}) name = edit;
    ASSERT_NE(name, nullptr) << "no file name field";
    const std::wstring helperExe = HelperExe();
    // The path is put into the field directly, and Enter is sent with the dialog and the field in
    // front, instead of typing the path.
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(helperExe.c_str()));
    SetForegroundWindow(dialog);
    SetFocus(name);
    PumpFor(milliseconds(100));
    TapKey(VK_RETURN);
    // The dialog counts as done once it is closed or hidden.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));

    // The list of excluded programs fills the box from left 8, top 32; one row means the helper's
    // executable was added.
    HWND listView = In("GroupBox2", L"SysListView32", 8, 32);
    ASSERT_TRUE(WaitUntil([&] { return SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0) == 1; }))
        << "no row added";

    // Esc must hide the other program's window while the excluded helper's windows stay shown.
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] {
        return !IsWindowVisible(otherWindows.at("captioned"));
    })) << "the other program's windows were not hidden";
    EXPECT_TRUE(Shown()) << "the excluded program's windows were hidden";
    // After the restore, the row is removed, and then the helper must be hidden like any other
    // program.
    PumpFor(kHideSettles);
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE,
                           [&] { return IsWindowVisible(otherWindows.at("captioned")) != FALSE; }));
    PumpFor(kHideSettles);

    // Select the row and press Delete.
    HWND header = GetWindow(listView, GW_CHILD);
    RECT headerRect;
    GetWindowRect(header, &headerRect);
    RECT listRect;
    GetWindowRect(listView, &listRect);
    // These are screen coordinates: 40 pixels in from the list's left edge and 8 below its header,
    // on the first row.
    SetCursorPos(listRect.left + 40, headerRect.bottom + 8);
    INPUT click[2] = {};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // A left press and release at the cursor select the row before Delete is pressed.
    SendInput(2, click, sizeof(INPUT));
    PumpFor(milliseconds(200));
    TapKey(VK_DELETE);
    ASSERT_TRUE(WaitUntil([&] { return SendMessageW(listView, LVM_GETITEMCOUNT, 0, 0) == 0; }))
        << "Delete did not remove the row";

    // With the row gone the helper is no longer excluded, so Esc hides it.
    EXPECT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Hidden(); }))
        << "the program is still excluded";
}

// Returns the Run value named Drovaly under the current user, or (none) when it cannot be read:
// missing, not REG_SZ, or larger than the 2048-byte buffer, since size counts bytes.
std::wstring RunValue() {
    wchar_t data[1024] = {};
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                     L"Drovaly", RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
        return L"(none)";
    }
    return data;
}

// Ticking the resident box at 32,24 of the third group must write the quoted path of the copy in
// the session folder followed by -autorun; unticking must remove the value.
TEST_F(Settings, TickingResidentWritesTheRunValueAndUntickingRemovesIt) {
    HWND resident = In("GroupBox3", L"Button", 32, 24);
    ASSERT_TRUE(ClickUntil(resident, [&] { return Checked(resident); }));
    const std::wstring expected = L"\"" + session_.Folder() + L"Drovaly.exe\" -autorun";
    EXPECT_TRUE(WaitUntil([&] { return RunValue() == expected; }))
        << "the Run value is not the quoted path with -autorun";
    ASSERT_TRUE(ClickUntil(resident, [&] { return !Checked(resident); }));
    EXPECT_TRUE(WaitUntil([&] { return RunValue() == L"(none)"; })) << "unticking left the value";
}

}  // namespace
}  // namespace drovaly::wintest
