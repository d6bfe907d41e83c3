// The hidden programs' sound, against the audio system's test double: with
// the box ticked, the hidden programs are silent while the desk is hidden,
// and what Drovaly muted (and only that) comes back with the windows, after
// the password, at the end of the session, and after a kill at the next
// start's trigger.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "WinTestSupport.h"

namespace drovaly::wintest {
namespace {

using std::chrono::milliseconds;

std::string Cp932(const std::wstring& text) {
    char out[MAX_PATH * 2] = {};
    WideCharToMultiByte(932, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr);
    return out;
}

DWORD ProcessOf(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

class Silence : public ::testing::Test {
protected:
    // The desk: the helper (a hidden program) with three sessions on two
    // endpoints, one muted by the user; a process of the helper's executable
    // that plays without a window; an excluded program and another program,
    // each playing; the system sounds. Drovaly starts with the box ticked or
    // not.
    void Begin(bool ticked) {
        ASSERT_TRUE(audio_.Installed()) << "the audio system's test double is not in place";
        const std::wstring& folder = session_.Folder();
        helper_ = std::make_unique<HelperWindows>(folder);
        ASSERT_EQ(helper_->size(), 6u);
        const DWORD player = ProcessOf((*helper_)["captioned"]);
        child_ = std::make_unique<ChildProcess>(HelperExe(), L"\"" + folder + L"child.txt\" quiet",
                                                folder);
        const std::wstring chatExe = folder + L"chat.exe";
        const std::wstring otherExe = folder + L"other.exe";
        ASSERT_TRUE(CopyFileW(HelperExe().c_str(), chatExe.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(HelperExe().c_str(), otherExe.c_str(), FALSE));
        chat_ = std::make_unique<ChildProcess>(chatExe, L"\"" + folder + L"chat.txt\"", folder);
        ASSERT_EQ(ReadHelperWindows(folder + L"chat.txt").size(), 6u);
        other_ =
            std::make_unique<ChildProcess>(otherExe, L"\"" + folder + L"other.txt\" quiet", folder);
        audio_.Write({{0, L"player", player, false, false},
                      {0, L"player-muted", player, true, false},
                      {1, L"player-2", player, false, false},
                      {0, L"child", child_->Id(), false, false},
                      {0, L"chat", chat_->Id(), false, false},
                      {1, L"other", other_->Id(), false, false},
                      {0, L"system", 0, false, true}});
        std::string settings = SettingsExcluding({Cp932(chatExe)});
        settings[8] = ticked ? 1 : 0;
        ASSERT_TRUE(WriteFileBytes(folder + L"settings.dat", settings));
        session_.Start();
        ASSERT_NE(session_.WaitForMainWindow(), nullptr);
    }
    bool Hidden() { return helper_->QualifyingHidden(); }
    bool Shown() { return helper_->QualifyingShown(); }
    std::wstring Exe() const { return session_.Folder() + L"Drovaly.exe"; }
    bool Muted(const wchar_t* id) { return audio_.Muted(id); }
    bool DrovalysMutesOn() { return Muted(L"player") && Muted(L"player-2") && Muted(L"child"); }
    bool DrovalysMutesOff() { return !Muted(L"player") && !Muted(L"player-2") && !Muted(L"child"); }
    // The sessions as the audio system has them, for a failure's message.
    std::string Sounds() {
        std::string out;
        for (const AudioLine& line : audio_.Read()) {
            out +=
                std::string(line.id.begin(), line.id.end()) + (line.muted ? " muted, " : " on, ");
        }
        return out;
    }
    // The sessions that are never Drovaly's to mute, as they were set.
    void ExpectOthersUntouched() {
        for (const wchar_t* id : {L"chat", L"other", L"system"}) {
            EXPECT_FALSE(Muted(id)) << std::string(id, id + wcslen(id)) << ": " << Sounds();
        }
        EXPECT_TRUE(Muted(L"player-muted")) << "the user's own mute was undone";
        for (const std::string& request : audio_.Requests()) {
            for (const char* id : {"chat ", "other ", "system ", "player-muted ", "late "}) {
                EXPECT_NE(request.rfind(id, 0), 0u) << "asked: " << request;
            }
            EXPECT_NE(request.find(" context"), std::string::npos) << request;
        }
    }

    AudioDouble audio_;
    DrovalySession session_{L"", false};
    FocusWindow focus_;
    std::unique_ptr<HelperWindows> helper_;
    std::unique_ptr<ChildProcess> child_, chat_, other_;
};

TEST_F(Silence, TheHiddenProgramsAreSilentWhileHiddenAndTheirSoundComesBackWithTheWindows) {
    Begin(true);
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Hidden(); }));
    EXPECT_TRUE(WaitUntil([&] { return DrovalysMutesOn(); })) << Sounds();
    // While hidden the helper starts another session, and a new process of
    // its executable starts playing: only the first is a hidden program's.
    ChildProcess late(HelperExe(), L"\"" + session_.Folder() + L"late.txt\" quiet",
                      session_.Folder());
    audio_.Add({0, L"late", late.Id(), false, false});
    audio_.Add({1, L"player-later", ProcessOf((*helper_)["captioned"]), false, false});
    EXPECT_TRUE(WaitUntil([&] { return Muted(L"player-later"); })) << Sounds();
    PumpFor(milliseconds(600));
    EXPECT_FALSE(Muted(L"late")) << "a program started while hidden was muted";
    ExpectOthersUntouched();

    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }));
    EXPECT_TRUE(WaitUntil([&] { return DrovalysMutesOff() && !Muted(L"player-later"); }))
        << Sounds();
    ExpectOthersUntouched();
    EXPECT_FALSE(HiddenRecordThere(Exe() + L"|sound")) << "the record of the mutes stayed";
}

