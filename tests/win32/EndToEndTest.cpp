// Drovaly.exe driven as a user drives it: started from its own folder, keys
// pressed on the keyboard, other programs' windows watched.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "WinTestSupport.h"

namespace drovaly::wintest {
namespace {

using std::chrono::milliseconds;

// A hide blocks Drovaly for at least one follow-up pass (100 ms) after the
// windows are gone; a key pressed meanwhile waits in its queue and is handled
// when the hide ends, except in the hide's one dispatch step, where it is
// dropped. Leaving this much time after a hide keeps the next key clear of it.
constexpr milliseconds kHideSettles{600};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring exe = folder_.Path() + L"Drovaly.exe";
        ASSERT_TRUE(CopyFileW((OwnFolder() + L"Drovaly.exe").c_str(), exe.c_str(), FALSE));

        const std::wstring list = folder_.Path() + L"helper-windows.txt";
        helper_ = std::make_unique<ChildProcess>(HelperExe(), L"\"" + list + L"\"", folder_.Path());
        ASSERT_TRUE(helper_->Started());
        windows_ = ReadHelperWindows(list);
        ASSERT_EQ(windows_.size(), 6u) << "the helper did not report its windows";

        drovaly_ = std::make_unique<ChildProcess>(exe, L"", folder_.Path());
        ASSERT_TRUE(drovaly_->Started());
        main_ = WaitForMainWindowOf(drovaly_->Id(), true);
        ASSERT_NE(main_, nullptr) << "Drovaly's main window did not appear";
        focus_.BringToFront();
    }

    void TearDown() override {
        if (main_ != nullptr) PostMessageW(main_, WM_CLOSE, 0, 0);
        if (drovaly_) {
            drovaly_->WaitForExit(3000);
            drovaly_->End();
        }
        if (helper_) helper_->End();
    }

    void Press(WORD key) {
        focus_.BringToFront();
        TapKey(key);
    }

    bool Visible(const char* name) { return IsWindowVisible(windows_.at(name)) != FALSE; }

    bool QualifyingHidden() {
        return !Visible("captioned") && !Visible("popup_titled") && !Visible("minimised") &&
               !IsWindowVisible(main_);
    }
    bool QualifyingShown() {
        return Visible("captioned") && Visible("popup_titled") && Visible("minimised") &&
               IsWindowVisible(main_);
    }
    std::string State() {
        std::string out;
        for (const char* name :
             {"captioned", "popup_titled", "minimised", "program_manager", "untitled", "hidden"}) {
            out += std::string(name) + (Visible(name) ? " shown, " : " hidden, ");
        }
        return out + "Drovaly " + (IsWindowVisible(main_) ? "shown" : "hidden");
    }
    void ExpectOthersUntouched() {
        EXPECT_TRUE(Visible("program_manager")) << "a captionless \"Program Manager\" was hidden";
        EXPECT_TRUE(Visible("untitled")) << "a captionless untitled window was hidden";
        EXPECT_FALSE(Visible("hidden")) << "a hidden window was shown";
        EXPECT_TRUE(IsWindowVisible(focus_.Handle()));
    }

    TempFolder folder_;
    FocusWindow focus_;
    std::unique_ptr<ChildProcess> helper_;
    std::unique_ptr<ChildProcess> drovaly_;
    std::map<std::string, HWND> windows_;
    HWND main_ = nullptr;
};

TEST_F(EndToEnd, EscHidesTheQualifyingWindowsAndEscAgainShowsThem) {
    ASSERT_TRUE(IsIconic(windows_.at("minimised")));
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return QualifyingHidden(); }))
        << "after Esc: captioned " << Visible("captioned") << ", palette "
        << Visible("popup_titled") << ", minimised " << Visible("minimised") << ", Drovaly "
        << IsWindowVisible(main_);
    ExpectOthersUntouched();

    PumpFor(kHideSettles);
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return QualifyingShown(); }))
        << "the second Esc did not restore";
    EXPECT_TRUE(IsIconic(windows_.at("minimised"))) << "the minimised window came back opened";
    ExpectOthersUntouched();
}

