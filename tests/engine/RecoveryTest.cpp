// The record of the hide in progress: its bytes, damaged and outdated records,
// how often it is written, and the identity check that keeps a restore off
// windows that are not ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "texts/Texts.h"
#include "fakes/FakeServices.h"
#include "fakes/HiddenRecords.h"
#include "hiding/HiddenRecord.h"
#include "hiding/WindowSelection.h"
#include "hiding/WindowHider.h"

namespace drovaly {
namespace {

using fakes::FakeDesktop;
using fakes::HasRecord;
using fakes::kRecordName;
using fakes::RecordBytes;
using fakes::SampleRecord;
using fakes::VersionOneRecord;
using testbytes::Le32;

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
    ASSERT_TRUE(DecodeHiddenRecord(bytes, kHiddenWindowsCapacity, read));
    EXPECT_TRUE(read.passwordRequired);
    EXPECT_EQ(read.entries, SampleRecord().entries);
}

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
        std::string damaged = good;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x40);
        HiddenRecord read;
        EXPECT_FALSE(DecodeHiddenRecord(damaged, 1024, read)) << "byte " << i;
    }
}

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

TEST(Recovery, DamagedOrForeignRecordsAreRemovedAndTouchNoWindow) {
    const std::string good = EncodeHiddenRecord(SampleRecord());
    const std::string rows[] = {"", "garbage", good.substr(0, good.size() - 1),
                                "HWND" + Le32(1) + Le32(0x10010), std::string(40000, '\x01')};
    for (bool inFile : {false, true}) {
        for (const std::string& bytes : rows) {
            SCOPED_TRACE(std::to_string(bytes.size()) + (inFile ? " bytes in the file" : " bytes"));
            fakes::HiderOnFakes f;
            const Hwnd32 hidden = f.desktop.AddWindow({1, fakes::kWsCaption, "x", false});
            const Hwnd32 shown = f.desktop.AddWindow({});
            if (inFile) {
                f.files.WriteAll(kEarlierRecordFile, bytes);
            } else {
                f.registry.sessionValues[kRecordName] = bytes;
            }
            f.Begin();
            EXPECT_EQ(f.hider.WindowsHidden(), 0);
            EXPECT_EQ(f.hider.HiddenWindows().Count(), 0);
            EXPECT_FALSE(f.files.Exists(kEarlierRecordFile));
            EXPECT_FALSE(HasRecord(f));
            EXPECT_TRUE(f.desktop.Requests().empty());
            EXPECT_FALSE(f.desktop.Visible(hidden));
            EXPECT_TRUE(f.desktop.Visible(shown));
        }
    }
}