TEST_F(Silence, UntickedNothingIsMutedAndATickTakesEffectAtTheNextHide) {
    Begin(false);
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Hidden(); }));
    PumpFor(milliseconds(1500));
    EXPECT_TRUE(audio_.Requests().empty()) << Sounds();
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(session_.Main()) != FALSE; }));

    HWND box = FindChild(session_.Main(), L"Button", L"隠している間は音を消す");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(ClickUntil(box, [&] { return Checked(box); }));
    PumpFor(milliseconds(300));
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Hidden(); }));
    EXPECT_TRUE(WaitUntil([&] { return DrovalysMutesOn(); })) << Sounds();
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }));
    EXPECT_TRUE(WaitUntil([&] { return DrovalysMutesOff(); })) << Sounds();
    ExpectOthersUntouched();
}

// Windows keeps a program's mute in its volume mixer: a run killed while the
// desk is hidden leaves its mutes, and the next start's trigger undoes them
// with the windows.
TEST_F(Silence, AKillWhileHiddenLeavesNothingMutedOnceTheNextStartsTriggerComes) {
    Begin(true);
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Hidden(); }));
    ASSERT_TRUE(WaitUntil([&] { return DrovalysMutesOn(); })) << Sounds();
    PumpFor(milliseconds(1500));
    ASSERT_TRUE(TerminateProcess(session_.Process().Handle(), 1));
    ASSERT_EQ(session_.Process().WaitForExit(5000), 1u);
    EXPECT_TRUE(DrovalysMutesOn());

    session_.Start();
    ASSERT_NE(session_.WaitForMainWindow(), nullptr) << "the program did not start again";
    PumpFor(milliseconds(1000));
    EXPECT_TRUE(Hidden());
    EXPECT_TRUE(DrovalysMutesOn()) << "the sound came back before the windows";
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Shown(); }));
    EXPECT_TRUE(WaitUntil([&] { return DrovalysMutesOff(); })) << Sounds();
    ExpectOthersUntouched();
    EXPECT_TRUE(WaitUntil([&] { return !HiddenRecordThere(Exe() + L"|sound"); }));
}

TEST_F(Silence, WithThePasswordTheSoundComesBackOnlyAfterItAndTheEndOfTheSessionUnmutes) {
    Begin(true);
    HWND ask = FindChild(session_.Main(), L"Button", L"復帰時にパスワードを求める");
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(ClickUntil(ask, [&] { return Checked(ask); }));
    HWND password = nullptr;
    for (HWND child : Children(FindChild(session_.Main(), L"Button", L"オプション"))) {
        if (ClassOf(child) == L"Edit") password = child;
    }
    ASSERT_NE(password, nullptr);
    ASSERT_TRUE(ClickUntil(password, [&] { return FocusOf(password) == password; }));
    TypeText("pw1");

    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Hidden(); }));
    ASSERT_TRUE(WaitUntil([&] { return DrovalysMutesOn(); })) << Sounds();
    PumpFor(milliseconds(1500));
    HWND dialog = nullptr;
    ASSERT_TRUE(RepeatUntil(
        [&] {
            focus_.BringToFront();
            TapKey(VK_ESCAPE);
        },
        [&] {
            dialog = FindVisibleWindow(session_.Process().Id(), L"TPasswordDlg", L"パスワード");
            return dialog != nullptr;
        },
        milliseconds(4000)))
        << "no password dialog";
    PumpFor(milliseconds(500));
    EXPECT_TRUE(DrovalysMutesOn()) << "the sound came back before the password";
    TypeText("pw1");
    TapKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return Shown(); })) << "the right password did not restore";
    EXPECT_TRUE(WaitUntil([&] { return DrovalysMutesOff(); })) << Sounds();

    // Hidden again, and the Windows session ends.
    PumpFor(milliseconds(600));
    ASSERT_TRUE(PressUntil(focus_, VK_ESCAPE, [&] { return Hidden(); }));
    ASSERT_TRUE(WaitUntil([&] { return DrovalysMutesOn(); })) << Sounds();
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(session_.Main(), WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
    SendMessageTimeoutW(session_.Main(), WM_ENDSESSION, TRUE, 0, SMTO_ABORTIFHUNG, 5000, &answer);
    EXPECT_TRUE(DrovalysMutesOff())
        << "the end of the session left the hidden programs muted: " << Sounds();
    ExpectOthersUntouched();
}

}  // namespace
}  // namespace drovaly::wintest
