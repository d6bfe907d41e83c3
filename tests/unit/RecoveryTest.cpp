// Windows left hidden by a run that ended come back under the next run's
// control: the record of the hide in progress, its reading at start-up, and
// the identity check that keeps a restore off windows that are not ours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bytes.h"
#include "fakes/FakePlatform.h"
#include "hiding/HiddenRecord.h"

namespace drovaly {
namespace {

using fakes::FakeDesktop;
using fakes::FakePasswordPrompt;
using testbytes::Le32;

HiddenRecord SampleRecord() {
    HiddenRecord record;
    record.passwordRequired = true;
    record.entries = {{0x10010, {7, 0x01D9'1234'5678'9ABCull}}, {0xFFFF8004u, {0x2A0, 0}}};
    return record;
}

TEST(HiddenRecordFile, ByteLayoutAndRoundTrip) {
    const std::string bytes = EncodeHiddenRecord(SampleRecord());
    const std::string body = "DVHD" + Le32(1) + Le32(1) + Le32(2) +                           //
                             Le32(0x10010) + Le32(7) + Le32(0x56789ABC) + Le32(0x01D91234) +  //
                             Le32(0xFFFF8004u) + Le32(0x2A0) + Le32(0) + Le32(0);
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
        {"other version", good.substr(0, 4) + Le32(2) + good.substr(8), 1024},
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

// A desktop with two other programs, their windows hidden by a run that then
// ended without a restore.
struct EndedRun : fakes::FormOnFakes {
    FakePasswordPrompt dialog;
    Hwnd32 editor1 = 0, editor2 = 0, viewer = 0;
    EndedRun() {
        desktop.AddProcess(1, "C:\\apps\\editor.exe");
        desktop.AddProcess(2, "C:\\apps\\viewer.exe");
        editor1 = desktop.AddWindow({1});
        editor2 = desktop.AddWindow({1});
        viewer = desktop.AddWindow({2});
        EXPECT_TRUE(form.FormCreate());
        form.PasswordDlg = &dialog;
    }
    void HideAndEnd() {
        form.ToggleWindows();
        ASSERT_EQ(form.WindowsHidden, 1);
        ASSERT_TRUE(files.Exists(kHiddenRecordFile));
    }
    int ShowRequestsFor(Hwnd32 window) const {
        int n = 0;
        for (const auto& r : desktop.Requests())
            n += r.window == window && r.command == kSwShowNormal;
        return n;
    }
};

TEST(Recovery, TheNextRunTakesBackWhatTheEndedRunHidAndOneTriggerShowsIt) {
    for (bool autorun : {false, true}) {
        SCOPED_TRACE(autorun ? "start at logon" : "plain start");
        EndedRun r;
        r.HideAndEnd();
        auto next = r.StartAgain(autorun);
        EXPECT_EQ(next->WindowsHidden, 1);
        EXPECT_EQ(next->HiddenCount, 3);
        EXPECT_EQ(next->PasswordRequired, 0);
        EXPECT_FALSE(next->CheckBox2.Checked());
        EXPECT_EQ(r.desktop.CountRequests(kSwShowNormal), 0)
            << "nothing is shown at start by itself";
        EXPECT_FALSE(r.desktop.Visible(r.editor1));

        next->PasswordDlg = &r.dialog;
        next->ToggleWindows();
        for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_TRUE(r.desktop.Visible(w));
        EXPECT_EQ(next->WindowsHidden, 0);
        EXPECT_FALSE(r.files.Exists(kHiddenRecordFile)) << "a restore removes the record";
        EXPECT_EQ(r.desktop.OpenProcessHandles(), 0) << "a process handle was left open";
    }
}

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
        const Hwnd32 all[3] = {r.editor1, r.editor2, r.viewer};
        row.change(r);
        auto next = r.StartAgain();
        std::vector<Hwnd32> expected;
        for (int i : row.takenBack) expected.push_back(all[i]);
        EXPECT_EQ(std::vector<Hwnd32>(next->HiddenWindows.begin(),
                                      next->HiddenWindows.begin() + next->HiddenCount),
                  expected);
        EXPECT_EQ(next->WindowsHidden, expected.empty() ? 0 : 1);
        EXPECT_EQ(r.files.Exists(kHiddenRecordFile), !expected.empty())
            << "a record with no matching window is removed";

        if (!expected.empty()) {
            // The record now holds only what was taken back.
            HiddenRecord record;
            ASSERT_TRUE(DecodeHiddenRecord(r.files.ReadAll(kHiddenRecordFile), 1024, record));
            EXPECT_EQ(record.entries.size(), expected.size());
        }
        next->PasswordDlg = &r.dialog;
        next->ToggleWindows();
        for (Hwnd32 w : all) {
            const bool ours = std::find(expected.begin(), expected.end(), w) != expected.end();
            EXPECT_EQ(r.ShowRequestsFor(w), ours ? 1 : 0) << "window " << w;
        }
    }
}

TEST(Recovery, ALockedHideStaysLockedAfterTheRunEnds) {
    EndedRun r;
    r.form.CheckBox2.ClickedByUser();
    r.form.Edit2.SetText("secret");
    r.form.SaveSettings();
    r.HideAndEnd();

    auto next = r.StartAgain();
    EXPECT_TRUE(next->CheckBox2.Checked());
    EXPECT_EQ(next->PasswordRequired, 1);
    next->PasswordDlg = &r.dialog;
    r.dialog.answers = {
        {kModalResultOk, "wrong"}, {kModalResultCancel, ""}, {kModalResultOk, "secret"}};
    next->ToggleWindows();
    next->ToggleWindows();
    EXPECT_EQ(r.desktop.CountRequests(kSwShowNormal), 0);
    EXPECT_FALSE(r.desktop.Visible(r.editor1));
    next->ToggleWindows();
    EXPECT_EQ(r.dialog.shows, 3);
    EXPECT_TRUE(r.desktop.Visible(r.editor1));
}

TEST(Recovery, APasswordTickedWhileHiddenReachesTheRecord) {
    EndedRun r;
    r.HideAndEnd();
    r.form.CheckBox2.ClickedByUser();
    EXPECT_TRUE(r.StartAgain()->CheckBox2.Checked());
}

TEST(Recovery, DamagedOrForeignRecordsAreRemovedAndTouchNoWindow) {
    const std::string good = EncodeHiddenRecord(SampleRecord());
    const std::string rows[] = {"", "garbage", good.substr(0, good.size() - 1),
                                "HWND" + Le32(1) + Le32(0x10010), std::string(40000, '\x01')};
    for (const std::string& bytes : rows) {
        SCOPED_TRACE(bytes.size());
        fakes::FormOnFakes f;
        const Hwnd32 hidden = f.desktop.AddWindow({1, fakes::kWsCaption, "x", false});
        const Hwnd32 shown = f.desktop.AddWindow({});
        f.files.WriteAll(kHiddenRecordFile, bytes);
        ASSERT_TRUE(f.form.FormCreate());
        EXPECT_EQ(f.form.WindowsHidden, 0);
        EXPECT_EQ(f.form.HiddenCount, 0);
        EXPECT_FALSE(f.files.Exists(kHiddenRecordFile));
        EXPECT_TRUE(f.desktop.Requests().empty());
        EXPECT_FALSE(f.desktop.Visible(hidden));
        EXPECT_TRUE(f.desktop.Visible(shown));
    }
}

TEST(Recovery, TheRecordFollowsTheListAndGoesWithTheRestore) {
    EndedRun r;
    Hwnd32 late = 0;
    std::string atDispatch;
    // Up to date once the first pass has asked every window...
    r.application.onProcessMessages = [&] {
        atDispatch = r.files.ReadAll(kHiddenRecordFile);
        late = r.desktop.AddWindowOnTop({2});
    };
    r.form.ToggleWindows();
    HiddenRecord record;
    ASSERT_TRUE(DecodeHiddenRecord(atDispatch, 1024, record));
    ASSERT_EQ(record.entries.size(), 3u);
    EXPECT_EQ(record.entries[0], (HiddenRecordEntry{r.editor1, {1, 1001}}));
    EXPECT_EQ(record.entries[2], (HiddenRecordEntry{r.viewer, {2, 1002}}));
    // ...and again when a follow-up pass lists a window.
    ASSERT_TRUE(DecodeHiddenRecord(r.files.ReadAll(kHiddenRecordFile), 1024, record));
    ASSERT_EQ(record.entries.size(), 4u);
    EXPECT_EQ(record.entries[3].window, late);
    EXPECT_FALSE(record.passwordRequired);
    EXPECT_FALSE(r.files.Exists(kHiddenRecordTempFile));

    r.form.ToggleWindows();
    EXPECT_FALSE(r.files.Exists(kHiddenRecordFile));
}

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
        r.form.ToggleWindows();
        row.change(r);
        r.desktop.SetVisible(r.editor2, false);
        r.form.ToggleWindows();
        EXPECT_EQ(r.ShowRequestsFor(r.editor2), 0);
        EXPECT_EQ(r.ShowRequestsFor(r.viewer), 1);
        EXPECT_EQ(r.form.WindowsHidden, 0);
    }
}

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
        f.form.ExcludedPaths = row.excluded;
        // 60 windows of 5 processes; one never acts on its hide, so that all
        // eleven follow-up passes look at it again.
        for (std::uint32_t p = 1; p <= 5; ++p)
            f.desktop.AddProcess(p, "C:\\p" + std::to_string(p) + ".exe");
        for (int i = 0; i < 59; ++i) f.desktop.AddWindow({static_cast<std::uint32_t>(1 + i % 5)});
        f.desktop.AddWindow({3, fakes::kWsCaption, "stuck", true, fakes::kNever});

