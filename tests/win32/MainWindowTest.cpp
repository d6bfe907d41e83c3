// The main window, the single-instance guard, the password dialog and the
// journal, as a user meets them.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "MainWindowLayout.h"
#include "WinTestSupport.h"

namespace drovaly::wintest {
namespace {

using std::chrono::milliseconds;

// Pumped after each observed hide or restore before the next trigger, so that a press does not
// land while the previous change is still settling.
constexpr milliseconds kHideSettles{600};

// The first copy keeps running while a second copy is started twice: once with no arguments and
// once with -autorun. Each time, the second copy must show the refusal box and end with code 0,
// and the first copy's main window must stay visible.
TEST(MainWindow, ASecondStartIsRefusedWithItsBoxAndTheFirstGoesOn) {
    DrovalySession first;
    ASSERT_NE(first.WaitForMainWindow(), nullptr);
    for (const wchar_t* arguments : {L"", L"-autorun"}) {
        // The wide argument is narrowed character by character for the trace, which reads
        // correctly only for ASCII arguments such as these two.
        SCOPED_TRACE(testing::Message()
                     << "arguments \"" << std::string(arguments, arguments + wcslen(arguments))
                     << "\"");
        auto second = first.StartAnother(arguments);
        ASSERT_TRUE(second->Started());
        HWND box = nullptr;
        // The box handle is assigned inside the predicate, so it is available after the wait
        // succeeds.
        ASSERT_TRUE(WaitUntil([&] {
            box = FindVisibleWindow(second->Id(), L"#32770", L"二重起動エラー");
            return box != nullptr;
        })) << "no refusal box";
        bool textFound = false;
        int buttons = 0;
        // The refusal box must carry the message text and exactly one visible button; any other
        // visible Button child would raise the count above 1.
        for (HWND child : Children(box)) {
            if (TextOf(child) == L"既にDrovalyは起動しています") textFound = true;
            if (ClassOf(child) == L"Button" && IsWindowVisible(child)) ++buttons;
        }
        EXPECT_TRUE(textFound);
        EXPECT_EQ(buttons, 1) << "the box has one OK button";
        EXPECT_EQ(FindProcessWindow(second->Id(), L"TForm1"), nullptr)
            << "the refused copy made its main window";

        // The box is brought to the foreground and given 50 ms before Enter is tapped, so that
        // Enter reaches the box's single OK button.
        SetForegroundWindow(box);
        PumpFor(milliseconds(50));
        TapKey(VK_RETURN);
        EXPECT_EQ(second->WaitForExit(10000), 0u) << "the refused copy did not end with code 0";
        EXPECT_TRUE(IsWindowVisible(first.Main())) << "the running copy was disturbed";
    }
}

// Two copies started 10 ms apart, both well inside each other's start-up:
// exactly one runs, the other shows the refusal and ends with code 0.
TEST(MainWindow, TwoCopiesStartedTogetherRunAsOne) {
    // Start is called explicitly here so that only about 10 ms separate the two launches.
    DrovalySession session(L"", false);
    session.Start();
    Sleep(10);
    std::unique_ptr<ChildProcess> second = session.StartAnother();
    ASSERT_TRUE(second->Started());
    // Index 0 is the session's own process and index 1 is the second copy; the loop below checks
    // them in that order.
    ChildProcess* copies[2] = {&session.Process(), second.get()};

    HWND box = nullptr;
    ChildProcess* refused = nullptr;
    // Both copies are polled for up to 15 s. Whichever first shows a visible refusal box is taken
    // as the refused copy, and its box is kept for closing.
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (ChildProcess* copy : copies) {
                box = FindVisibleWindow(copy->Id(), L"#32770", L"二重起動エラー");
                if (box != nullptr) {
                    refused = copy;
                    return true;
                }
            }
            return false;
        },
        milliseconds(15000)))
        << "neither copy was refused";
    // Whichever copy was not refused must be the one that runs.
    ChildProcess* runner = refused == copies[0] ? copies[1] : copies[0];
    ASSERT_NE(WaitForMainWindowOf(runner->Id(), true), nullptr) << "the other copy did not run";
    EXPECT_EQ(FindProcessWindow(refused->Id(), L"TForm1"), nullptr) << "both copies run";
    EXPECT_EQ(FindVisibleWindow(runner->Id(), L"#32770", L"二重起動エラー"), nullptr);
    ASSERT_TRUE(CloseBox(box));
    EXPECT_EQ(refused->WaitForExit(10000), 0u) << "the refused copy did not end with code 0";
    // A wait of 0 ms that yields STILL_ACTIVE means the running copy had not ended when the
    // refused one closed.
    EXPECT_EQ(runner->WaitForExit(0), static_cast<DWORD>(STILL_ACTIVE));
    // If the second copy is the one that runs, it is closed through its main window, and it too
    // must end with code 0.
    if (runner == second.get()) {
        // The session closes only its own process.
        PostMessageW(WaitForMainWindowOf(runner->Id(), false), WM_CLOSE, 0, 0);
        EXPECT_EQ(runner->WaitForExit(10000), 0u);
    }
}

