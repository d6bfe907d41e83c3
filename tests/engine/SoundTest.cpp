// The hidden programs' sound: which sessions are muted while the desk is
// hidden, that only Drovaly's own mutes are undone, the record that lets a
// later start undo them, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "fakes/FakeServices.h"
#include "fakes/HiddenRecords.h"
#include "hiding/SoundRecord.h"
#include "hiding/WindowHider.h"
#include "texts/Texts.h"

namespace drovaly {
namespace {

using fakes::FakeDesktop;
using fakes::kRecordName;

const std::string kPlayer = "C:\\apps\\player.exe";
const std::string kChat = "C:\\apps\\chat.exe";
const std::string kOther = "C:\\apps\\other.exe";
const std::u16string kSoundRecordName = kRecordName + kSoundRecordSuffix;

// A player with a window and two sessions (one muted by the user before the
// hide), a child process of the player's executable that plays without a
// window, an excluded chat program, another program that plays without a
// window, Drovaly's own session and the system sounds.
struct SoundDesk : fakes::HiderOnFakes {
    Hwnd32 player = 0, chat = 0;
    SoundDesk() {
        desktop.AddProcess(0x10, kPlayer);
        desktop.AddProcess(0x11, kPlayer);
        desktop.AddProcess(0x20, kChat);
        desktop.AddProcess(0x30, kOther);
        desktop.AddProcess(desktop.ownProcessId, "C:\\Program Files\\Drovaly\\Drovaly.exe");
        player = desktop.AddWindow({0x10});
        chat = desktop.AddWindow({0x20});
        audio.AddSession(u"player", 0x10);
        audio.AddSession(u"player-muted", 0x10, true);
        audio.AddSession(u"child", 0x11);
        audio.AddSession(u"chat", 0x20);
        audio.AddSession(u"other", 0x30);
        audio.AddSession(u"own", desktop.ownProcessId);
        audio.AddSession(u"system", 0, false, true);
        fakes::ExcludePrograms(hider, {kChat});
        hider.SetMuteWhileHidden(true);
    }
    void Toggle() { hider.ToggleWindows(); }
    // The watch's ticks for a while: the sessions started meanwhile are met.
    void Wait(std::uint32_t milliseconds = 600) { watch.Run(milliseconds); }
    bool Recorded(SoundRecord& record) {
        auto it = registry.sessionValues.find(kSoundRecordName);
        return it != registry.sessionValues.end() &&
               DecodeSoundRecord(it->second, kSoundEntriesCapacity, record);
    }
    int SoundFailuresTold() const {
        return static_cast<int>(std::count_if(boxes.shown.begin(), boxes.shown.end(),
                                              [](const fakes::FakeMessageBoxes::Box& box) {
                                                  return box.text == texts::kSoundFailed;
                                              }));
    }
};

std::string Name(const std::u16string& id) { return std::string(id.begin(), id.end()); }

// The run ends while the desk is hidden, and nothing of it runs any more (a
// kill: Windows closes its handles).
void EndTheRun(SoundDesk& f) {
    f.hider.Shutdown();
    f.desktop.CloseHandlesOfEndedRun();
}

// The next run's hider on the same desk, the box as given, before its
// start-up's take-back.
std::unique_ptr<WindowHider> NextRun(SoundDesk& f, bool ticked) {
    auto next = std::make_unique<WindowHider>(f.HiderServices(), PasswordGate{});
    fakes::ExcludePrograms(*next, {kChat});
    next->SetMuteWhileHidden(ticked);
    return next;
}

TEST(Sound, TheBoxUntickedAsksTheAudioSystemNothing) {
    SoundDesk f;
    f.hider.SetMuteWhileHidden(false);
    f.Toggle();
    ASSERT_EQ(f.hider.WindowsHidden(), 1);
    f.Wait();
    f.Toggle();
    EXPECT_EQ(f.audio.jobsPosted, 0);
    EXPECT_TRUE(f.audio.muteCalls.empty());
    SoundRecord record;
    EXPECT_FALSE(f.Recorded(record));
}

TEST(Sound, TheHiddenProgramsAreSilentWhileHiddenAndOnlyDrovalysMutesAreUndone) {
    SoundDesk f;
    f.Toggle();
    ASSERT_EQ(f.hider.WindowsHidden(), 1);
    // While hidden: the player starts another session; a new process of the
    // player's executable and another program start playing; the user
    // unmutes a session by hand, and mutes it again after a look.
    f.audio.AddSession(u"player-later", 0x10);
    f.desktop.AddProcess(0x12, kPlayer, FakeDesktop::Access::Full, f.audio.systemTime + 1);
    f.audio.AddSession(u"child-later", 0x12);
    f.desktop.AddProcess(0x31, kOther);
    f.audio.AddSession(u"other-later", 0x31);
    f.audio.AddSession(u"by-hand", 0x10);
    f.Wait();
    f.audio.Find(u"by-hand")->muted = false;
    f.Wait();
    f.audio.Find(u"by-hand")->muted = true;
    struct Row {
        std::u16string session;
        bool mutedWhileHidden;
        bool mutedAfterRestore;
    };
    const Row rows[] = {
        {u"player", true, false},        // a hidden program's session
        {u"player-muted", true, true},   // muted by the user before the hide
        {u"child", true, false},         // the hidden program's executable, no window
        {u"chat", false, false},         // an excluded program
        {u"other", false, false},        // another program
        {u"own", false, false},          // Drovaly's own
        {u"system", false, false},       // the system sounds
        {u"player-later", true, false},  // started by a hidden program while hidden
        {u"child-later", false, false},  // the same executable, started after the hide
        {u"other-later", false, false},  // another program started while hidden
        {u"by-hand", true, true},        // unmuted and muted again by the user
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Name(row.session));
        EXPECT_EQ(f.audio.Muted(row.session), row.mutedWhileHidden) << "while hidden";
    }
    f.Toggle();
    ASSERT_EQ(f.hider.WindowsHidden(), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(Name(row.session));
        EXPECT_EQ(f.audio.Muted(row.session), row.mutedAfterRestore) << "after the restore";
    }
    SoundRecord record;
    EXPECT_FALSE(f.Recorded(record)) << "the record goes with the restore";
    EXPECT_EQ(f.audio.callsOutsideJobs, 0);
}

TEST(Sound, EachMuteIsRecordedBeforeItsRequestAndAfterTheHidesRequests) {
    SoundDesk f;
    std::vector<int> jobsAtHideRequests;
    std::uint32_t lastRequestAt = 0, firstMuteAt = 0;
    f.desktop.onRequest = [&](const FakeDesktop::ShowRequest& request) {
        lastRequestAt = f.desktop.Now();
        if (request.command == kSwHide) jobsAtHideRequests.push_back(f.audio.jobsPosted);
    };
    int mutes = 0;
    f.audio.onMute = [&](const fakes::FakeAudio::MuteCall& call) {
        if (firstMuteAt == 0) {
            firstMuteAt = f.desktop.Now();
            // The programs carry their requests out first.
            EXPECT_GE(firstMuteAt - lastRequestAt, kSoundAfterRequests) << Name(call.id);
        }
        if (!call.mute) return;
        ++mutes;
        SoundRecord record;
        ASSERT_TRUE(f.Recorded(record)) << Name(call.id);
        const bool recorded =
            std::any_of(record.entries.begin(), record.entries.end(),
                        [&](const SoundRecordEntry& e) { return e.session == call.id && e.ours; });
        EXPECT_TRUE(recorded) << Name(call.id) << " muted before it was recorded as Drovaly's";
    };
    f.Toggle();
    f.audio.AddSession(u"player-later", 0x10);
    f.Wait();
    EXPECT_EQ(mutes, 3);
    ASSERT_FALSE(jobsAtHideRequests.empty());
    EXPECT_EQ(jobsAtHideRequests.back(), 0) << "the audio thread got a job before a hide request";
    // The user's own mute is in the record, as the user's.
    SoundRecord record;
    ASSERT_TRUE(f.Recorded(record));
    EXPECT_EQ(record.hiddenAt, f.audio.systemTime);
    const auto entry =
        std::find_if(record.entries.begin(), record.entries.end(),
                     [](const SoundRecordEntry& e) { return e.session == u"player-muted"; });
    ASSERT_NE(entry, record.entries.end());
    EXPECT_FALSE(entry->ours);
    EXPECT_EQ(entry->identity, (WindowIdentity{0x10, 0x10 + 1000}));
}

TEST(Sound, TheAudioSystemIsMadeReadyAheadOfTheFirstHideButNotDuringTheStartUp) {
    struct Row {
        const char* name;
        bool tickedAtStart;
        bool tickedAfterStart;
        int listsAfter;
    };
    const Row rows[] = {
        {"unticked", false, false, 0},
        {"ticked at start", true, false, 1},
        {"ticked after the start", false, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes::HiderOnFakes f;
        f.hider.SetMuteWhileHidden(row.tickedAtStart);
        EXPECT_EQ(f.audio.jobsPosted, 0) << "a job before the start-up's take-back";
        f.hider.RecoverHiddenWindows();
        if (row.tickedAfterStart) f.hider.SetMuteWhileHidden(true);
        EXPECT_EQ(f.audio.lists, row.listsAfter);
        EXPECT_TRUE(f.audio.muteCalls.empty());
    }
}

TEST(Sound, EachProcessIsLookedAtOnceAJobHoweverManySessionsItPlays) {
    SoundDesk f;
    for (int i = 0; i < 20; ++i) {
        f.audio.AddSession(u"player" + std::u16string(1, static_cast<char16_t>(u'a' + i)), 0x10);
        f.audio.AddSession(u"child" + std::u16string(1, static_cast<char16_t>(u'a' + i)), 0x11);
    }
    f.audio.held = true;
    f.Toggle();
    int before = f.desktop.ProcessOpens();
    f.audio.RunJobs();
    // The hidden program's path is learnt once; then player, child, chat and
    // other, once each.
    EXPECT_EQ(f.desktop.ProcessOpens() - before, 1 + 4);
    EXPECT_TRUE(f.audio.Muted(u"playert") && f.audio.Muted(u"childt"));
    f.Toggle();
    before = f.desktop.ProcessOpens();
    f.audio.RunJobs();
    EXPECT_EQ(f.desktop.ProcessOpens() - before, 2) << "player and child, once each";
    EXPECT_FALSE(f.audio.Muted(u"playert") || f.audio.Muted(u"childt"));
}

TEST(Sound, NothingWaitsForTheAudioSystem) {
    SoundDesk f;
    f.audio.held = true;
    f.audio.hung = true;
    f.Toggle();
    EXPECT_EQ(f.hider.WindowsHidden(), 1);
    EXPECT_FALSE(f.desktop.Visible(f.player));
    f.Wait();
    EXPECT_LE(f.audio.PendingJobs(), 2) << "looks piled up behind a hung audio system";
    f.Toggle();
    EXPECT_EQ(f.hider.WindowsHidden(), 0);
    f.desktop.Advance(100);
    EXPECT_TRUE(f.desktop.Visible(f.player));
    EXPECT_TRUE(f.audio.muteCalls.empty());
    // The audio thread gets to it later: the sound ends as it began.
    f.audio.hung = false;
    f.audio.RunJobs();
    EXPECT_FALSE(f.audio.Muted(u"player"));
    SoundRecord record;
    EXPECT_FALSE(f.Recorded(record));
}

TEST(Sound, TickingAndUntickingWhileHiddenTakeEffectAtOnce) {
    SoundDesk f;
    f.Toggle();
    ASSERT_TRUE(f.audio.Muted(u"player"));
    f.hider.SetMuteWhileHidden(false);
    EXPECT_FALSE(f.audio.Muted(u"player"));
    EXPECT_FALSE(f.audio.Muted(u"child"));
    EXPECT_TRUE(f.audio.Muted(u"player-muted")) << "the user's own mute";
    f.audio.AddSession(u"player-later", 0x10);
    f.Wait();
    EXPECT_FALSE(f.audio.Muted(u"player-later"));
    f.hider.SetMuteWhileHidden(true);
    EXPECT_TRUE(f.audio.Muted(u"player"));
    EXPECT_TRUE(f.audio.Muted(u"player-later"));
    f.Toggle();
    EXPECT_FALSE(f.audio.Muted(u"player"));
    EXPECT_FALSE(f.audio.Muted(u"player-later"));
}

TEST(Sound, WithThePasswordTheSoundComesBackOnlyAfterIt) {
    SoundDesk f;
    f.hider.SetPasswordRequired(true);
    f.answers = {false, true};
    f.Toggle();
    f.Toggle();  // a wrong password
    EXPECT_EQ(f.hider.WindowsHidden(), 1);
    EXPECT_TRUE(f.audio.Muted(u"player"));
    f.Toggle();
    EXPECT_EQ(f.hider.WindowsHidden(), 0);
    EXPECT_FALSE(f.audio.Muted(u"player"));
}

TEST(Sound, TheEndOfTheSessionUnmutesBeforeTheProgramEnds) {
    SoundDesk f;
    f.Toggle();
    f.audio.held = true;  // the audio thread is slow: the end waits for it
    f.hider.SessionEnded();
    ASSERT_EQ(f.audio.waits, std::vector<std::uint32_t>{kSoundEndOfSessionWait});
    EXPECT_FALSE(f.audio.Muted(u"player"));
    EXPECT_FALSE(f.audio.Muted(u"child"));
    EXPECT_TRUE(f.audio.Muted(u"player-muted"));
    EXPECT_EQ(f.SoundFailuresTold(), 0);
}

// A run ends while the desk is hidden (a kill); the next start takes its
// windows and its mutes back.
TEST(Sound, AStartAfterAKillUndoesTheEndedRunsMutes) {
    struct Row {
        const char* name;
        std::function<void(SoundDesk&)> beforeStart;
        bool tickedAtStart;
        bool deskTakenBack;
        bool childMutedAfterStart;  // before any trigger
        bool childMutedAfterTrigger;
        std::function<void(WindowHider&)> atStart = nullptr;  // before the watch's first tick
    };
    const Row rows[] = {
        {"the desk taken back: the sound comes back with it", [](SoundDesk&) {}, true, true, true,
         false},
        {"the box unticked since: unmuted at start", [](SoundDesk&) {}, false, true, false, false},
        {"the windows gone: unmuted at start",
         [](SoundDesk& f) { f.desktop.DestroyWindow(f.player); }, true, false, false, false},
        {"the child's id passed to another process: left alone",
         [](SoundDesk& f) { f.desktop.AddProcess(0x11, kPlayer, FakeDesktop::Access::Full, 77); },
         true, true, true, true},
        {"the box ticked before the first tick: never unmuted meanwhile", [](SoundDesk&) {}, false,
         true, true, false, [](WindowHider& next) { next.SetMuteWhileHidden(true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SoundDesk f;
        f.Toggle();
        ASSERT_TRUE(f.audio.Muted(u"child"));
        EndTheRun(f);
        row.beforeStart(f);
        const std::unique_ptr<WindowHider> run = NextRun(f, row.tickedAtStart);
        WindowHider& next = *run;
        const int jobsBefore = f.audio.jobsPosted;
        next.RecoverHiddenWindows();
        EXPECT_EQ(next.WindowsHidden(), row.deskTakenBack ? 1 : 0);
        // A desk taken back keeps its mutes: the audio thread is left out of
        // the start-up, and comes with the watch's first tick.
        EXPECT_EQ(f.audio.jobsPosted - jobsBefore, row.deskTakenBack ? 0 : 1);
        if (row.atStart) row.atStart(next);
        f.Wait(100);
        EXPECT_EQ(f.audio.Muted(u"child"), row.childMutedAfterStart) << "after the start";
        EXPECT_TRUE(f.audio.Muted(u"player-muted")) << "the user's own mute";
        if (row.childMutedAfterStart) {
            for (const auto& call : f.audio.muteCalls) {
                EXPECT_FALSE(call.id == u"child" && !call.mute) << "unmuted while hidden";
            }
        }
        if (row.deskTakenBack) next.ToggleWindows();
        EXPECT_EQ(f.audio.Muted(u"child"), row.childMutedAfterTrigger) << "after the trigger";
        EXPECT_FALSE(f.audio.Muted(u"player"));
        EXPECT_TRUE(f.audio.Muted(u"player-muted"));
        SoundRecord record;
        EXPECT_FALSE(f.Recorded(record));
    }
}

// The trigger comes before the watch's first tick, while the take-back still
// waits: the restore undoes the ended run's mutes and mutes nothing anew.
TEST(Sound, ATriggerBeforeTheWatchsFirstTickUndoesTheMutesAndMutesNothing) {
    SoundDesk f;
    f.Toggle();
    EndTheRun(f);
    f.audio.AddSession(u"player-new", 0x10);
    const std::unique_ptr<WindowHider> run = NextRun(f, true);
    WindowHider& next = *run;
    next.RecoverHiddenWindows();
    ASSERT_EQ(next.WindowsHidden(), 1);
    const std::size_t before = f.audio.muteCalls.size();
    next.ToggleWindows();
    EXPECT_EQ(next.WindowsHidden(), 0);
    for (std::size_t i = before; i < f.audio.muteCalls.size(); ++i) {
        EXPECT_FALSE(f.audio.muteCalls[i].mute) << Name(f.audio.muteCalls[i].id) << " muted";
    }
    EXPECT_FALSE(f.audio.Muted(u"child"));
    EXPECT_FALSE(f.audio.Muted(u"player"));
    EXPECT_FALSE(f.audio.Muted(u"player-new"));
    EXPECT_TRUE(f.audio.Muted(u"player-muted"));
}

TEST(Sound, AnotherCopysRecordIsTakenOnlyOnceItsRunHasEnded) {
    SoundDesk f;
    const std::u16string other = u"D:\\old\\Drovaly.exe";
    f.audio.Find(u"child")->muted = true;
    const SoundRecord theirs{5, {{u"child", {0x11, 0x11 + 1000}, true}}};
    f.registry.sessionValues[other + kSoundRecordSuffix] = EncodeSoundRecord(theirs);
    // Its windows' record is still there: that copy may still run.
    f.registry.sessionValues[other] = "its windows";
    f.hider.RecoverHiddenWindows();
    EXPECT_TRUE(f.audio.Muted(u"child"));
    EXPECT_EQ(f.registry.sessionValues.count(other + kSoundRecordSuffix), 1u);
    // Gone: its run has ended.
    f.registry.sessionValues.erase(other);
    WindowHider next(f.HiderServices(), PasswordGate{});
    next.RecoverHiddenWindows();
    EXPECT_FALSE(f.audio.Muted(u"child"));
    EXPECT_EQ(f.registry.sessionValues.count(other + kSoundRecordSuffix), 0u);
}

TEST(Sound, AFailureIsToldOnceWhenTheDeskIsBackAndNeverStopsTheHideOrTheRestore) {
    struct Row {
        const char* name;
        std::function<void(SoundDesk&)> atHide, afterHide;
    };
    const Row rows[] = {
        {"the sessions cannot be listed", [](SoundDesk& f) { f.audio.listFails = true; }, {}},
        {"a mute is refused", [](SoundDesk& f) { f.audio.muteRefused.insert(u"player"); }, {}},
        {"an unmute is refused", {}, [](SoundDesk& f) { f.audio.muteRefused.insert(u"child"); }},
        {"the record cannot be written",
         [](SoundDesk& f) { f.registry.sessionWriteFails = true; },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SoundDesk f;
        for (int round = 0; round < 2; ++round) {
            if (row.atHide) row.atHide(f);
            f.Toggle();
            EXPECT_EQ(f.hider.WindowsHidden(), 1);
            EXPECT_FALSE(f.desktop.Visible(f.player));
            if (row.afterHide) row.afterHide(f);
            f.Wait();
            EXPECT_EQ(f.SoundFailuresTold(), round) << "told while the desk is hidden";
            f.Toggle();
            EXPECT_EQ(f.hider.WindowsHidden(), 0);
            f.desktop.Advance(100);
            EXPECT_TRUE(f.desktop.Visible(f.player));
            EXPECT_EQ(f.SoundFailuresTold(), 1) << "round " << round;
        }
    }
}

TEST(Sound, AMuteTheRestoreCouldNotUndoIsTriedAgainAndStaysRecorded) {
    SoundDesk f;
    f.Toggle();
    f.audio.muteRefused.insert(u"child");
    f.Toggle();
    EXPECT_TRUE(f.audio.Muted(u"child"));
    SoundRecord record;
    ASSERT_TRUE(f.Recorded(record));
    ASSERT_EQ(record.entries.size(), 1u);
    EXPECT_EQ(record.entries[0].session, u"child");
    f.audio.muteRefused.clear();
    f.Toggle();
    f.Toggle();
    EXPECT_FALSE(f.audio.Muted(u"child"));
    EXPECT_FALSE(f.Recorded(record));
}

TEST(Sound, TheSessionsMetNeverFillTheListAndOneThatCannotBeRecordedIsNotMuted) {
    SoundDesk f;
    const int many = kSoundEntriesCapacity + 44;
    auto id = [](int i) {
        return u"s" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
               std::u16string(static_cast<std::size_t>(1 + i / 26), u'x');
    };
    for (int i = 0; i < many; ++i) f.audio.AddSession(id(i), 0x10);
    f.Toggle();
    int muted = 0;
    for (int i = 0; i < many; ++i) muted += f.audio.Muted(id(i)) ? 1 : 0;
    // player and child take two places, player-muted a third.
    EXPECT_EQ(muted, kSoundEntriesCapacity - 3);
    SoundRecord record;
    ASSERT_TRUE(f.Recorded(record));
    EXPECT_EQ(static_cast<int>(record.entries.size()), kSoundEntriesCapacity);
    // Sessions that end make room for those that come.
    for (int i = 0; i < 100; ++i) f.audio.EndSession(id(i));
    f.Wait();
    for (int i = 100; i < many; ++i) EXPECT_TRUE(f.audio.Muted(id(i))) << i;
    ASSERT_TRUE(f.Recorded(record));
    EXPECT_EQ(static_cast<int>(record.entries.size()), many - 100 + 3);
    f.Toggle();
    for (int i = 100; i < many; ++i) EXPECT_FALSE(f.audio.Muted(id(i))) << i;
}

TEST(SoundRecordFile, RoundTripAndAnythingButAWholeRecordIsRefused) {
    const SoundRecord sample{0x01D9'0000'1234'5678ull,
                             {{u"{0.0.0.00000000}.{a}|x%b{1}", {7, 0x01D9'1111'2222'3333ull}, true},
                              {u"\u30B5", {8, 9}, false}}};
    const std::string bytes = EncodeSoundRecord(sample);
    SoundRecord read;
    ASSERT_TRUE(DecodeSoundRecord(bytes, kSoundEntriesCapacity, read));
    EXPECT_EQ(read.hiddenAt, sample.hiddenAt);
    EXPECT_EQ(read.entries, sample.entries);
    EXPECT_EQ(bytes.substr(0, 4), "DVSD");

    // Damages, each with its checksum made right again where the row says.
    auto resum = [](std::string b) {
        b.resize(b.size() - 4);
        std::uint32_t hash = 2166136261u;
        for (unsigned char c : b) hash = (hash ^ c) * 16777619u;
        return b + testbytes::Le32(hash);
    };
    auto at = [&](std::size_t offset, std::uint32_t value) {
        std::string b = bytes;
        b.replace(offset, 4, testbytes::Le32(value));
        return resum(b);
    };
    struct Row {
        const char* name;
        std::string bytes;
        int capacity;
    };
    const Row rows[] = {
        {"empty", "", kSoundEntriesCapacity},
        {"cut short", bytes.substr(0, bytes.size() - 1), kSoundEntriesCapacity},
        {"a byte changed",
         [&] {
             std::string b = bytes;
             b[30] ^= 1;
             return b;
         }(),
         kSoundEntriesCapacity},
        {"another version", at(4, 2), kSoundEntriesCapacity},
        {"the windows' record", EncodeHiddenRecord(fakes::SampleRecord()), kSoundEntriesCapacity},
        {"more entries than the capacity", bytes, 1},
        {"a count beyond the bytes", at(16, 3), kSoundEntriesCapacity},
        {"an unknown flag", at(20 + 12, 3), kSoundEntriesCapacity},
        {"an empty identifier", at(20 + 16, 0), kSoundEntriesCapacity},
        {"an identifier beyond the bytes", at(20 + 16, 1000), kSoundEntriesCapacity},
        {"an identifier beyond the limit", at(20 + 16, kSessionIdLimit + 1), kSoundEntriesCapacity},
        {"bytes after the last entry", resum(bytes.substr(0, bytes.size() - 4) + "xx" + "0000"),
         kSoundEntriesCapacity},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SoundRecord out = sample;
        EXPECT_FALSE(DecodeSoundRecord(row.bytes, row.capacity, out));
        EXPECT_EQ(out.entries, sample.entries) << "filled from a refused record";
    }
}

}  // namespace
}  // namespace drovaly
