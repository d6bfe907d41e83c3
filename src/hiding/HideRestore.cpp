// Hide and restore of the other programs' windows.
#include <array>

#include "app/Texts.h"
#include "app/Unit1.h"
#include "hiding/HiddenRecord.h"
#include "hiding/WindowSelection.h"

namespace drovaly {
namespace {

constexpr int kFollowUpPasses = 11;
constexpr std::uint32_t kFollowUpInterval = 100;

}  // namespace

void TForm1::ToggleWindows() {
    // The hide's one dispatch step can deliver another trigger. A second hide
    // would rebuild HiddenWindows over handles that are already hidden, and a
    // restore would come before the hide has listed everything: drop it.
    if (HideRunning) return;
    if (WindowsHidden != 0) {
        RestoreWindows();
    } else {
        HideWindows();
    }
}

void TForm1::HideWindows() {
    HideRunning = true;
    IDesktop& desktop = platform_.desktop;
    // Each process is looked at once for the whole hide, all passes included.
    ProcessLooks looks(desktop, ExcludedPaths);

    // The first pass asks each window of another program to hide as soon as
    // the walk takes it, so that the first requests are on their way while
    // the walk goes on. This program's own windows are hidden at once when
    // asked, with the activation changes that brings; they come last, so
    // that they hold up no request to the other programs.
    struct FirstPass {
        TForm1* form;
        ProcessLooks* looks;
        std::uint32_t self;
        int listed;
        std::array<Hwnd32, kHiddenWindowsCapacity> own;
        int ownCount;
    } first{this, &looks, desktop.CurrentProcessId(), 0, {}, 0};
    HiddenCount = CollectTopLevelWindows(
        desktop, HiddenWindows.data(), kHiddenWindowsCapacity,
        [](void* context, Hwnd32 window) {
            auto& p = *static_cast<FirstPass*>(context);
            IDesktop& d = p.form->platform_.desktop;
            const std::uint32_t processId = d.GetWindowProcessId(window);
            if (processId == p.self) {
                p.own[p.ownCount++] = window;
            } else if (!p.looks->IsExcluded(processId)) {
                d.ShowWindowAsync(window, kSwHide);
            }
            // The owner's creation time is asked once the walk is over, so
            // that no request waits for it.
            p.form->HiddenIdentities[p.listed++] = WindowIdentity{processId, 0};
        },
        &first);
    if (HiddenCount == 0) {
        HideRunning = false;
        return;
    }
    for (int i = 0; i < first.ownCount; ++i) {
        if (!looks.IsExcluded(first.self)) desktop.ShowWindowAsync(first.own[i], kSwHide);
    }
    for (int i = 0; i < HiddenCount; ++i) {
        HiddenIdentities[i] = looks.IdentityOfProcess(HiddenIdentities[i].processId);
    }
    // From here on, a run that ends before the restore leaves the list behind.
    WriteHiddenRecord();

    platform_.application.ProcessMessages();

    // Windows that appear just after the trigger, or have not yet acted on
    // their hide, are caught by the follow-up passes.
    std::array<Hwnd32, kPassListCapacity> pass;
    for (int round = 0; round < kFollowUpPasses; ++round) {
        platform_.application.Sleep(kFollowUpInterval);
        int hidden = 0;
        const int listedBefore = HiddenCount;
        int found = CollectTopLevelWindows(desktop, pass.data(), kPassListCapacity);
        for (int i = 0; i < found; ++i) {
            Hwnd32 window = pass[i];
            const std::uint32_t processId = desktop.GetWindowProcessId(window);
            if (looks.IsExcluded(processId)) continue;
            if (!ContainsHandle(HiddenWindows.data(), window, HiddenCount)) {
                // A window that cannot be listed is left visible: hidden but
                // unlisted, no restore could ever show it again.
                if (HiddenCount >= kHiddenWindowsCapacity) continue;
                HiddenIdentities[HiddenCount] = looks.IdentityOfProcess(processId);
                HiddenWindows[HiddenCount++] = window;
            }
            desktop.ShowWindowAsync(window, kSwHide);
            ++hidden;
        }
        if (HiddenCount != listedBefore) WriteHiddenRecord();
        if (hidden == 0) break;
    }

    AppendJournal();
    WindowsHidden = 1;
    HideRunning = false;
}

void TForm1::RestoreWindows() {
    if (HiddenCount == 0) return;
    if (PasswordDlg != nullptr && PasswordDlg->IsShowing()) return;
    if (PasswordRequired == 1) {
        // Without the dialog there is no way to confirm the password, so the
        // windows stay hidden.
        if (PasswordDlg == nullptr) return;
        if (PasswordDlg->ShowModal() != kModalResultOk) return;
        if (PasswordDlg->TypedPassword() != Edit2.Text()) {
            ShowMessageBox(platform_.messageBoxes, texts::kPasswordMismatch, texts::kErrorCaption,
                           0);
            return;
        }
    }
    // The list of the moment of the restore decides, each process looked at once.
    ProcessLooks looks(platform_.desktop, ExcludedPaths);
    // Every question is asked before the first request: once a window acts on
    // its show, its program keeps the window server busy, and a question asked
    // then waits behind that work and holds up the requests after it. The
    // processes stay open until the last request, so no id changes hands.
    std::array<bool, kHiddenWindowsCapacity> ours;
    for (int i = 0; i < HiddenCount; ++i) {
        // A handle that another program's window has taken over since the
        // hide is not ours to show.
        const WindowIdentity identity = looks.IdentityOf(HiddenWindows[i]);
        ours[i] = identity == HiddenIdentities[i] && !looks.IsExcluded(identity.processId);
    }
    for (int i = 0; i < HiddenCount; ++i) {
        if (ours[i]) platform_.desktop.ShowWindowAsync(HiddenWindows[i], kSwShowNormal);
    }
    WindowsHidden = 0;
    HiddenCount = 0;
    platform_.files.Delete(kHiddenRecordFile);
}

void TForm1::CheckBox2Click() {
    PasswordRequired = CheckBox2.Checked() ? 1 : 0;
    // The record says whether the restore of a later run must ask.
    if (HiddenCount > 0) WriteHiddenRecord();
}

bool TForm1::IsExcludedWindow(Hwnd32 window) {
    ProcessLooks looks(platform_.desktop, ExcludedPaths);
    return looks.IsExcluded(platform_.desktop.GetWindowProcessId(window));
}

void TForm1::WriteHiddenRecord() {
    HiddenRecord record;
    record.passwordRequired = PasswordRequired != 0;
    record.entries.reserve(static_cast<std::size_t>(HiddenCount));
    for (int i = 0; i < HiddenCount; ++i) {
        record.entries.push_back(HiddenRecordEntry{HiddenWindows[i], HiddenIdentities[i]});
    }
    const std::string bytes = EncodeHiddenRecord(record);
    // Written beside and put in place in one step: a crash in the middle
    // leaves the last whole record.
    IFileSystem& files = platform_.files;
    bool written = false;
    if (auto file =
            files.Open(kHiddenRecordTempFile, FileAccess::Write, FileCreation::CreateAlways)) {
        written = file->Write(bytes.data(), bytes.size());
    }
    if (!written || !files.Replace(kHiddenRecordTempFile, kHiddenRecordFile)) {
        files.Delete(kHiddenRecordTempFile);
    }
}

void TForm1::RecoverHiddenWindows() {
    IFileSystem& files = platform_.files;
    std::string bytes;
    {
        auto file = files.Open(kHiddenRecordFile, FileAccess::Read, FileCreation::OpenExisting);
        if (!file) return;
        // A whole record of the largest list is a little over 16 KiB; a larger
        // file cannot be one.
        char buffer[4096];
        std::size_t read = 0;
        while ((read = file->Read(buffer, sizeof buffer)) > 0 && bytes.size() <= 32768) {
            bytes.append(buffer, read);
        }
    }
    HiddenRecord record;
    if (!DecodeHiddenRecord(bytes, kHiddenWindowsCapacity, record)) {
        files.Delete(kHiddenRecordFile);
        return;
    }
    IDesktop& desktop = platform_.desktop;
    ProcessLooks looks(desktop, ExcludedPaths);
    int count = 0;
    for (const HiddenRecordEntry& entry : record.entries) {
        // Only a window that is still there, still hidden, and still owned by
        // the same process is taken back; anything else is not ours any more.
        if (!desktop.IsWindow(entry.window) || desktop.IsWindowVisible(entry.window)) continue;
        if (!(looks.IdentityOf(entry.window) == entry.identity)) continue;
        if (ContainsHandle(HiddenWindows.data(), entry.window, count)) continue;
        HiddenWindows[count] = entry.window;
        HiddenIdentities[count] = entry.identity;
        ++count;
    }
    if (count == 0) {
        files.Delete(kHiddenRecordFile);
        return;
    }
    HiddenCount = count;
    WindowsHidden = 1;
    // What the user locked stays locked: the restore asks as the ended run's
    // would have. Ticking the box runs its handler, which sets the flag and
    // writes the record; otherwise the record is written again only when
    // entries were dropped.
    if (record.passwordRequired) {
        CheckBox2.SetChecked(true);
    } else if (count != static_cast<int>(record.entries.size())) {
        WriteHiddenRecord();
    }
}

}  // namespace drovaly
