// Hide and restore of the other programs' windows.
#include <array>

#include "app/Texts.h"
#include "app/Unit1.h"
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

    // The first pass asks each window of another program to hide as soon as
    // the walk takes it, so that the first requests are on their way while
    // the walk goes on. This program's own windows are hidden at once when
    // asked, with the activation changes that brings; they come last, so
    // that they hold up no request to the other programs.
    struct FirstPass {
        TForm1* form;
        std::uint32_t self;
        std::array<Hwnd32, kHiddenWindowsCapacity> own;
        int ownCount;
    } first{this, desktop.CurrentProcessId(), {}, 0};
    HiddenCount = CollectTopLevelWindows(
        desktop, HiddenWindows.data(), kHiddenWindowsCapacity,
        [](void* context, Hwnd32 window) {
            auto& p = *static_cast<FirstPass*>(context);
            IDesktop& d = p.form->platform_.desktop;
            if (d.GetWindowProcessId(window) == p.self) {
                p.own[p.ownCount++] = window;
            } else if (!p.form->IsExcludedWindow(window)) {
                d.ShowWindowAsync(window, kSwHide);
            }
        },
        &first);
    if (HiddenCount == 0) {
        HideRunning = false;
        return;
    }
    for (int i = 0; i < first.ownCount; ++i) {
        if (!IsExcludedWindow(first.own[i])) desktop.ShowWindowAsync(first.own[i], kSwHide);
    }

    platform_.application.ProcessMessages();

    // Windows that appear just after the trigger, or have not yet acted on
    // their hide, are caught by the follow-up passes.
    std::array<Hwnd32, kPassListCapacity> pass;
    for (int round = 0; round < kFollowUpPasses; ++round) {
        platform_.application.Sleep(kFollowUpInterval);
        int hidden = 0;
        int found = CollectTopLevelWindows(desktop, pass.data(), kPassListCapacity);
        for (int i = 0; i < found; ++i) {
            Hwnd32 window = pass[i];
            if (IsExcludedWindow(window)) continue;
            if (!ContainsHandle(HiddenWindows.data(), window, HiddenCount)) {
                // A window that cannot be listed is left visible: hidden but
                // unlisted, no restore could ever show it again.
                if (HiddenCount >= kHiddenWindowsCapacity) continue;
                HiddenWindows[HiddenCount++] = window;
            }
            desktop.ShowWindowAsync(window, kSwHide);
            ++hidden;
        }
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
            ShowMessageBox(platform_.messageBoxes, texts::kPasswordMismatch, texts::kErrorCaption, 0);
            return;
        }
    }
    for (int i = 0; i < HiddenCount; ++i) {
        if (!IsExcludedWindow(HiddenWindows[i])) {
            platform_.desktop.ShowWindowAsync(HiddenWindows[i], kSwShowNormal);
        }
    }
    WindowsHidden = 0;
    HiddenCount = 0;
}

void TForm1::CheckBox2Click() { PasswordRequired = CheckBox2.Checked() ? 1 : 0; }

bool TForm1::IsExcludedWindow(Hwnd32 window) {
    // With nothing on the list no process needs to be asked.
    if (ExcludedPaths.empty()) return false;
    std::uint32_t processId = platform_.desktop.GetWindowProcessId(window);
    char path[260];
    if (!platform_.desktop.GetProcessImagePath(processId, path, sizeof path)) return false;
    return PathMatchesAny(path, ExcludedPaths);
}

}  // namespace drovaly