// A record kept in a key that outlives a restart is of an earlier boot: an
// entry known only by its process id may match any window now, and is never
// taken back; the first trigger hides the desk.
TEST(Recovery, ARecordThatOutlivedARestartShowsNothing) {
    struct Row {
        const char* name;
        WindowIdentity identity;  // as the record has it
    } rows[] = {
        {"an owner that could not be opened at the hide", {5, 0}},
        {"an owner with its creation time", {5, 0x01D9'0000'0000'0001ull}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes::HiderOnFakes f;
        f.registry.sessionKeyStable = true;
        HiddenRecord old;
        // After the restart the handle is a hidden window of a process that
        // got the same id.
        f.desktop.AddProcess(5, "C:\\apps\\new.exe", FakeDesktop::Access::CannotOpen);
        const Hwnd32 window = f.desktop.AddWindow({5, fakes::kWsCaption, "x", false});
        const Hwnd32 shown = f.desktop.AddWindow({5});
        old.entries = {{window, row.identity, kEntryHidden}};
        f.registry.sessionValues[kRecordName] = EncodeHiddenRecord(old);
        f.registry.Restart();
        ASSERT_TRUE(HasRecord(f));

        f.Begin();
        EXPECT_EQ(f.hider.WindowsHidden(), 0);
        EXPECT_EQ(f.hider.HiddenWindows().Count(), 0);
        EXPECT_FALSE(HasRecord(f));
        EXPECT_FALSE(f.registry.sessionKeyStable) << "the key was not made again to go at restart";
        f.hider.ToggleWindows();
        EXPECT_FALSE(f.desktop.Visible(shown)) << "the first trigger did not hide the desk";
        EXPECT_FALSE(f.desktop.Visible(window));
        EXPECT_EQ(f.desktop.CountRequests(kSwShowNa), 0);
    }
}

// Records of more windows than the list holds (two copies' runs ended with
// their desks hidden): the windows that do not fit stay in their record,
// which holds only those, and the next start takes them back. No window is
// in neither.
TEST(Recovery, WindowsBeyondTheListStayInTheirRecordForTheNextStart) {
    fakes::HiderOnFakes f;
    f.desktop.AddProcess(1, "C:\\apps\\many.exe");
    const WindowIdentity owner{1, 1001};
    // Another copy's record, named to come first among the session's values.
    const std::u16string otherName = u"A:\\old\\Drovaly.exe";
    HiddenRecord own, other;
    for (HiddenRecord* record : {&own, &other}) {
        for (int i = 0; i < 700; ++i) {
            const Hwnd32 window = f.desktop.AddWindow({1, fakes::kWsCaption, "x", false});
            record->entries.push_back({window, owner, kEntryHidden});
        }
    }
    f.registry.sessionValues[kRecordName] = EncodeHiddenRecord(own);
    f.registry.sessionValues[otherName] = EncodeHiddenRecord(other);
    f.Begin();
    ASSERT_EQ(f.hider.HiddenWindows().Count(), kHiddenWindowsCapacity);
    const std::vector<Hwnd32> listed = fakes::ListedWindows(f.hider);
    for (const HiddenRecordEntry& e : own.entries) {
        EXPECT_TRUE(ContainsHandle(listed.data(), e.window, kHiddenWindowsCapacity))
            << "a window of this copy's own record was not taken back";
    }
    HiddenRecord left;
    ASSERT_TRUE(
        DecodeHiddenRecord(f.registry.sessionValues[otherName], kHiddenWindowsCapacity, left))
        << "the other record went, with windows in no list";
    EXPECT_EQ(left.entries.size(), 700u + 700u - kHiddenWindowsCapacity);
    for (const HiddenRecordEntry& e : other.entries) {
        const bool inList = ContainsHandle(listed.data(), e.window, kHiddenWindowsCapacity);
        const bool inRecord =
            std::any_of(left.entries.begin(), left.entries.end(),
                        [&](const HiddenRecordEntry& l) { return l.window == e.window; });
        EXPECT_NE(inList, inRecord) << "window " << e.window << " in both or in neither";
    }

    // The trigger shows what was taken; the next start takes back the rest.
    f.hider.ToggleWindows();
    WindowHider next(f.HiderServices(), PasswordGate{});
    next.RecoverHiddenWindows();
    EXPECT_EQ(next.HiddenWindows().Count(), static_cast<int>(left.entries.size()));
    EXPECT_EQ(f.registry.sessionValues.count(otherName), 0u);
    next.ToggleWindows();
    for (const HiddenRecord* record : {&own, &other}) {
        for (const HiddenRecordEntry& e : record->entries) {
            EXPECT_TRUE(f.desktop.Visible(e.window)) << "window " << e.window << " lost";
        }
    }
}

// Whether the session's record holds the window as one asked to hide.
bool RecordedAsHidden(fakes::HiderOnFakes& f, Hwnd32 window) {
    HiddenRecord record;
    if (!DecodeHiddenRecord(RecordBytes(f), 1024, record)) return false;
    return std::any_of(record.entries.begin(), record.entries.end(),
                       [&](const HiddenRecordEntry& e) {
                           return e.window == window && (e.flags & kEntryHidden) != 0;
                       });
}

TEST(Recovery, OnALargeDeskEveryRequestFindsItsWindowRecordedAndTheRecordsAreFew) {
    for (int count : {1, 16, 17, 100, 300}) {
        SCOPED_TRACE(count);
        fakes::HiderOnFakes f;
        f.Begin();
        for (int i = 0; i < count; ++i)
            f.desktop.AddWindow({static_cast<std::uint32_t>(1 + i % 5)});
        int unrecorded = 0;
        f.desktop.onRequest = [&](const FakeDesktop::ShowRequest& request) {
            unrecorded += !RecordedAsHidden(f, request.window);
        };
        const int writesBefore = f.registry.sessionWrites;
        f.hider.ToggleWindows();
        EXPECT_EQ(f.desktop.CountRequests(kSwHide), count);
        EXPECT_EQ(unrecorded, 0) << "a window was asked to hide before it was recorded";
        // Batches of 16, 32, 64, ...: a handful of writes, however many windows.
        int batches = 0;
        for (int taken = 0, batch = 16; taken < count; taken += batch, batch *= 2) ++batches;
        EXPECT_EQ(f.registry.sessionWrites - writesBefore, batches);
    }
}

// Where the walk has passed over four windows in a row that it does not take,
// the windows taken so far are recorded and asked before it goes on, four
// times a hide at most: a small desk on top of many windows nobody sees is
// asked before the walk looks at those. A single unseen window between two
// taken ones asks nothing.
TEST(Recovery, TheWindowsTakenSoFarAreAskedWhereTheWalkPassesOverARunOfWindows) {
    struct Row {
        const char* name;
        std::vector<bool> desk;  // top first: taken (visible) or passed over
        int writes;
        int callsAtLastRequestBelow;  // 0: not looked at
    } rows[] = {
        {"three windows on top of 200 nobody sees",
         [] {
             std::vector<bool> d(3, true);
             d.insert(d.end(), 200, false);
             return d;
         }(),
         1, 100},
        {"windows and single unseen ones in turn: one record at the end of the walk",
         [] {
             std::vector<bool> d;
             for (int i = 0; i < 10; ++i) d.insert(d.end(), {true, false});
             return d;
         }(),
         1, 0},
        {"windows and runs of four unseen ones in turn: four asks, then the end",
         [] {
             std::vector<bool> d;
             for (int i = 0; i < 10; ++i) d.insert(d.end(), {true, false, false, false, false});
             return d;
         }(),
         5, 0},
        {"a run of three unseen ones asks nothing",
         [] {
             std::vector<bool> d(3, true);
             d.insert(d.end(), 3, false);
             d.insert(d.end(), 3, true);
             return d;
         }(),
         1, 0},
        {"twenty windows, then unseen ones: the first batch of 16, then the gap",
         [] {
             std::vector<bool> d(20, true);
             d.insert(d.end(), 5, false);
             return d;
         }(),
         2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes::HiderOnFakes f;
        f.Begin();
        int taken = 0;
        for (bool visible : row.desk) {
            const Hwnd32 w = f.desktop.AddWindow({static_cast<std::uint32_t>(1 + taken % 5)});
            if (!visible) f.desktop.SetVisible(w, false);
            taken += visible;
        }
        int unrecorded = 0;
        int callsAtLastRequest = 0;
        f.desktop.onRequest = [&](const FakeDesktop::ShowRequest& request) {
            unrecorded += !RecordedAsHidden(f, request.window);
            if (request.command == kSwHide && callsAtLastRequest == 0) {
                if (f.desktop.CountRequests(kSwHide) == taken)
                    callsAtLastRequest = f.desktop.Calls();
            }
        };
        const int writesBefore = f.registry.sessionWrites;
        f.hider.ToggleWindows();
        EXPECT_EQ(f.desktop.CountRequests(kSwHide), taken);
        EXPECT_EQ(unrecorded, 0) << "a window was asked to hide before it was recorded";
        EXPECT_EQ(f.registry.sessionWrites - writesBefore, row.writes);
        if (row.callsAtLastRequestBelow > 0) {
            EXPECT_GT(callsAtLastRequest, 0);
            EXPECT_LT(callsAtLastRequest, row.callsAtLastRequestBelow)
                << "the walk went through the unseen windows before the last request";
        }
    }
}

TEST(ProcessLooksPerToggle, EachProcessIsLookedAtOnceFromTheHideToTheRestore) {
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
        fakes::HiderOnFakes f;
        f.Begin();
        fakes::ExcludePrograms(f.hider, row.excluded);
        // 60 windows of 5 processes; one never acts on its hide, so that all
        // eleven follow-up passes look at it again.
        for (std::uint32_t p = 1; p <= 5; ++p)
            f.desktop.AddProcess(p, "C:\\p" + std::to_string(p) + ".exe");
        for (int i = 0; i < 59; ++i) f.desktop.AddWindow({static_cast<std::uint32_t>(1 + i % 5)});
        f.desktop.AddWindow({3, fakes::kWsCaption, "stuck", true, fakes::kNever});

        f.hider.ToggleWindows();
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
        EXPECT_EQ(f.desktop.OpenProcessHandles(), 5) << "held until the restore";

        // The restore checks each owner's identity against the processes the
        // hide still holds: it opens none and asks no creation time again.
        f.hider.ToggleWindows();
        EXPECT_EQ(f.desktop.ProcessOpens(), 5);
        EXPECT_EQ(f.desktop.CreationTimeQueries(), 5);
        // The restore shows what the hide hid, whatever the list says now:
        // it never asks for an executable.
        EXPECT_EQ(f.desktop.ImageNameQueries(), row.expectedImageNames);
        EXPECT_EQ(f.desktop.ProcessQueries(), row.expectedPathReads);
        EXPECT_EQ(f.desktop.OpenProcessHandles(), 0);
        EXPECT_EQ(f.desktop.CountRequests(kSwShowNa), 60);
    }
}

// The hide holds the processes it opened until the restore, so no id of
// theirs passes on. One it could not open holds nothing: the restore asks
// again, and leaves alone a window whose id passed to a new process.
TEST(ProcessLooksPerToggle, AProcessTheHideCouldNotOpenIsAskedAgainByTheRestore) {
    struct Row {
        const char* name;
        bool idPassed;
        bool shown;
    } rows[] = {
        {"the same process", false, true},
        {"its id passed to a new process while hidden", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes::HiderOnFakes f;
        f.Begin();
        f.desktop.AddProcess(1, "C:\\apps\\editor.exe");
        f.desktop.AddProcess(2, "C:\\apps\\guarded.exe", FakeDesktop::Access::CannotOpen);
        const Hwnd32 editor = f.desktop.AddWindow({1});
        const Hwnd32 guarded = f.desktop.AddWindow({2});
        f.hider.ToggleWindows();
        ASSERT_FALSE(f.desktop.Visible(guarded));
        ASSERT_EQ(f.desktop.OpenProcessHandles(), 1);
        if (row.idPassed) {
            f.desktop.EndProcess(2, true);
            f.desktop.AddProcess(2, "C:\\apps\\other.exe", FakeDesktop::Access::Full, 4242);
        }
        const int opensBefore = f.desktop.ProcessOpens();
        f.hider.ToggleWindows();
        EXPECT_TRUE(f.desktop.Visible(editor));
        EXPECT_EQ(f.desktop.Visible(guarded), row.shown);
        EXPECT_EQ(f.desktop.ProcessOpens(), opensBefore + 1) << "only the unopened one again";
        EXPECT_EQ(f.desktop.OpenProcessHandles(), 0);
    }
}

// Two programs' windows, hidden by a run that then ended without a restore.
struct EndedRun : fakes::TwoProgramsDesk<fakes::HiderOnFakes> {
    EndedRun() { Begin(); }
};

// An earlier version's hidden.dat is taken back once, and goes once its
// windows are in the session's record.
TEST(Recovery, AnEarlierVersionsFileIsTakenBackOnceAndMovesToTheSession) {
    EndedRun r;
    const Hwnd32 hiddenByIt[] = {r.editor1, r.viewer};
    for (Hwnd32 w : hiddenByIt) r.desktop.SetVisible(w, false);
    r.files.WriteAll(kEarlierRecordFile, VersionOneRecord({{r.editor1, {1, 1001}, 0},
                                                           {r.editor2, {1, 1001}, 0},
                                                           {r.viewer, {2, 1002}, 0}}));
    WindowHider next(r.HiderServices(), PasswordGate{});
    EXPECT_FALSE(next.RecoverHiddenWindows());
    // editor2 is visible: the earlier version listed it without hiding it.
    EXPECT_EQ(next.HiddenWindows().Windows(), (std::vector<Hwnd32>{r.editor1, r.viewer}));
    EXPECT_FALSE(r.files.Exists(kEarlierRecordFile));
    HiddenRecord record;
    ASSERT_TRUE(DecodeHiddenRecord(RecordBytes(r), 1024, record));
    EXPECT_EQ(record.entries.size(), 2u);
    next.ToggleWindows();
    for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_TRUE(r.desktop.Visible(w));
}

// A record that cannot be written is told once a run, once the desk is back.
TEST(Recovery, ARecordThatCannotBeWrittenIsToldOnceARun) {
    EndedRun r;
    r.registry.sessionWriteFails = true;
    // Never in front of whoever the desk is hidden from: not while hidden,
    // and told once the desk is shown again.
    r.hider.ToggleWindows();
    for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_FALSE(r.desktop.Visible(w));
    EXPECT_TRUE(r.boxes.shown.empty()) << "the box came up while the desk was hidden";
    r.hider.ToggleWindows();
    for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_TRUE(r.desktop.Visible(w));
    ASSERT_EQ(r.boxes.shown.size(), 1u) << "the desk is back and the user was not told";
    // Two more hides and a restore, each hide of which writes the record.
    for (int toggle = 0; toggle < 3; ++toggle) r.hider.ToggleWindows();
    for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_FALSE(r.desktop.Visible(w));
    ASSERT_EQ(r.boxes.shown.size(), 1u);
    EXPECT_EQ(r.boxes.shown[0].text, texts::kRecordFailed);
    EXPECT_EQ(r.boxes.shown[0].caption, texts::kApplicationTitle);
    EXPECT_TRUE(r.boxes.shown[0].detached) << "the box held up the hide";
    EXPECT_GE(r.registry.sessionWrites, 3) << "each hide tried its record";

    // A record written again is no failure.
    EndedRun fine;
    fine.hider.ToggleWindows();
    fine.hider.ToggleWindows();
    EXPECT_TRUE(fine.boxes.shown.empty());
}

}  // namespace
}  // namespace drovaly
