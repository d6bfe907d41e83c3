// Windows left hidden by a run that ended come back when the program starts
// again: the start-up's recovery, the password it keeps locked, an earlier
// version's file, and a copy in another folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "texts/Texts.h"
#include "form/FormOnFakes.h"
#include "fakes/HiddenRecords.h"
#include "hiding/HiddenRecord.h"

namespace drovaly {
namespace {

using fakes::FakeDesktop;
using fakes::FakePasswordPrompt;
using fakes::HasRecord;
using fakes::kRecordName;
using fakes::RecordBytes;
using fakes::VersionOneRecord;

// A desktop with two other programs, their windows hidden by a run that then
// ended without a restore.
struct EndedRun : fakes::TwoProgramsDesk<fakes::FormOnFakes> {
    FakePasswordPrompt dialog;
    EndedRun() {
        EXPECT_TRUE(form.FormCreate());
        form.PasswordDlg = &dialog;
    }
    void HideAndEnd() {
        form.Hider.ToggleWindows();
        ASSERT_EQ(form.Hider.WindowsHidden(), 1);
        ASSERT_TRUE(HasRecord(*this));
    }
    int ShowRequestsFor(Hwnd32 window) const {
        int n = 0;
        for (const auto& r : desktop.Requests()) n += r.window == window && r.command == kSwShowNa;
        return n;
    }
};

TEST(Recovery, TheNextRunTakesBackWhatTheEndedRunHidAndOneTriggerShowsIt) {
    for (bool autorun : {false, true}) {
        SCOPED_TRACE(autorun ? "start at logon" : "plain start");
        EndedRun r;
        r.HideAndEnd();
        auto next = r.StartAgain(autorun);
        EXPECT_EQ(next->Hider.WindowsHidden(), 1);
        EXPECT_EQ(next->Hider.HiddenWindows().Count(), 3);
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
        EXPECT_EQ(next->Hider.HiddenWindows().Windows(), expected);
        EXPECT_EQ(next->Hider.WindowsHidden(), expected.empty() ? 0 : 1);
        EXPECT_EQ(HasRecord(r), !expected.empty()) << "a record with no matching window is removed";

        if (!expected.empty()) {
            // The record now holds only what was taken back.
            HiddenRecord record;
            ASSERT_TRUE(DecodeHiddenRecord(RecordBytes(r), 1024, record));
            EXPECT_EQ(record.entries.size(), expected.size());
        }
        next->PasswordDlg = &r.dialog;
        next->Hider.ToggleWindows();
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

TEST(Recovery, APasswordTickedWhileHiddenReachesTheRecord) {
    EndedRun r;
    r.HideAndEnd();
    r.form.CheckBox2.ClickedByUser();
    EXPECT_TRUE(r.StartAgain()->CheckBox2.Checked());
}

// An earlier version's file goes only once it was read whole and its windows
// are in the session's record: a file that cannot be opened now, or whose
// windows cannot be recorded, stays for the next start.
TEST(Recovery, AnEarlierVersionsFileStaysUntilItsWindowsAreInTheSessionsRecord) {
    struct Row {
        const char* name;
        void (*arrange)(EndedRun&);
    } rows[] = {
        {"another program holds the file",
         [](EndedRun& r) {
             r.files.busyName = kEarlierRecordFile;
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
        r.files.WriteAll(kEarlierRecordFile, bytes);
        row.arrange(r);
        r.StartAgain();
        EXPECT_TRUE(r.files.Exists(kEarlierRecordFile)) << "its windows would be lost";
        EXPECT_EQ(r.files.ReadAll(kEarlierRecordFile), bytes);

        // The next start, with the file free and the record writable.
        r.files.busyTimes = 0;
        r.registry.sessionWriteFails = false;
        auto next = r.StartAgain();
        EXPECT_EQ(next->Hider.HiddenWindows().Count(), 2);
        EXPECT_FALSE(r.files.Exists(kEarlierRecordFile));
        HiddenRecord record;
        ASSERT_TRUE(DecodeHiddenRecord(RecordBytes(r), 1024, record));
        EXPECT_EQ(record.entries.size(), 2u);
    }
}

// Every record of the session's key is taken back, whichever copy wrote it;
// one whose windows are not of this desk is left to its copy.
TEST(Recovery, ACopyInAnotherFolderTakesBackWhatAnEndedRunLeftHidden) {
    EndedRun r;
    r.HideAndEnd();
    // A record of a copy in another logon of the same user: its windows are
    // not on this desk.
    HiddenRecord elsewhere;
    elsewhere.entries = {{0x7777, {42, 4242}, kEntryHidden}};
    const std::u16string otherLogon = u"D:\\Tools\\Drovaly.exe";
    r.registry.sessionValues[otherLogon] = EncodeHiddenRecord(elsewhere);

    r.module.path = u"C:\\Users\\me\\Downloads\\Drovaly-1.3.0-x86\\Drovaly.exe";
    auto next = r.StartAgain();
    EXPECT_EQ(next->Hider.WindowsHidden(), 1);
    EXPECT_EQ(next->Hider.HiddenWindows().Count(), 3)
        << "the ended run's windows were not taken back";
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
    EXPECT_FALSE(r.registry.sessionValues.count(r.module.path));
}

TEST(Recovery, TheRecordHoldsEveryWindowBeforeItsFirstHideRequest) {
    EndedRun r;
    fakes::ExcludePrograms(r.form.Hider, {"C:\\apps\\viewer.exe"});
    Hwnd32 late = 0;
    // What the record says at the moment each hide request goes out.
    std::map<Hwnd32, std::string> atRequest;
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
    EXPECT_EQ(record.entries,
              (std::vector<HiddenRecordEntry>{{r.editor2, {1, 1001}, kEntryHidden | kEntryFocus},
                                              {r.editor1, {1, 1001}, kEntryHidden},
                                              {r.viewer, {2, 1002}, 0}}));
    // A follow-up pass records the window it found before asking it to hide.
    ASSERT_NE(late, 0u);
    ASSERT_TRUE(DecodeHiddenRecord(atRequest[late], 1024, record));
    ASSERT_EQ(record.entries.size(), 4u);
    EXPECT_EQ(record.entries[3],
              (HiddenRecordEntry{late, {1, 1001}, kEntryHidden | kEntryAfterTrigger}));
    EXPECT_FALSE(record.passwordRequired);

    r.form.Hider.ToggleWindows();
    EXPECT_FALSE(HasRecord(r)) << "a restore removes the record";
}

TEST(Recovery, TheRecordNeedsNoFolderToWriteTo) {
    EndedRun r;
    r.files.writeBudget = 0;  // no file can be written
    r.HideAndEnd();
    auto next = r.StartAgain();
    EXPECT_EQ(next->Hider.HiddenWindows().Count(), 3);
    next->PasswordDlg = &r.dialog;
    next->Hider.ToggleWindows();
    for (Hwnd32 w : {r.editor1, r.editor2, r.viewer}) EXPECT_TRUE(r.desktop.Visible(w));
}

TEST(Recovery, ARestoreLeavesAloneAHandleThatAnotherProgramTookOver) {
    struct Row {
        const char* name;
        void (*change)(EndedRun&);
        // While this run's hide holds the window's process open, Windows
        // gives its id to no other process: that case needs a desk taken
        // back from an ended run, whose processes nothing held meanwhile.
        bool onlyTakenBack;
    } rows[] = {
        {"handle now of another program's window",
         [](EndedRun& r) { r.desktop.ReassignWindow(r.editor2, 2); }, false},
        {"the process's id passed to a new process",
         [](EndedRun& r) {
             r.desktop.EndProcess(1, true);
             r.desktop.AddProcess(1, "C:\\apps\\editor.exe", FakeDesktop::Access::Full, 5555);
         },
         true},
    };
    for (const Row& row : rows) {
        for (bool takenBack : {false, true}) {
            if (row.onlyTakenBack && !takenBack) continue;
            SCOPED_TRACE(std::string(row.name) + (takenBack ? ", taken back" : ", this run's"));
            EndedRun r;
            std::unique_ptr<TForm1> next;
            TForm1* form = &r.form;
            r.HideAndEnd();
            if (takenBack) {
                next = r.StartAgain();
                form = next.get();
            }
            row.change(r);
            r.desktop.SetVisible(r.editor2, false);
            form->Hider.ToggleWindows();
            EXPECT_EQ(r.ShowRequestsFor(r.editor2), 0);
            EXPECT_EQ(r.ShowRequestsFor(r.viewer), 1);
            EXPECT_EQ(form->Hider.WindowsHidden(), 0);
            EXPECT_EQ(r.desktop.OpenProcessHandles(), 0) << "a process handle was left open";
        }
    }
}

}  // namespace
}  // namespace drovaly