TEST_F(EndToEnd, AHeldEscTogglesOnce) {
    focus_.BringToFront();
    SendKey(VK_ESCAPE, true);
    for (int i = 0; i < 8; ++i) {  // the keyboard's repeats while the key is held
        PumpFor(milliseconds(40));
        SendKey(VK_ESCAPE, true);
    }
    ASSERT_TRUE(WaitUntil([&] { return QualifyingHidden(); })) << State();
    PumpFor(milliseconds(1500));
    EXPECT_TRUE(QualifyingHidden()) << "a repeated key-down toggled again: " << State();
    SendKey(VK_ESCAPE, false);
    PumpFor(milliseconds(300));
    EXPECT_TRUE(QualifyingHidden()) << "the release toggled";

    EXPECT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return QualifyingShown(); }));
}

TEST_F(EndToEnd, EscWithAltHeldDoesNothing) {
    // When the focus moves, Wine takes the keyboard state from X, where an
    // injected key is not held, and lets Alt go: Esc is then a plain key. So
    // the focus settles first, and a try in which Alt did not stay down
    // through the Esc proves nothing and is made again.
    bool altHeld = false;
    for (int attempt = 0; attempt < 3 && !altHeld; ++attempt) {
        if (!QualifyingShown()) {
            ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return QualifyingShown(); }))
                << State();
        }
        focus_.BringToFront();
        PumpFor(milliseconds(300));
        // With Ctrl down too, Alt+Esc would be an AltGr key and no system key.
        for (WORD key : {WORD(VK_CONTROL), WORD(VK_LCONTROL), WORD(VK_RCONTROL), WORD(VK_SHIFT)}) {
            if (GetAsyncKeyState(key) < 0) SendKey(key, false);
        }
        WaitUntil([] { return GetAsyncKeyState(VK_CONTROL) >= 0; }, milliseconds(500));
        ASSERT_GE(GetAsyncKeyState(VK_CONTROL), 0) << "Ctrl is held";
        SendKey(VK_MENU, true);
        if (!WaitUntil([] { return GetAsyncKeyState(VK_MENU) < 0; }, milliseconds(500))) continue;
        PumpFor(milliseconds(30));
        SendKey(VK_ESCAPE, true);
        PumpFor(milliseconds(30));
        SendKey(VK_ESCAPE, false);
        PumpFor(milliseconds(30));
        altHeld = GetAsyncKeyState(VK_MENU) < 0;
        SendKey(VK_MENU, false);
        PumpFor(milliseconds(1000));
    }
    ASSERT_TRUE(altHeld) << "Alt did not stay held";
    EXPECT_TRUE(QualifyingShown()) << "Esc pressed with Alt held toggled: " << State();

    EXPECT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return QualifyingHidden(); })) << State();
}

