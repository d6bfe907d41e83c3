// Hide and restore of the other programs' windows.
#include "hiding/WindowHider.h"

#include <algorithm>
#include <array>
#include <utility>

#include "hiding/HiddenRecord.h"
#include "hiding/Recovery.h"
#include "hiding/WindowSelection.h"
#include "texts/Texts.h"

namespace drovaly {
namespace {

constexpr int kFollowUpPasses = 11;
constexpr std::uint32_t kFollowUpInterval = 100;
// Where a hide's walk has passed over this many windows in a row, it asks the
// windows taken so far, beyond its batches, at most kAsksAtPassedWindows
// times a hide.
constexpr int kPassedInARow = 4;
constexpr int kAsksAtPassedWindows = 4;

}  // namespace

WindowHider::WindowHider(HiderPlatform platform, PasswordGate gate)
    : platform_(platform),
      gate_(std::move(gate)),
      list_(platform.registry, platform.module),
      watch_(platform.desktop, platform.windowWatch, list_, excludedPaths_),
      sound_(platform.audio) {
    // The sessions the hidden programs start are looked for at the watch's pace.
    watch_.SetTickListener([this](std::uint32_t now) { sound_.Tick(now); });
}

void WindowHider::ToggleWindows() {
    // The hide's one dispatch step can deliver another trigger. A second hide
    // would rebuild the list over handles that are already hidden, and a
    // restore would come before the hide has listed everything: drop it.
    switch (state_) {
        case DeskState::Shown:
            HideWindows();
            return;
        case DeskState::Hidden:
            RestoreWindows();
            return;
        case DeskState::Hiding:
        case DeskState::Restoring:
            return;
    }
}

void WindowHider::HideWindows() {
    if (state_ != DeskState::Shown) return;
    state_ = DeskState::Hiding;
    // A helper still putting the desk of the last restore back stops here.
    toggles_->fetch_add(1);
    IDesktop& desktop = platform_.desktop;
    // Each process is looked at once for the whole hide, all passes included,
    // and held until the restore.
    hidden_ = std::make_unique<OpenProcesses>(desktop, excludedPaths_);
    OpenProcesses& processes = *hidden_;
    const Hwnd32 focus = desktop.GetForegroundWindow();
    list_.Clear();

    // Every window is decided and recorded before its hide request: a run
    // that ends from the first request on leaves every hidden window in the
    // record. So that the first requests still go out while the walk goes
    // on, the walk is recorded and asked in batches that double in size:
    // one batch up to 16 windows, log2(n / 8) batches beyond. Where the walk
    // has passed over a few windows it does not take in a row, the windows
    // taken so far are asked before it goes on, a few times a hide: the
    // windows of a small desk, on top, are then asked before the walk goes
    // through the many windows below them that nobody sees (under Wine two
    // questions to the server each). A single unseen window between two
    // programs' windows does not count.
    struct FirstPass {
        IDesktop* desktop;
        HiddenList* list;
        OpenProcesses* processes;
        Hwnd32 focus;
        std::uint32_t self;
        int asked;  // of the windows listed, the ones whose requests have gone out
        int batch;
        int asksAtPassed;
        int passedInARow;
        void Decide(Hwnd32 window) {
            const std::uint32_t processId = desktop->GetWindowProcessId(window);
            std::uint32_t flags = 0;
            if (!processes->IsExcluded(processId)) {
                flags = kEntryHidden | (window == focus ? kEntryFocus : 0u);
            }
            list->Add({window, processes->IdentityOfProcess(processId), flags});
            passedInARow = 0;
            if (list->Count() - asked >= batch) {
                Ask();
                batch *= 2;
            }
        }
        void PassedOver() {
            if (++passedInARow == kPassedInARow && asked < list->Count() &&
                asksAtPassed < kAsksAtPassedWindows) {
                ++asksAtPassed;
                Ask();
            }
        }
        // Records the list so far, then asks the windows taken since the last
        // batch to hide. This program's own windows are hidden at once when
        // asked, with the activation changes that brings; they wait until
        // every other program's window has been asked.
        void Ask() {
            list->Record();
            for (; asked < list->Count(); ++asked) {
                const HiddenRecordEntry& entry = (*list)[asked];
                if ((entry.flags & kEntryHidden) == 0 || entry.identity.processId == self) continue;
                desktop->ShowWindowAsync(entry.window, kSwHide);
            }
        }
    } first{&desktop, &list_, &processes, focus, desktop.CurrentProcessId(), 0, 16, 0, 0};
    CollectTopLevelWindows(
        desktop, walk_.data(), kHiddenWindowsCapacity,
        [](void* context, Hwnd32 window) { static_cast<FirstPass*>(context)->Decide(window); },
        [](void* context, Hwnd32) { static_cast<FirstPass*>(context)->PassedOver(); }, &first);
    if (list_.Count() == 0) {
        hidden_.reset();
        state_ = DeskState::Shown;
        return;
    }
    if (first.asked < list_.Count()) first.Ask();
    for (const HiddenRecordEntry& entry : list_) {
        if ((entry.flags & kEntryHidden) == 0 || entry.identity.processId != first.self) continue;
        desktop.ShowWindowAsync(entry.window, kSwHide);
    }
    // Every first request is out: the sound goes next, on its own thread,
    // and from here on the watch's events note what the hidden programs make
    // while the passes run.
    sound_.Hide(HiddenPrograms(list_, first.self), first.self, list_.RecordName());
    if (!sessionEnding_) watch_.BeginNoting();

    platform_.application.ProcessMessages();

    // Windows that appear just after the trigger, or have not yet acted on
    // their hide, are caught by the follow-up passes.
    std::array<Hwnd32, kPassListCapacity> pass;
    for (int round = 0; round < kFollowUpPasses; ++round) {
        platform_.application.Sleep(kFollowUpInterval);
        const int listedBefore = list_.Count();
        const int found = CollectTopLevelWindows(desktop, pass.data(), kPassListCapacity);
        int hiding = 0;
        for (int i = 0; i < found; ++i) {
            const Hwnd32 window = pass[i];
            const std::uint32_t processId = desktop.GetWindowProcessId(window);
            if (processes.IsExcluded(processId)) continue;
            // A window that cannot be listed is left visible: hidden but
            // unlisted, no restore could ever show it again.
            if (list_.IndexOf(window) < 0 &&
                !list_.Add({window, processes.IdentityOfProcess(processId),
                            kEntryHidden | kEntryAfterTrigger})) {
                continue;
            }
            pass[hiding++] = window;
        }
        if (list_.Count() != listedBefore) list_.Record();
        for (int i = 0; i < hiding; ++i) desktop.ShowWindowAsync(pass[i], kSwHide);
        if (hiding == 0) break;
    }

    sound_.AddPrograms(HiddenPrograms(list_, first.self));
    const std::vector<Hwnd32> listed = list_.Windows();
    AppendJournal(platform_.files, listed.data(), static_cast<int>(listed.size()));
    state_ = DeskState::Hidden;
    // From here until the restore, what the hidden programs show is hidden too.
    StartWatch();
    // The restore's helper is made now, long after the requests, rather than
    // at the restore, when the programs showing their windows need the time.
    desktop.PrepareDetached();
}

void WindowHider::RestoreWindows() {
    // The list may have emptied while hidden (every window closed by its
    // program): the restore still ends the hidden state.
    if (state_ != DeskState::Hidden) return;
    if (gate_.asking && gate_.asking()) return;
    // Without a way to confirm the password the windows stay hidden.
    if (list_.PasswordRequired()) {
        state_ = DeskState::Restoring;
        const bool confirmed = gate_.confirm && gate_.confirm();
        state_ = DeskState::Hidden;
        if (!confirmed) return;
    }
    IDesktop& desktop = platform_.desktop;
    const std::uint32_t generation = toggles_->fetch_add(1) + 1;
    // Exactly the windows the hide hid come back, whatever the list says
    // now: a program put on it meanwhile would otherwise lose its windows.
    // The hide's processes are still open; a desk taken back from an ended
    // run opens its own.
    std::unique_ptr<OpenProcesses> held = std::move(hidden_);
    if (held) {
        held->ForgetUnopened();
    } else {
        held = std::make_unique<OpenProcesses>(desktop, excludedPaths_);
    }
    OpenProcesses& processes = *held;
    // Every question is asked before the first request: once a window acts on
    // its show, its program keeps the window server busy, and a question asked
    // then waits behind that work and holds up the requests after it. The
    // processes stay open until the last request, so no id changes hands.
    const int count = list_.Count();
    std::array<bool, kHiddenWindowsCapacity> ours;
    for (int i = 0; i < count; ++i) {
        // A handle that another program's window has taken over since the
        // hide is not ours to show.
        ours[i] = (list_[i].flags & kEntryHidden) != 0 &&
                  processes.IdentityOf(list_[i].window) == list_[i].identity;
    }
    // Shown in the state each kept while hidden, and without activation, so
    // that no window takes the focus along the way. The first collection's
    // windows are asked bottom window first: a window shown comes on top of
    // the others (as a mapped window does under Wine), so each program's
    // windows come back in their stacking as its thread carries the requests
    // out, and nothing is left to restack. The windows found after the
    // trigger come last, above the desk.
    DeskOrder order;
    for (int i = count - 1; i >= 0; --i) {
        if (!ours[i] || (list_[i].flags & kEntryAfterTrigger) != 0) continue;
        desktop.ShowWindowAsync(list_[i].window, kSwShowNa);
        order.windows.push_back(list_[i].window);
        if ((list_[i].flags & kEntryFocus) != 0) order.focus = list_[i].window;
    }
    std::reverse(order.windows.begin(), order.windows.end());  // topmost first, as at the trigger
    for (int i = 0; i < count; ++i) {
        if (ours[i] && (list_[i].flags & kEntryAfterTrigger) != 0) {
            desktop.ShowWindowAsync(list_[i].window, kSwShowNa);
        }
    }
    // The sound comes back with the windows, and only now: after the password.
    sound_.Restore();
    // Every window from here on is the user's to see. No message has been
    // handled since the password, so the watch cannot have acted meanwhile;
    // stopping it asks the system twice, after the requests.
    watch_.Stop();
    state_ = DeskState::Shown;
    list_.Clear();
    list_.DeleteRecord();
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
    if (list_.FailureToTell()) TellUser(platform_.messageBoxes, texts::kRecordFailed);
}

void WindowHider::StartWatch() {
    // The desk is hidden also while the restore asks for the password.
    if (WindowsHidden() == 0 || sessionEnding_) {
        watch_.Stop();
        return;
    }
    watch_.Start();
}

void WindowHider::EndOfSessionAsked() {
    sessionEnding_ = true;
    watch_.Stop();
}

void WindowHider::EndOfSessionCalledOff() {
    sessionEnding_ = false;
    // A hide under way starts the watch at its end.
    if (state_ != DeskState::Hiding) StartWatch();
}

void WindowHider::SessionEnded() {
    Shutdown();
    sound_.SessionEnds();
}

void WindowHider::Shutdown() {
    // A helper still putting the desk back stops before its next call, and
    // no watch starts again, not even at the end of a hide under way.
    toggles_->fetch_add(1);
    sessionEnding_ = true;
    watch_.Stop();
}

void WindowHider::SetPasswordRequired(bool required) {
    if (list_.PasswordRequired() == required) return;
    list_.SetPasswordRequired(required);
    // The record says whether the restore of a later run must ask.
    if (list_.Count() > 0) list_.Record();
}

bool WindowHider::RemoveExcludedProgram(int index) {
    if (index < 0 || index >= static_cast<int>(excludedPaths_.size())) return false;
    excludedPaths_.erase(excludedPaths_.begin() + index);
    return true;
}

bool WindowHider::RecoverHiddenWindows() {
    if (state_ != DeskState::Shown) return false;
    list_.Clear();
    bool soundRecorded = false;
    const bool passwordRequired =
        TakeBackEndedRuns(platform_.desktop, platform_.registry, platform_.files, excludedPaths_,
                          list_, soundRecorded);
    // What the ended runs muted comes back with their windows.
    const std::uint32_t self = platform_.desktop.CurrentProcessId();
    sound_.TakeBack(HiddenPrograms(list_, self), list_.Count() > 0, soundRecorded, self,
                    list_.RecordName());
    if (list_.Count() > 0) {
        state_ = DeskState::Hidden;
        StartWatch();
        platform_.desktop.PrepareDetached();
    }
    return passwordRequired;
}

}  // namespace drovaly
