// Windows left hidden by a run that ended come back under the next run's
// control: the record of the hide in progress, its reading at start-up, and
// the identity check that keeps a restore off windows that are not ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Bytes.h"
#include "texts/Texts.h"
#include "fakes/FakePlatform.h"
#include "hiding/HiddenRecord.h"

namespace drovaly {
namespace {

using fakes::FakeDesktop;
using fakes::FakePasswordPrompt;
using testbytes::Le32;

// Three entries: a hidden window that had the focus, one with flags 0 whose creation time is 0,
// and a hidden window marked late. The first and third share one process identity.
HiddenRecord SampleRecord() {
    HiddenRecord record;
    record.passwordRequired = true;
    record.entries = {{0x10010, {7, 0x01D9'1234'5678'9ABCull}, kEntryHidden | kEntryFocus},
                      {0xFFFF8004u, {0x2A0, 0}, 0},
                      {0x10020, {7, 0x01D9'1234'5678'9ABCull}, kEntryHidden | kEntryLate}};
    return record;
}

// The record of the hide in progress as the session keeps it: a value named
// after the executable.
const std::u16string kRecordName = u"C:\\Program Files\\Drovaly\\Drovaly.exe";

// True when the session store has a value under the executable's path.
bool HasRecord(const fakes::FormOnFakes& f) { return f.registry.sessionValues.count(kRecordName); }

// Gives the raw bytes of the record, or an empty string when there is no value, which the decoder
// refuses like any other incomplete record.
std::string RecordBytes(const fakes::FormOnFakes& f) {
    auto it = f.registry.sessionValues.find(kRecordName);
    return it == f.registry.sessionValues.end() ? std::string() : it->second;
}

// What an earlier version wrote: no flags per entry.
std::string VersionOneRecord(const std::vector<HiddenRecordEntry>& entries) {
    // Version 1 layout: the magic, version 1, a 0 word and the count, then per entry the window,
    // the process id and the creation time as low half then high half. There is no flags word, so
    // each entry takes 16 bytes.
    std::string body =
        "DVHD" + Le32(1) + Le32(0) + Le32(static_cast<std::uint32_t>(entries.size()));
    for (const HiddenRecordEntry& e : entries) {
        body += Le32(e.window) + Le32(e.identity.processId) +
                Le32(static_cast<std::uint32_t>(e.identity.processCreated)) +
                Le32(static_cast<std::uint32_t>(e.identity.processCreated >> 32));
    }
    // The checksum folds each body byte in with an XOR and then a multiply, in the FNV-1a style,
    // and is appended after the body.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : body) hash = (hash ^ c) * 16777619u;
    return body + Le32(hash);
}

// The body is a 16-byte head (magic, version 2, flags 1 for passwordRequired, count 3) and then 20
// bytes per entry: window, process id, creation time low then high half, and the entry flags. The
// 3 and 5 are the first and third entries' flags. The last 4 of the 80 bytes are the checksum, so
// only the length and the body are compared before the round trip.
TEST(HiddenRecordFile, ByteLayoutAndRoundTrip) {
    const std::string bytes = EncodeHiddenRecord(SampleRecord());
    const std::string body = "DVHD" + Le32(2) + Le32(1) + Le32(3) +                           //
                             Le32(0x10010) + Le32(7) + Le32(0x56789ABC) + Le32(0x01D91234) +  //
                             Le32(3) +                                                        //
                             Le32(0xFFFF8004u) + Le32(0x2A0) + Le32(0) + Le32(0) + Le32(0) +  //
                             Le32(0x10020) + Le32(7) + Le32(0x56789ABC) + Le32(0x01D91234) +  //
                             Le32(5);
    ASSERT_EQ(bytes.size(), body.size() + 4);
    EXPECT_EQ(bytes.substr(0, body.size()), body);

    HiddenRecord read;
    // The capacity bounds how many entries the decoder accepts; a row below refuses a record of
    // three entries with a capacity of 1.
    ASSERT_TRUE(DecodeHiddenRecord(bytes, kHiddenWindowsCapacity, read));
    EXPECT_TRUE(read.passwordRequired);
    EXPECT_EQ(read.entries, SampleRecord().entries);
}

// A version 1 record carries no flag words, so the decoder gives every entry kEntryHidden alone.
TEST(HiddenRecordFile, AnEarlierVersionsRecordIsReadAsHiddenWindows) {
    const std::vector<HiddenRecordEntry> entries = {{0x10010, {7, 0x01D9'1234'5678'9ABCull}, 0},
                                                    {0x10014, {8, 1008}, 0}};
    HiddenRecord read;
    ASSERT_TRUE(DecodeHiddenRecord(VersionOneRecord(entries), kHiddenWindowsCapacity, read));
    ASSERT_EQ(read.entries.size(), 2u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(read.entries[i].window, entries[i].window);
        EXPECT_EQ(read.entries[i].identity, entries[i].identity);
        EXPECT_EQ(read.entries[i].flags, static_cast<std::uint32_t>(kEntryHidden));
    }
}

// Each row must make the decoder return false: a short or longer record, a wrong magic or version,
// a version 1 body under version 2, undefined flags, no entries, too many entries, or a count
// larger than the file.
TEST(HiddenRecordFile, AnythingButAWholeRecordIsRefused) {
    const std::string good = EncodeHiddenRecord(SampleRecord());
    HiddenRecord none;
    const std::string empty = EncodeHiddenRecord(none);
    struct Row {
        const char* name;
        std::string bytes;
        int capacity;
    } rows[] = {
        {"empty file", "", 1024},
        {"head only", good.substr(0, 16), 1024},
        {"cut in the last entry", good.substr(0, good.size() - 7), 1024},
        {"one byte more", good + "x", 1024},
        {"journal instead", "HWND" + Le32(1) + Le32(0x10010), 1024},
        {"other magic", "XVHD" + good.substr(4), 1024},
        {"other version", good.substr(0, 4) + Le32(3) + good.substr(8), 1024},
        {"an earlier version's length with this version's number",
         good.substr(0, 4) + Le32(2) + VersionOneRecord({{0x10010, {7, 1007}, 0}}).substr(8), 1024},
        {"unknown entry flag",
         [&] {
             // Entry flag 8 is not a defined bit. The record is freshly encoded, so its checksum
             // is right and the refusal comes from the flag alone.
             HiddenRecord odd = SampleRecord();
             odd.entries[0].flags = 8;
             return EncodeHiddenRecord(odd);
         }(),
         1024},
        {"unknown flag", good.substr(0, 8) + Le32(3) + good.substr(12), 1024},
        {"no entries", empty, 1024},
        {"more entries than the list holds", good, 1},
        {"count larger than the file", good.substr(0, 12) + Le32(0x7FFFFFFF) + good.substr(16),
         1024},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HiddenRecord read;
        EXPECT_FALSE(DecodeHiddenRecord(row.bytes, row.capacity, read));
    }
    // Any single damaged byte, the checksum's own included, is caught.
    for (std::size_t i = 0; i < good.size(); ++i) {
        // XOR with 0x40 flips exactly one bit. The checksum covers every body byte and is itself
        // compared, so each of the 80 positions must fail.
        std::string damaged = good;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x40);
        HiddenRecord read;
        EXPECT_FALSE(DecodeHiddenRecord(damaged, 1024, read)) << "byte " << i;
    }
}

// A desktop with two other programs, their windows hidden by a run that then
// ended without a restore.
struct EndedRun : fakes::FormOnFakes {
    // A scripted prompt: the tests set its answers and read how many times it was shown.
    FakePasswordPrompt dialog;
    Hwnd32 editor1 = 0, editor2 = 0, viewer = 0;
    // Process 1 owns two windows and process 2 owns one; the form is created before PasswordDlg is
    // pointed at the fake prompt.
    EndedRun() {
        desktop.AddProcess(1, "C:\\apps\\editor.exe");
        desktop.AddProcess(2, "C:\\apps\\viewer.exe");
        editor1 = desktop.AddWindow({1});
        editor2 = desktop.AddWindow({1});
        viewer = desktop.AddWindow({2});
        EXPECT_TRUE(form.FormCreate());
        form.PasswordDlg = &dialog;
    }
    // One toggle hides all three windows and must leave the session record behind. StartAgain then
    // makes the next run's form, which the tests check against this same desktop and registry.
    void HideAndEnd() {
        form.Hider.ToggleWindows();
        ASSERT_EQ(form.Hider.WindowsHidden(), 1);
        ASSERT_TRUE(HasRecord(*this));
    }
    // Counts kSwShowNa requests for one window; a restore asks each window it takes back to show
    // once.
    int ShowRequestsFor(Hwnd32 window) const {
        int n = 0;
        for (const auto& r : desktop.Requests()) n += r.window == window && r.command == kSwShowNa;
        return n;
    }
};

// For both kinds of start, the next run holds all three windows as hidden but shows none by
// itself. PasswordRequired and the check box stay off because no password was set. One toggle then
// shows all three, removes the record and closes every process handle it opened.
TEST(Recovery, TheNextRunTakesBackWhatTheEndedRunHidAndOneTriggerShowsIt) {
    for (bool autorun : {false, true}) {
        SCOPED_TRACE(autorun ? "start at logon" : "plain start");
        EndedRun r;
        r.HideAndEnd();
        auto next = r.StartAgain(autorun);
        EXPECT_EQ(next->Hider.WindowsHidden(), 1);
        EXPECT_EQ(next->Hider.HiddenCount(), 3);
        EXPECT_EQ(next->Hider.PasswordRequired(), 0);
        EXPECT_FALSE(next->CheckBox2.Checked());
        EXPECT_EQ(r.desktop.CountRequests(kSwShowNa), 0) << "nothing is shown at start by itself";
        EXPECT_FALSE(r.desktop.Visible(r.editor1));

        next->PasswordDlg = &r.dialog;
        next->Hider.ToggleWindows();
        for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_TRUE(r.desktop.Visible(w));
        EXPECT_EQ(next->Hider.WindowsHidden(), 0);
        EXPECT_FALSE(HasRecord(r)) << "a restore removes the record";
        EXPECT_EQ(r.desktop.OpenProcessHandles(), 0) << "a process handle was left open";
    }
}

// Each change is made after the hide and before StartAgain, so the next run must check every entry
// against the desk as it is now. takenBack indexes all[] in the order of the record.
TEST(Recovery, OnlyWindowsThatStillMatchAreTakenBack) {
    struct Row {
        const char* name;
        void (*change)(EndedRun&);
        std::vector<int> takenBack;  // 0 editor1, 1 editor2, 2 viewer
    } rows[] = {
        {"nothing changed", [](EndedRun&) {}, {0, 1, 2}},
        {"the editor ended", [](EndedRun& r) { r.desktop.EndProcess(1); }, {2}},
        {"the editor's id passed to a new process that kept the handles",
         [](EndedRun& r) {
             // Process id 1 comes back with another creation time, 99999, so the identity of both
             // editor windows no longer matches.
             r.desktop.EndProcess(1, true);
             r.desktop.AddProcess(1, "C:\\apps\\other.exe", FakeDesktop::Access::Full, 99999);
         },
         {2}},
        {"a handle now belongs to another program's window",
         [](EndedRun& r) { r.desktop.ReassignWindow(r.editor2, 2); },
         {0, 2}},
        {"a window was shown meanwhile",
         [](EndedRun& r) { r.desktop.SetVisible(r.viewer, true); },
         {0, 1}},
        {"every window is gone",
         [](EndedRun& r) {
             r.desktop.EndProcess(1);
             r.desktop.EndProcess(2);
         },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EndedRun r;
        r.HideAndEnd();
        // Taken before the change, since a change can end the process that owns the windows.
        const Hwnd32 all[3] = {r.editor1, r.editor2, r.viewer};
        row.change(r);
        auto next = r.StartAgain();
        std::vector<Hwnd32> expected;
        for (int i : row.takenBack) expected.push_back(all[i]);
        // Only the first HiddenCount slots of HiddenWindows are in use, and their order must match
        // the record's.
        EXPECT_EQ(
            std::vector<Hwnd32>(next->Hider.HiddenWindows().begin(),
                                next->Hider.HiddenWindows().begin() + next->Hider.HiddenCount()),
            expected);
        EXPECT_EQ(next->Hider.WindowsHidden(), expected.empty() ? 0 : 1);
        EXPECT_EQ(HasRecord(r), !expected.empty()) << "a record with no matching window is removed";

        if (!expected.empty()) {
            // The record now holds only what was taken back.
            HiddenRecord record;
            ASSERT_TRUE(DecodeHiddenRecord(RecordBytes(r), 1024, record));
            EXPECT_EQ(record.entries.size(), expected.size());
        }
        // The restore then asks each taken-back window to show exactly once and sends the others
        // no request.
        next->PasswordDlg = &r.dialog;
        next->Hider.ToggleWindows();
        for (Hwnd32 w : all) {
            const bool ours = std::find(expected.begin(), expected.end(), w) != expected.end();
            EXPECT_EQ(r.ShowRequestsFor(w), ours ? 1 : 0) << "window " << w;
        }
    }
}

// The password is ticked, set and saved before the hide, so the next run finds it required. The
// prompt answers wrong, then Cancel, then right; the first two toggles show nothing and only the
// third restores, after three shows.
TEST(Recovery, ALockedHideStaysLockedAfterTheRunEnds) {
    EndedRun r;
    r.form.CheckBox2.ClickedByUser();
    r.form.Edit2.SetText("secret");
    r.form.SaveSettings();
    r.HideAndEnd();

    auto next = r.StartAgain();
    EXPECT_TRUE(next->CheckBox2.Checked());
    EXPECT_EQ(next->Hider.PasswordRequired(), 1);
    next->PasswordDlg = &r.dialog;
    r.dialog.answers = {
        {kModalResultOk, "wrong"}, {kModalResultCancel, ""}, {kModalResultOk, "secret"}};
    next->Hider.ToggleWindows();
    next->Hider.ToggleWindows();
    EXPECT_EQ(r.desktop.CountRequests(kSwShowNa), 0);
    EXPECT_FALSE(r.desktop.Visible(r.editor1));
    next->Hider.ToggleWindows();
    EXPECT_EQ(r.dialog.shows, 3);
    EXPECT_TRUE(r.desktop.Visible(r.editor1));
}

// The tick comes after the hide has written its record, so the record must be written again for
// the next run to find the box ticked.
TEST(Recovery, APasswordTickedWhileHiddenReachesTheRecord) {
    EndedRun r;
    r.HideAndEnd();
    r.form.CheckBox2.ClickedByUser();
    EXPECT_TRUE(r.StartAgain()->CheckBox2.Checked());
}

// Each bad input is tried both as the session value and as the older file. The start must delete
// either one, leave WindowsHidden and HiddenCount at 0, and send no request to any window.
TEST(Recovery, DamagedOrForeignRecordsAreRemovedAndTouchNoWindow) {
    const std::string good = EncodeHiddenRecord(SampleRecord());
    const std::string rows[] = {"", "garbage", good.substr(0, good.size() - 1),
                                "HWND" + Le32(1) + Le32(0x10010), std::string(40000, '\x01')};
    for (bool inFile : {false, true}) {
        for (const std::string& bytes : rows) {
            SCOPED_TRACE(std::to_string(bytes.size()) + (inFile ? " bytes in the file" : " bytes"));
            fakes::FormOnFakes f;
            // This window is already invisible, so a bad record taken back by mistake would show
            // up as a request for it.
            const Hwnd32 hidden = f.desktop.AddWindow({1, fakes::kWsCaption, "x", false});
            const Hwnd32 shown = f.desktop.AddWindow({});
            if (inFile) {
                f.files.WriteAll(kHiddenRecordFile, bytes);
            } else {
                f.registry.sessionValues[kRecordName] = bytes;
            }
            ASSERT_TRUE(f.form.FormCreate());
            EXPECT_EQ(f.form.Hider.WindowsHidden(), 0);
            EXPECT_EQ(f.form.Hider.HiddenCount(), 0);
            EXPECT_FALSE(f.files.Exists(kHiddenRecordFile));
            EXPECT_FALSE(HasRecord(f));
            EXPECT_TRUE(f.desktop.Requests().empty());
            EXPECT_FALSE(f.desktop.Visible(hidden));
            EXPECT_TRUE(f.desktop.Visible(shown));
        }
    }
}

// The older file lists three windows, but only editor1 and viewer are invisible. The start takes
// back just those two, writes them into the session record and deletes the file; the toggle then
// leaves all three visible.
TEST(Recovery, AnEarlierVersionsFileIsTakenBackOnceAndMovesToTheSession) {
    EndedRun r;
    const Hwnd32 hiddenByIt[] = {r.editor1, r.viewer};
    for (Hwnd32 w : hiddenByIt) r.desktop.SetVisible(w, false);
    r.files.WriteAll(kHiddenRecordFile, VersionOneRecord({{r.editor1, {1, 1001}, 0},
                                                          {r.editor2, {1, 1001}, 0},
                                                          {r.viewer, {2, 1002}, 0}}));
    auto next = r.StartAgain();
    // editor2 is visible: the earlier version listed it without hiding it.
    EXPECT_EQ(std::vector<Hwnd32>(next->Hider.HiddenWindows().begin(),
                                  next->Hider.HiddenWindows().begin() + next->Hider.HiddenCount()),
              (std::vector<Hwnd32>{r.editor1, r.viewer}));
    EXPECT_FALSE(r.files.Exists(kHiddenRecordFile));
    HiddenRecord record;
    ASSERT_TRUE(DecodeHiddenRecord(RecordBytes(r), 1024, record));
    EXPECT_EQ(record.entries.size(), 2u);
    next->PasswordDlg = &r.dialog;
    next->Hider.ToggleWindows();
    for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_TRUE(r.desktop.Visible(w));
}

// An earlier version's file goes only once it was read whole and its windows
// are in the session's record: a file that cannot be opened now, or whose
// windows cannot be recorded, stays for the next start.
TEST(Recovery, AnEarlierVersionsFileStaysUntilItsWindowsAreInTheSessionsRecord) {
    // Each row makes the move fail in one way: the file is reported busy to every try, or the
    // session write fails.
    struct Row {
        const char* name;
        void (*arrange)(EndedRun&);
    } rows[] = {
        {"another program holds the file",
         [](EndedRun& r) {
             r.files.busyName = kHiddenRecordFile;
             r.files.busyTimes = 1000;
         }},
        {"the session's record cannot be written",
         [](EndedRun& r) { r.registry.sessionWriteFails = true; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EndedRun r;
        for (Hwnd32 w : {r.editor1, r.viewer}) r.desktop.SetVisible(w, false);
        const std::string bytes =
            VersionOneRecord({{r.editor1, {1, 1001}, 0}, {r.viewer, {2, 1002}, 0}});
        r.files.WriteAll(kHiddenRecordFile, bytes);
        row.arrange(r);
        // The start must not delete a file whose windows it could not move, and the file's bytes
        // stay exactly as written.
        r.StartAgain();
        EXPECT_TRUE(r.files.Exists(kHiddenRecordFile)) << "its windows would be lost";
        EXPECT_EQ(r.files.ReadAll(kHiddenRecordFile), bytes);

        // The next start, with the file free and the record writable.
        r.files.busyTimes = 0;
        r.registry.sessionWriteFails = false;
        auto next = r.StartAgain();
        EXPECT_EQ(next->Hider.HiddenCount(), 2);
        EXPECT_FALSE(r.files.Exists(kHiddenRecordFile));
        HiddenRecord record;
        ASSERT_TRUE(DecodeHiddenRecord(RecordBytes(r), 1024, record));
        EXPECT_EQ(record.entries.size(), 2u);
    }
}

// Every record of the session's key is taken back, whichever copy wrote it;
// one whose windows are not of this desk is left to its copy.
TEST(Recovery, ACopyInAnotherFolderTakesBackWhatAnEndedRunLeftHidden) {
    // The ended run's record sits under the first executable path. A second value, under another
    // path, lists a window that is not on this desk, and the new run starts from a third path.
    EndedRun r;
    r.HideAndEnd();
    // A record of a copy in another logon of the same user: its windows are
    // not on this desk.
    HiddenRecord elsewhere;
    elsewhere.entries = {{0x7777, {42, 4242}, kEntryHidden}};
    const std::u16string otherLogon = u"D:\\Tools\\Drovaly.exe";
    r.registry.sessionValues[otherLogon] = EncodeHiddenRecord(elsewhere);

    // The new run writes under its own module path. The ended run's three entries move there, its
    // old value goes, and the other path's value stays byte for byte.
    r.module.path = u"C:\\Users\\me\\Downloads\\Drovaly-1.3.0-x86\\Drovaly.exe";
    auto next = r.StartAgain();
    EXPECT_EQ(next->Hider.WindowsHidden(), 1);
    EXPECT_EQ(next->Hider.HiddenCount(), 3) << "the ended run's windows were not taken back";
    EXPECT_FALSE(HasRecord(r)) << "the ended copy's record stayed beside the new one";
    ASSERT_TRUE(r.registry.sessionValues.count(r.module.path));
    HiddenRecord record;
    ASSERT_TRUE(DecodeHiddenRecord(r.registry.sessionValues[r.module.path], 1024, record));
    EXPECT_EQ(record.entries.size(), 3u);
    EXPECT_EQ(r.registry.sessionValues[otherLogon], EncodeHiddenRecord(elsewhere))
        << "a record none of whose windows is on this desk was touched";

    next->PasswordDlg = &r.dialog;
    next->Hider.ToggleWindows();
    for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_TRUE(r.desktop.Visible(w));
    // The restore removes the record under the new path as well.
    EXPECT_FALSE(r.registry.sessionValues.count(r.module.path));
}

// A record kept in a key that outlives a restart is of an earlier boot: an
// entry known only by its process id may match any window now, and is never
// taken back; the first trigger hides the desk.
TEST(Recovery, ARecordThatOutlivedARestartShowsNothing) {
    // A stable session key makes the record one that outlived a restart. Process 5 now cannot be
    // opened, and in both rows the start takes nothing back, removes the record and makes the key
    // go at restart again. The first toggle then hides rather than restores.
    struct Row {
        const char* name;
        WindowIdentity identity;  // as the record has it
    } rows[] = {
        {"an owner that could not be opened at the hide", {5, 0}},
        {"an owner with its creation time", {5, 0x01D9'0000'0000'0001ull}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes::FormOnFakes f;
        f.registry.sessionKeyStable = true;
        HiddenRecord old;
        // After the restart the handle is a hidden window of a process that
        // got the same id.
        f.desktop.AddProcess(5, "C:\\apps\\new.exe", FakeDesktop::Access::CannotOpen);
        const Hwnd32 window = f.desktop.AddWindow({5, fakes::kWsCaption, "x", false});
        const Hwnd32 shown = f.desktop.AddWindow({5});
        old.entries = {{window, row.identity, kEntryHidden}};
        f.registry.sessionValues[kRecordName] = EncodeHiddenRecord(old);
        // The key is stable, so the value survives the restart; the check after it confirms the
        // start has a record to deal with.
        f.registry.Restart();
        ASSERT_TRUE(HasRecord(f));

        ASSERT_TRUE(f.form.FormCreate());
        EXPECT_EQ(f.form.Hider.WindowsHidden(), 0);
        EXPECT_EQ(f.form.Hider.HiddenCount(), 0);
        EXPECT_FALSE(HasRecord(f));
        EXPECT_FALSE(f.registry.sessionKeyStable) << "the key was not made again to go at restart";
        f.form.Hider.ToggleWindows();
        EXPECT_FALSE(f.desktop.Visible(shown)) << "the first trigger did not hide the desk";
        EXPECT_FALSE(f.desktop.Visible(window));
        EXPECT_EQ(f.desktop.CountRequests(kSwShowNa), 0);
    }
}

// The viewer is excluded and editor2 is active, and a new window appears during the hide's message
// step. The hook keeps a copy of the record as it stands at each window's first hide request.
TEST(Recovery, TheRecordHoldsEveryWindowBeforeItsFirstHideRequest) {
    EndedRun r;
    fakes::ExcludePrograms(r.form.Hider, {"C:\\apps\\viewer.exe"});
    Hwnd32 late = 0;
    // What the record says at the moment each hide request goes out.
    std::map<Hwnd32, std::string> atRequest;
    // Only the first kSwHide of each window is kept, so a follow-up pass asking again cannot
    // overwrite what the record held at the first ask.
    r.desktop.onRequest = [&](const FakeDesktop::ShowRequest& request) {
        if (request.command == kSwHide && !atRequest.count(request.window)) {
            atRequest[request.window] = RecordBytes(r);
        }
    };
    r.application.onProcessMessages = [&] { late = r.desktop.AddWindowOnTop({1}); };
    r.desktop.Activate(r.editor2);  // the focus, and the top
    r.form.Hider.ToggleWindows();

    HiddenRecord record;
    ASSERT_TRUE(DecodeHiddenRecord(atRequest[r.editor2], 1024, record))
        << "the first request went out before the record";
    // The focused window comes first, then editor1. The excluded viewer is listed with flags 0,
    // recorded but not hidden.
    EXPECT_EQ(record.entries,
              (std::vector<HiddenRecordEntry>{{r.editor2, {1, 1001}, kEntryHidden | kEntryFocus},
                                              {r.editor1, {1, 1001}, kEntryHidden},
                                              {r.viewer, {2, 1002}, 0}}));
    // A follow-up pass records the window it found before asking it to hide.
    ASSERT_NE(late, 0u);
    ASSERT_TRUE(DecodeHiddenRecord(atRequest[late], 1024, record));
    ASSERT_EQ(record.entries.size(), 4u);
    // The late window is appended as the fourth entry, marked with both kEntryHidden and
    // kEntryLate.
    EXPECT_EQ(record.entries[3], (HiddenRecordEntry{late, {1, 1001}, kEntryHidden | kEntryLate}));
    EXPECT_FALSE(record.passwordRequired);

    r.form.Hider.ToggleWindows();
    EXPECT_FALSE(HasRecord(r)) << "a restore removes the record";
}

// Batches double from 16, so 1, 16, 17, 100 and 300 windows take 1, 1, 2, 3 and 5 writes. For 100
// windows, for example, the batches cover 16, 48 and 112. Each hide request must find its window
// marked kEntryHidden in the value stored at that moment.
TEST(Recovery, OnALargeDeskEveryRequestFindsItsWindowRecordedAndTheRecordsAreFew) {
    for (int count : {1, 16, 17, 100, 300}) {
        SCOPED_TRACE(count);
        fakes::FormOnFakes f;
        ASSERT_TRUE(f.form.FormCreate());
        // The windows are spread over processes 1 to 5 by i % 5.
        for (int i = 0; i < count; ++i)
            f.desktop.AddWindow({static_cast<std::uint32_t>(1 + i % 5)});
        int unrecorded = 0;
        f.desktop.onRequest = [&](const FakeDesktop::ShowRequest& request) {
            HiddenRecord record;
            bool found = DecodeHiddenRecord(RecordBytes(f), 1024, record);
            found = found && std::any_of(record.entries.begin(), record.entries.end(),
                                         [&](const HiddenRecordEntry& e) {
                                             return e.window == request.window &&
                                                    (e.flags & kEntryHidden) != 0;
                                         });
            unrecorded += !found;
        };
        const int writesBefore = f.registry.sessionWrites;
        f.form.Hider.ToggleWindows();
        EXPECT_EQ(f.desktop.CountRequests(kSwHide), count);
        EXPECT_EQ(unrecorded, 0) << "a window was asked to hide before it was recorded";
        // Batches of 16, 32, 64, ...: a handful of writes, however many windows.
        int batches = 0;
        for (int taken = 0, batch = 16; taken < count; taken += batch, batch *= 2) ++batches;
        EXPECT_EQ(f.registry.sessionWrites - writesBefore, batches);
    }
}

// With a write budget of 0 no file can be written, yet the record lives in the session store, so
// the next run still takes back all three windows.
TEST(Recovery, TheRecordNeedsNoFolderToWriteTo) {
    EndedRun r;
    r.files.writeBudget = 0;  // no file can be written
    r.HideAndEnd();
    auto next = r.StartAgain();
    EXPECT_EQ(next->Hider.HiddenCount(), 3);
    next->PasswordDlg = &r.dialog;
    next->Hider.ToggleWindows();
    for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_TRUE(r.desktop.Visible(w));
}

// The hide goes on when its record cannot be written, and the user is told
// once a run that an end of the program would now leave the windows hidden.
TEST(Recovery, ARecordThatCannotBeWrittenIsToldOnceARun) {
    // Every session write fails here, yet each hide still hides all three windows.
    EndedRun r;
    r.registry.sessionWriteFails = true;
    // Never in front of whoever the desk is hidden from: not while hidden,
    // and told once the desk is shown again.
    r.form.Hider.ToggleWindows();
    for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_FALSE(r.desktop.Visible(w));
    EXPECT_TRUE(r.boxes.shown.empty()) << "the box came up while the desk was hidden";
    r.form.Hider.ToggleWindows();
    for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_TRUE(r.desktop.Visible(w));
    ASSERT_EQ(r.boxes.shown.size(), 1u) << "the desk is back and the user was not told";
    // Two more hides and a restore, each hide of which writes the record.
    for (int toggle = 0; toggle < 3; ++toggle) r.form.Hider.ToggleWindows();
    for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_FALSE(r.desktop.Visible(w));
    ASSERT_EQ(r.boxes.shown.size(), 1u);
    EXPECT_EQ(r.boxes.shown[0].text, texts::kRecordFailed);
    EXPECT_EQ(r.boxes.shown[0].caption, texts::kApplicationTitle);
    EXPECT_TRUE(r.boxes.shown[0].detached) << "the box held up the hide";
    EXPECT_GE(r.registry.sessionWrites, 3) << "each hide tried its record";

    // A record written again is no failure.
    EndedRun fine;
    fine.form.Hider.ToggleWindows();
    fine.form.Hider.ToggleWindows();
    EXPECT_TRUE(fine.boxes.shown.empty());
}

// The hide records all three windows. Then editor2's handle or its process changes and the window
// is made invisible. The restore must send editor2 no show request, while viewer still gets one
// and the hide ends.
TEST(Recovery, ARestoreLeavesAloneAHandleThatAnotherProgramTookOver) {
    struct Row {
        const char* name;
        void (*change)(EndedRun&);
    } rows[] = {
        {"handle now of another program's window",
         [](EndedRun& r) { r.desktop.ReassignWindow(r.editor2, 2); }},
        {"the process's id passed to a new process",
         [](EndedRun& r) {
             r.desktop.EndProcess(1, true);
             r.desktop.AddProcess(1, "C:\\apps\\editor.exe", FakeDesktop::Access::Full, 5555);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EndedRun r;
        r.form.Hider.ToggleWindows();
        row.change(r);
        r.desktop.SetVisible(r.editor2, false);
        r.form.Hider.ToggleWindows();
        EXPECT_EQ(r.ShowRequestsFor(r.editor2), 0);
        EXPECT_EQ(r.ShowRequestsFor(r.viewer), 1);
        EXPECT_EQ(r.form.Hider.WindowsHidden(), 0);
    }
}

// Sixty windows, one of which never hides, give eleven follow-up passes, each counted by one
// sleep. Each of the 5 processes is opened once and its creation time asked once before any
// request. Image names are asked only when the list is not empty, one per process. A path is read
// only when a running file name is on the list under another folder.
TEST(ProcessLooksPerToggle, EachProcessIsLookedAtOnceAHideAndOnceARestore) {
    struct Row {
        const char* name;
        std::vector<std::string> excluded;
        int expectedImageNames;
        int expectedPathReads;
    } rows[] = {
        {"nothing on the list", {}, 0, 0},
        {"five programs on the list, none running",
         {"C:\\a.exe", "C:\\b.exe", "C:\\c.exe", "C:\\d.exe", "C:\\e.exe"},
         5,
         0},
        {"a running program's file name on the list, in another folder",
         {"C:\\a.exe", "D:\\elsewhere\\p3.exe"},
         5,
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes::FormOnFakes f;
        ASSERT_TRUE(f.form.FormCreate());
        fakes::ExcludePrograms(f.form.Hider, row.excluded);
        // 60 windows of 5 processes; one never acts on its hide, so that all
        // eleven follow-up passes look at it again.
        for (std::uint32_t p = 1; p <= 5; ++p)
            f.desktop.AddProcess(p, "C:\\p" + std::to_string(p) + ".exe");
        for (int i = 0; i < 59; ++i) f.desktop.AddWindow({static_cast<std::uint32_t>(1 + i % 5)});
        f.desktop.AddWindow({3, fakes::kWsCaption, "stuck", true, fakes::kNever});

        f.form.Hider.ToggleWindows();
        EXPECT_EQ(f.application.sleeps.size(), 11u);
        // The record, which needs every owner's creation time, is whole
        // before the first request: every time is asked before it.
        ASSERT_GE(f.desktop.Requests().size(), 60u);
        for (std::size_t i = 0; i < 60; ++i) {
            EXPECT_EQ(f.desktop.Requests()[i].creationTimesAskedBefore, 5) << "request " << i;
        }
        EXPECT_EQ(f.desktop.CreationTimeQueries(), 5);
        EXPECT_EQ(f.desktop.ProcessOpens(), 5) << "the hide opened a process more than once";
        EXPECT_EQ(f.desktop.ImageNameQueries(), row.expectedImageNames);
        EXPECT_EQ(f.desktop.ProcessQueries(), row.expectedPathReads);
        EXPECT_EQ(f.desktop.OpenProcessHandles(), 0);

        // The restore opens each process once more and asks its creation time again, bringing both
        // counts to 10.
        f.form.Hider.ToggleWindows();
        EXPECT_EQ(f.desktop.ProcessOpens(), 10) << "the restore opened a process more than once";
        EXPECT_EQ(f.desktop.CreationTimeQueries(), 10);
        // The restore asks everything before its first request.
        for (const auto& request : f.desktop.Requests()) {
            if (request.command != kSwShowNa) continue;
            EXPECT_EQ(request.creationTimesAskedBefore, 10) << "a question came between requests";
        }
        // The restore shows what the hide hid, whatever the list says now:
        // it never asks for an executable.
        EXPECT_EQ(f.desktop.ImageNameQueries(), row.expectedImageNames);
        EXPECT_EQ(f.desktop.ProcessQueries(), row.expectedPathReads);
        EXPECT_EQ(f.desktop.OpenProcessHandles(), 0);
        // All 60 windows get a show request, the one that never hid among them.
        EXPECT_EQ(f.desktop.CountRequests(kSwShowNa), 60);
    }
}

}  // namespace
}  // namespace drovaly