TEST(MainWindow, FrameAndControlsAreWhereTheyBelong) {
    DrovalySession session;
    HWND main = session.WaitForMainWindow();
    ASSERT_NE(main, nullptr);

    // After the caption, the checks cover the client size, the frame style, the owner window's
    // title, the executable's icon and the horizontal centring.
    EXPECT_EQ(TextOf(main), L"Drovaly ver1.01");
    RECT client;
    GetClientRect(main, &client);
    // GetClientRect always reports left and top as 0, so right and bottom are the client width and
    // height.
    EXPECT_EQ(client.right, 623);
    EXPECT_EQ(client.bottom, 579);
    LONG style = GetWindowLongW(main, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "the user must not be able to resize the window";
    // The main form's owner is the window that carries the taskbar title checked below.
    HWND application = GetWindow(main, GW_OWNER);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(TextOf(application), L"Drovaly") << "the taskbar entry's title";
    EXPECT_TRUE(IsWindowVisible(application));
    // The program's icon: one 32 x 32 image with 32 bits per pixel. (Wine
    // answers no query for another process's window icon, so the executable
    // is asked.)
    HICON icon = nullptr;
    const std::wstring exe = session.Folder() + L"Drovaly.exe";
    // With index -1 and no output arrays, ExtractIconExW returns how many icons the file holds,
    // and it must be exactly one. The next call extracts that icon at index 0.
    EXPECT_EQ(ExtractIconExW(exe.c_str(), -1, nullptr, nullptr, 0), 1u);
    ASSERT_EQ(ExtractIconExW(exe.c_str(), 0, &icon, nullptr, 1), 1u);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap = {};
    // The colour bitmap gives the icon's size and bit depth.
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 32);
    EXPECT_EQ(bitmap.bmHeight, 32);
    EXPECT_EQ(bitmap.bmBitsPixel, 32);
    // GetIconInfo hands back bitmaps that the caller must delete, and an extracted icon must be
    // destroyed, so all three are released here.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    RECT frame;
    GetWindowRect(main, &frame);
    const int screenCentre = GetSystemMetrics(SM_CXSCREEN) / 2;
    // Integer halving allows a difference of 1. For example, on a 1024-pixel screen a frame from
    // 200 to 825 has midpoint 512, which matches the screen centre of 512.
    EXPECT_LE(std::abs((frame.left + frame.right) / 2 - screenCentre), 1) << "not centred";

    const std::vector<Expected>& table = MainWindowLayout();
    // The group boxes are found first by their places on the form.
    std::map<std::string, HWND> parents = {{"", main}};
    // These tops are the top values of the table's three group-box rows. Among the Button children
    // of the form, the last one found at each top is kept as that group.
    const std::pair<const char*, int> groups[] = {
        {"GroupBox1", 24}, {"GroupBox2", 248}, {"GroupBox3", 488}};
    for (auto& [name, top] : groups) {
        for (HWND child : Children(main)) {
            if (ClassOf(child) == L"Button" && PlaceIn(child, main).top == top)
                parents[name] = child;
        }
        ASSERT_TRUE(parents.count(name)) << name << " not found";
    }
    // For each table row, the last child of the row's parent that has the same class, left and top
    // is taken. Its size must match exactly, or be at least the listed size when the row grows to
    // its text. For example, the "+" label at (274, 80) passes at 7 × 12 but fails at 5 × 12.
    for (const Expected& e : table) {
        SCOPED_TRACE(testing::Message() << e.parent << " " << e.left << "," << e.top);
        HWND parent = parents.at(e.parent);
        HWND found = nullptr;
        for (HWND child : Children(parent)) {
            RECT r = PlaceIn(child, parent);
            if (ClassOf(child) == e.className && r.left == e.left && r.top == e.top) found = child;
        }
        ASSERT_NE(found, nullptr) << "no control of its kind at its place";
        RECT r = PlaceIn(found, parent);
        if (e.growsToItsText) {
            EXPECT_GE(r.right - r.left, e.width);
            EXPECT_GE(r.bottom - r.top, e.height);
        } else {
            EXPECT_EQ(r.right - r.left, e.width);
            EXPECT_EQ(r.bottom - r.top, e.height);
        }
        // The list view's window text is not compared.
        if (std::wstring(e.className) != L"SysListView32") {
            EXPECT_EQ(TextOf(found), e.text);
        }
        // IsWindowVisible returns any nonzero BOOL for true, so it is turned into a bool before
        // being compared with the table's flag.
        EXPECT_EQ(IsWindowVisible(found) != FALSE, e.visible);
    }
    // The password box shows stars.
    for (HWND child : Children(parents.at("GroupBox3"))) {
        if (ClassOf(child) == L"Edit") {
            EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & ES_PASSWORD);
            EXPECT_EQ(SendMessageW(child, EM_GETPASSWORDCHAR, 0, 0), '*');
        }
    }
}