        f.form.ToggleWindows();
        EXPECT_EQ(f.application.sleeps.size(), 11u);
        // The creation times serve the record, not the exclusion test: no
        // request of the first pass waits for one.
        ASSERT_GE(f.desktop.Requests().size(), 60u);
        for (std::size_t i = 0; i < 60; ++i) {
            EXPECT_EQ(f.desktop.Requests()[i].creationTimesAskedBefore, 0) << "request " << i;
        }
        EXPECT_EQ(f.desktop.CreationTimeQueries(), 5);
        EXPECT_EQ(f.desktop.ProcessOpens(), 5) << "the hide opened a process more than once";
        EXPECT_EQ(f.desktop.ImageNameQueries(), row.expectedImageNames);
        EXPECT_EQ(f.desktop.ProcessQueries(), row.expectedPathReads);
        EXPECT_EQ(f.desktop.OpenProcessHandles(), 0);

        f.form.ToggleWindows();
        EXPECT_EQ(f.desktop.ProcessOpens(), 10) << "the restore opened a process more than once";
        EXPECT_EQ(f.desktop.CreationTimeQueries(), 10);
        // The restore asks everything before its first request.
        for (const auto& request : f.desktop.Requests()) {
            if (request.command != kSwShowNormal) continue;
            EXPECT_EQ(request.creationTimesAskedBefore, 10) << "a question came between requests";
        }
        EXPECT_EQ(f.desktop.ImageNameQueries(), 2 * row.expectedImageNames);
        EXPECT_EQ(f.desktop.ProcessQueries(), 2 * row.expectedPathReads);
        EXPECT_EQ(f.desktop.OpenProcessHandles(), 0);
        EXPECT_EQ(f.desktop.CountRequests(kSwShowNormal), 60);
    }
}

}  // namespace
}  // namespace drovaly