// Whoever has the focus when the trigger comes, the desk is back as the user
// left it (each window's state, the stacking and the focus) within 300 ms of
// its last window shown again, and stays so.
TEST(Desk, TheRestoreGivesBackEachWindowsStateTheStackingAndTheFocusAtOnce) {
    enum class Holder { TheTestsOwnWindow, AProgramStartedWhileHidden };
    for (Holder holder : {Holder::TheTestsOwnWindow, Holder::AProgramStartedWhileHidden}) {
        SCOPED_TRACE(holder == Holder::TheTestsOwnWindow
                         ? "the focus in a window of the test's own"
                         : "the focus in a program started while the desk was hidden");
        DrovalySession session;
        ASSERT_NE(session.WaitForMainWindow(), nullptr);
        FocusWindow focus;
        const std::wstring list = session.Folder() + L"desk-windows.txt";
        ChildProcess helper(HelperExe(), L"\"" + list + L"\" desk", session.Folder());
        ASSERT_TRUE(helper.Started());
        auto w = ReadHelperWindows(list);
        ASSERT_EQ(w.size(), 4u) << "the helper did not report its desk";
        const std::vector<HWND> desk{w["back"], w["maximised"], w["minimised"], w["front"]};
        // The window server carries out an activation and the showing of a
        // window on the window's own thread, after the focus has moved, and
        // the stacking of the desk goes on changing for a moment: the desk is
        // as the user left it once the front window has the focus and the
        // stacking has stayed the same for a while. The hide records the
        // stacking of that moment.
        std::vector<HWND> lastStacking;
        DWORD stableSince = 0;
        auto frontHasFocus = [&] {
            if (GetForegroundWindow() != w["front"]) SetForegroundWindow(w["front"]);
            const std::vector<HWND> stacking = StackingOf(desk);
            if (stacking != lastStacking) {
                lastStacking = stacking;
                stableSince = GetTickCount();
            }
            return GetForegroundWindow() == w["front"] && stacking.size() == desk.size() &&
                   GetTickCount() - stableSince >= 500;
        };
        ASSERT_TRUE(WaitUntil(frontHasFocus));
        const std::vector<HWND> before = StackingOf(desk);
        ASSERT_EQ(before.size(), 4u);
        ASSERT_TRUE(IsZoomed(w["maximised"]));
        ASSERT_TRUE(IsIconic(w["minimised"]));
        auto deskShown = [&](bool shown) {
            return std::all_of(desk.begin(), desk.end(), [&](HWND window) {
                return (IsWindowVisible(window) != FALSE) == shown;
            });
        };
        // Esc pressed while the user works in the front window.
        ASSERT_TRUE(RepeatUntil(
            [&] {
                WaitUntil(frontHasFocus);
                TapKey(VK_ESCAPE);
            },
            [&] { return deskShown(false); }, milliseconds(3000)))
            << "Esc with the desk's front window in front did not hide it";
        PumpFor(kHideSettles);

        // While the desk is hidden the focus goes elsewhere: to a program
        // started meanwhile, or to a window of the test's own, in which the
        // second Esc is pressed. A tap, so that nothing of the test's comes
        // in front again after it.
        std::unique_ptr<ChildProcess> other;
        HWND otherWindow = nullptr;
        if (holder == Holder::AProgramStartedWhileHidden) {
            const std::wstring otherList = session.Folder() + L"other-windows.txt";
            other = std::make_unique<ChildProcess>(HelperExe(), L"\"" + otherList + L"\" other",
                                                   session.Folder());
            otherWindow = ReadHelperWindows(otherList)["other"];
            ASSERT_NE(otherWindow, nullptr);
            ASSERT_TRUE(WaitUntil([&] {
                if (GetForegroundWindow() != otherWindow) SetForegroundWindow(otherWindow);
                return GetForegroundWindow() == otherWindow;
            }));
        }
        auto press = [&] {
            if (otherWindow == nullptr) focus.BringToFront();
            TapKey(VK_ESCAPE);
        };
        // The moment the last window of the desk is visible again, looked at
        // every few milliseconds.
        DWORD lastShown = 0;
        ASSERT_TRUE(RepeatUntil(
            press,
            [&] {
                if (!deskShown(true)) return false;
                lastShown = GetTickCount();
                return true;
            },
            milliseconds(3000)))
            << "the second Esc did not show the desk again";
        auto names = [&](const std::vector<HWND>& windows) {
            std::string out;
            for (HWND window : windows) {
                for (const auto& [name, handle] : w) {
                    if (handle == window) out += " " + name;
                }
            }
            return out;
        };
        auto describe = [&] {
            return "before:" + names(before) + "; after:" + names(StackingOf(desk)) +
                   ", maximised " + (IsZoomed(w["maximised"]) ? "yes" : "no") + ", minimised " +
                   (IsIconic(w["minimised"]) ? "yes" : "no") + ", focus " +
                   (GetForegroundWindow() == w["front"] ? "front" : "elsewhere");
        };
        auto asLeft = [&] {
            return StackingOf(desk) == before && GetForegroundWindow() == w["front"] &&
                   IsZoomed(w["maximised"]) && IsIconic(w["minimised"]);
        };
        // Settled: as the user left it from within 300 ms of the last window
        // shown, and still so 100 ms later. On their way the shows, bottom
        // window first, pass through the stacking of the trigger for a few
        // milliseconds, before the focus is given back (and its window
        // raised, then put back in its place): that is not settled yet.
        const DWORD settled = GetTickCount() - lastShown;
        DWORD asLeftSince = 0;
        bool asLeftBefore = false;
        const DWORD limit = 300 - std::min<DWORD>(settled, 300);
        EXPECT_TRUE(WaitUntil(
            [&] {
                const bool now = asLeft();
                if (now && !asLeftBefore) asLeftSince = GetTickCount();
                asLeftBefore = now;
                return now && GetTickCount() - asLeftSince >= 100 && asLeftSince - lastShown <= 300;
            },
            milliseconds(limit + 100)))
            << "not settled within 300 ms of the last window shown: " << describe();
        // And it stays so: nothing moves it afterwards.
        const DWORD watchUntil = GetTickCount() + 4000;
        while (GetTickCount() < watchUntil) {
            ASSERT_TRUE(asLeft()) << "the desk moved after it had settled: " << describe();
            PumpFor(milliseconds(50));
        }
    }
}

}  // namespace
}  // namespace drovaly::wintest