// SetUp waits for the main window, opens the helper's six windows from the session folder, and
// then brings the focus window to the front before each test starts.
class WithHelper : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(session_.WaitForMainWindow(), nullptr);
        helper_ = std::make_unique<HelperWindows>(session_.Folder());
        ASSERT_EQ(helper_->size(), 6u);
        focus_.BringToFront();
    }
    HWND Find(HWND parent, const wchar_t* className, const std::wstring& text) {
        return FindChild(parent, className, text);
    }
    // Returns the first Edit inside the Options group, which the layout table lists as its only
    // Edit, or null if there is none.
    HWND PasswordBox() {
        HWND options = Find(session_.Main(), L"Button", L"オプション");
        for (HWND child : Children(options)) {
            if (ClassOf(child) == L"Edit") return child;
        }
        return nullptr;
    }
    // Each tap first brings the focus window to the front, so every press starts from the same
    // foreground window.
    void Press(WORD key) {
        focus_.BringToFront();
        TapKey(key);
    }
    bool HelperHidden() { return helper_->QualifyingHidden(); }
    bool HelperShown() { return helper_->QualifyingShown(); }
    // Builds a failure message. It lists the visibility of the three qualifying helper windows and
    // every visible top-level Drovaly window in Z-order. It also reports whether the main window
    // answers WM_NULL within 1000 ms, whether it is shown, and which process owns the foreground
    // window.
    std::string State() {
        std::string out;
        for (const char* name : {"captioned", "popup_titled", "minimised"}) {
            out += std::string(name) + (helper_->Visible(name) ? " shown, " : " hidden, ");
        }
        HWND foreground = GetForegroundWindow();
        DWORD owner = 0;
        GetWindowThreadProcessId(foreground, &owner);
        DWORD_PTR ignored = 0;
        bool responsive = SendMessageTimeoutW(session_.Main(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG,
                                              1000, &ignored) != 0;
        for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
            // This loop-local owner leaves the foreground's process id intact for the final text.
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == session_.Process().Id() && IsWindowVisible(w)) {
                std::wstring c = ClassOf(w);
                out += "[Drovaly window " + std::string(c.begin(), c.end()) + "] ";
            }
        }
        out += responsive ? "responsive, " : "NOT RESPONDING, ";
        return out + "Drovaly " + (IsWindowVisible(session_.Main()) ? "shown" : "hidden") +
               ", foreground of process " + std::to_string(owner) + " (this " +
               std::to_string(GetCurrentProcessId()) + ", Drovaly " +
               std::to_string(session_.Process().Id()) + ")";
    }
    HWND Dialog() {
        return FindVisibleWindow(session_.Process().Id(), L"TPasswordDlg", L"パスワード");
    }
    // Esc while the windows are hidden asks for the password. The dialog takes
    // the foreground, so the key is tapped rather than held; a tap that Wine
    // loses is made again.
    HWND PressForDialog() {
        // Esc is tapped repeatedly until a password dialog appears, for up to 4000 ms; on timeout
        // the result is null.
        HWND dialog = nullptr;
        RepeatUntil([&] { Press(VK_ESCAPE); }, [&] { return (dialog = Dialog()) != nullptr; },
                    milliseconds(4000));
        return dialog;
    }

    // Members are destroyed in reverse order, so helper_ goes first and session_ goes last.
    DrovalySession session_;
    FocusWindow focus_;
    std::unique_ptr<HelperWindows> helper_;
};

