// Hide and restore of the other programs' windows.
#include <algorithm>
#include <array>
#include <utility>

#include "hiding/HiddenRecord.h"
#include "hiding/WindowHider.h"
#include "hiding/WindowSelection.h"
#include "texts/Texts.h"

namespace drovaly {
namespace {

constexpr int kFollowUpPasses = 11;
constexpr std::uint32_t kFollowUpInterval = 100;

}  // namespace

void WindowHider::ToggleWindows() {
    // The hide's one dispatch step can deliver another trigger. A second hide
    // would rebuild HiddenWindows over handles that are already hidden, and a
    // restore would come before the hide has listed everything: drop it.
    if (hideRunning_) return;
    if (windowsHidden_ != 0) {
        RestoreWindows();
    } else {
        HideWindows();
    }
}

void WindowHider::HideWindows() {
    hideRunning_ = true;
    // A helper still putting the desk of the last restore back stops here.
    toggles_->fetch_add(1);
    IDesktop& desktop = platform_.desktop;
    // Each process is looked at once for the whole hide, all passes included.
    ProcessLooks looks(desktop, excludedPaths_);
    const Hwnd32 focus = desktop.GetForegroundWindow();

    // Every window is decided and recorded before its hide request: a run
    // that ends from the first request on leaves every hidden window in the
    // record. So that the first requests still go out while the walk goes
    // on, the walk is recorded and asked in batches that double in size:
    // one batch up to 16 windows, log2(n / 8) batches beyond.
    struct FirstPass {
        WindowHider* hider;
        ProcessLooks* looks;
        Hwnd32 focus;
        std::uint32_t self;
        int listed;  // windows taken by the walk so far
        int asked;   // of those, the ones whose requests have gone out
        int batch;
        void Decide(Hwnd32 window) {
            IDesktop& d = hider->platform_.desktop;
            const std::uint32_t processId = d.GetWindowProcessId(window);
            const int i = listed++;
            hider->hiddenIdentities_[i] = looks->IdentityOfProcess(processId);
            hider->hiddenFlags_[i] = 0;
            if (!looks->IsExcluded(processId)) {
                hider->hiddenFlags_[i] = kEntryHidden | (window == focus ? kEntryFocus : 0u);
            }
            if (listed - asked >= batch) Ask();
        }
        // Records the list so far, then asks the windows taken since the last
        // batch to hide. This program's own windows are hidden at once when
        // asked, with the activation changes that brings; they wait until
        // every other program's window has been asked.
        void Ask() {
            hider->hiddenCount_ = listed;
            hider->WriteHiddenRecord();
            IDesktop& d = hider->platform_.desktop;
            for (; asked < listed; ++asked) {
                if ((hider->hiddenFlags_[asked] & kEntryHidden) == 0) continue;
                if (hider->hiddenIdentities_[asked].processId == self) continue;
                d.ShowWindowAsync(hider->hiddenWindows_[asked], kSwHide);
            }
            batch *= 2;
        }
    } first{this, &looks, focus, desktop.CurrentProcessId(), 0, 0, 16};
    hiddenCount_ = CollectTopLevelWindows(
        desktop, hiddenWindows_.data(), kHiddenWindowsCapacity,
        [](void* context, Hwnd32 window) { static_cast<FirstPass*>(context)->Decide(window); },
        &first);
    if (hiddenCount_ == 0) {
        hideRunning_ = false;
        return;
    }
    if (first.asked < first.listed) first.Ask();
    for (int i = 0; i < hiddenCount_; ++i) {
        if ((hiddenFlags_[i] & kEntryHidden) == 0 || hiddenIdentities_[i].processId != first.self) {
            continue;
        }
        desktop.ShowWindowAsync(hiddenWindows_[i], kSwHide);
    }
    // Every first request is out: from here on the watch's events note what
    // the hidden programs make while the passes run.
    StartWatchEvents();

    platform_.application.ProcessMessages();

    // Windows that appear just after the trigger, or have not yet acted on
    // their hide, are caught by the follow-up passes.
    std::array<Hwnd32, kPassListCapacity> pass;
    for (int round = 0; round < kFollowUpPasses; ++round) {
        platform_.application.Sleep(kFollowUpInterval);
        const int listedBefore = hiddenCount_;
        int found = CollectTopLevelWindows(desktop, pass.data(), kPassListCapacity);
        int hiding = 0;
        for (int i = 0; i < found; ++i) {
            Hwnd32 window = pass[i];
            const std::uint32_t processId = desktop.GetWindowProcessId(window);
            if (looks.IsExcluded(processId)) continue;
            if (!ContainsHandle(hiddenWindows_.data(), window, hiddenCount_)) {
                // A window that cannot be listed is left visible: hidden but
                // unlisted, no restore could ever show it again.
                if (hiddenCount_ >= kHiddenWindowsCapacity) continue;
                hiddenIdentities_[hiddenCount_] = looks.IdentityOfProcess(processId);
                hiddenFlags_[hiddenCount_] = kEntryHidden | kEntryLate;
                hiddenWindows_[hiddenCount_++] = window;
            }
            pass[hiding++] = window;
        }
        if (hiddenCount_ != listedBefore) WriteHiddenRecord();
        for (int i = 0; i < hiding; ++i) desktop.ShowWindowAsync(pass[i], kSwHide);
        if (hiding == 0) break;
    }

    AppendJournal(platform_.files, hiddenWindows_.data(), hiddenCount_);
    windowsHidden_ = 1;
    hideRunning_ = false;
    // From here until the restore, what the hidden programs show is hidden too.
    StartWatch();
}

void WindowHider::RestoreWindows() {
    // The list may have emptied while hidden (every window closed by its
    // program): the restore still ends the hidden state.
    if (windowsHidden_ == 0) return;
    if (gate_.asking && gate_.asking()) return;
    // Without a way to confirm the password the windows stay hidden.
    if (passwordRequired_ == 1 && !(gate_.confirm && gate_.confirm())) return;
    // Every window from here on is the user's to see.
    StopWatch();
    IDesktop& desktop = platform_.desktop;
    const std::uint32_t generation = toggles_->fetch_add(1) + 1;
    // Exactly the windows the hide hid come back, whatever the list says
    // now: a program put on it meanwhile would otherwise lose its windows.
    ProcessLooks looks(desktop, excludedPaths_);
    // Every question is asked before the first request: once a window acts on
    // its show, its program keeps the window server busy, and a question asked
    // then waits behind that work and holds up the requests after it. The
    // processes stay open until the last request, so no id changes hands.
    std::array<bool, kHiddenWindowsCapacity> ours;
    for (int i = 0; i < hiddenCount_; ++i) {
        // A handle that another program's window has taken over since the
        // hide is not ours to show.
        ours[i] = (hiddenFlags_[i] & kEntryHidden) != 0 &&
                  looks.IdentityOf(hiddenWindows_[i]) == hiddenIdentities_[i];
    }
    // Shown in the state each kept while hidden, and without activation, so
    // that no window takes the focus along the way. The first collection's
    // windows are asked bottom window first: a window shown comes on top of
    // the others (as a mapped window does under Wine), so each program's
    // windows come back in their stacking as its thread carries the requests
    // out, and nothing is left to restack. The windows found after the
    // trigger come last, above the desk.
    DeskOrder order;
    for (int i = hiddenCount_ - 1; i >= 0; --i) {
        if (!ours[i] || (hiddenFlags_[i] & kEntryLate) != 0) continue;
        desktop.ShowWindowAsync(hiddenWindows_[i], kSwShowNa);
        order.windows.push_back(hiddenWindows_[i]);
        if ((hiddenFlags_[i] & kEntryFocus) != 0) order.focus = hiddenWindows_[i];
    }
    std::reverse(order.windows.begin(), order.windows.end());  // topmost first, as at the trigger
    for (int i = 0; i < hiddenCount_; ++i) {
        if (ours[i] && (hiddenFlags_[i] & kEntryLate) != 0) {
            desktop.ShowWindowAsync(hiddenWindows_[i], kSwShowNa);
        }
    }
    windowsHidden_ = 0;
    hiddenCount_ = 0;
    DeleteHiddenRecord();
    // The stacking and the focus wait for the other programs' threads to
    // have shown their windows, so a helper puts them back. It owns what it
    // uses: it may outlast this run.
    if (!order.windows.empty()) {
        std::shared_ptr<ToggleGeneration> toggles = toggles_;
        desktop.RunDetached([toggles, order = std::move(order), generation](IDesktop& own) {
            PutBackDeskOrder(own, order, *toggles, generation);
        });
    }
    // A record that could not be written is told now that the desk is back,
    // never in front of whoever it was hidden from.
    if (recordFailurePending_) {
        recordFailurePending_ = false;
        TellUser(platform_.messageBoxes, texts::kRecordFailed);
    }
}

void WindowHider::Shutdown() {
    // A helper still putting the desk back stops before its next call, and
    // no watch starts again, not even at the end of a hide under way.
    toggles_->fetch_add(1);
    sessionEnding_ = true;
    StopWatch();
}

void WindowHider::SetPasswordRequired(bool required) {
    if (passwordRequired_ == (required ? 1 : 0)) return;
    passwordRequired_ = required ? 1 : 0;
    // The record says whether the restore of a later run must ask.
    if (hiddenCount_ > 0) WriteHiddenRecord();
}

bool WindowHider::RemoveExcludedProgram(int index) {
    if (index < 0 || index >= static_cast<int>(excludedPaths_.size())) return false;
    excludedPaths_.erase(excludedPaths_.begin() + index);
    return true;
}

bool WindowHider::IsExcludedWindow(Hwnd32 window) {
    ProcessLooks looks(platform_.desktop, excludedPaths_);
    return looks.IsExcluded(platform_.desktop.GetWindowProcessId(window));
}

}  // namespace drovaly