// The test ticks the option and types pw1 as the password, then hides with Esc. A wrong password
// must show an error box and leave the windows hidden. A second dialog must open with an empty
// field, and the right password must restore the windows.
TEST_F(WithHelper, PasswordFlow) {
    HWND ask = Find(session_.Main(), L"Button", L"復帰時にパスワードを求める");
    ASSERT_TRUE(ClickUntil(ask, [&] { return Checked(ask); }));
    HWND password = PasswordBox();
    ASSERT_NE(password, nullptr);
    ASSERT_TRUE(ClickUntil(password, [&] { return FocusOf(password) == password; }));
    TypeText("pw1");

    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return HelperHidden(); }));
    PumpFor(kHideSettles);

    HWND dialog = PressForDialog();
    ASSERT_NE(dialog, nullptr) << "no password dialog";
    // The dialog is given 200 ms before typing begins.
    PumpFor(milliseconds(200));
    TypeText("bad");
    TapKey(VK_RETURN);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        box = FindVisibleWindow(session_.Process().Id(), L"#32770", L"エラー");
        return box != nullptr;
    })) << "no error box for a wrong password";
    EXPECT_NE(FindChild(box, L"Static", L"パスワードが一致しません"), nullptr);
    EXPECT_TRUE(HelperHidden());
    SetForegroundWindow(box);
    PumpFor(milliseconds(50));
    TapKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
    PumpFor(milliseconds(300));
    EXPECT_TRUE(HelperHidden()) << "a wrong password showed the windows";

    dialog = PressForDialog();
    ASSERT_NE(dialog, nullptr) << "no dialog the second time";
    // A null result means there is no Edit whose text is empty, which the message below reports as
    // leftover text.
    HWND field = FindChild(dialog, L"Edit", L"");
    EXPECT_NE(field, nullptr) << "the dialog's field is not empty";
    PumpFor(milliseconds(200));
    TypeText("pw1");
    TapKey(VK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return HelperShown(); })) << "the right password did not restore";
}

// After two hide and restore cycles, HWND.dat must hold the four bytes "HWND", a native 32-bit
// count, and then exactly that many 32-bit handles; for example, a count of 6 means a 32-byte
// file.
TEST_F(WithHelper, JournalAfterTwoHides) {
    for (int hide = 0; hide < 2; ++hide) {
        ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return HelperHidden(); }))
            << "hide " << hide << ": " << State();
        PumpFor(kHideSettles);
        ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return HelperShown(); }))
            << "restore " << hide << ": " << State();
        PumpFor(kHideSettles);
    }
    std::string bytes = ReadFileBytes(session_.Folder() + L"HWND.dat");
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 4), "HWND");
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 4, 4);
    // The exact size check keeps the copy below within the bytes that were read.
    ASSERT_EQ(bytes.size(), 8u + 4u * count);
    std::vector<std::uint32_t> handles(count);
    std::memcpy(handles.data(), bytes.data() + 8, 4u * count);
    auto occurrences = [&](HWND w) {
        // Handles are compared by their low 32 bits, the width each entry in the file stores.
        auto h = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(w));
        return std::count(handles.begin(), handles.end(), h);
    };
    // Each qualifying window must appear once per hide, so twice in all; the other three helper
    // windows must never appear.
    for (const char* name : {"captioned", "popup_titled", "minimised"}) {
        EXPECT_EQ(occurrences((*helper_)[name]), 2) << name << " is not in both hides' blocks";
    }
    for (const char* name : {"program_manager", "untitled", "hidden"}) {
        EXPECT_EQ(occurrences((*helper_)[name]), 0) << name << " was listed";
    }
    // If both hides listed the same windows, the total is even; for example, three per hide gives
    // a count of 6.
    EXPECT_EQ(count % 2, 0u) << "the two hides listed the same windows";
}

}  // namespace
}  // namespace drovaly::wintest
