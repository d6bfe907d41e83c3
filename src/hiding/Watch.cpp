// The watch while the desk is hidden: a hidden program that shows a window
// again, or opens a new one, has it hidden at once.
#include "hiding/Watch.h"

#include <algorithm>

#include "hiding/HiddenRecord.h"
#include "hiding/WatchEvents.h"
#include "hiding/WindowSelection.h"

namespace drovaly {

void Watch::StartEvents() {
    if (eventsOn_) return;
    eventsOn_ = service_.StartEvents(
        kFirstWatchEvent, kLastWatchEvent,
        [this](std::uint32_t event, Hwnd32 window) { OnEvent(event, window); });
}

void Watch::BeginNoting() {
    // Which programs are hidden is known at the hide's end; until then new
    // windows are only noted, so that a window a hidden program makes while
    // the passes run, and shows only later, is followed as well.
    if (phase_ != Phase::Off) return;
    phase_ = Phase::Noting;
    StartEvents();
}

void Watch::Start() {
    if (phase_ == Phase::On) return;
    // Drovaly's own windows (the main window opened from the tray, the
    // password dialog) are never watched.
    programs_ = HiddenPrograms(list_, desktop_.CurrentProcessId());
    if (programs_.empty()) {
        Stop();
        return;
    }
    processes_ = std::make_unique<OpenProcesses>(desktop_, excludedPaths_);
    // The windows made during the hide: those of the hidden programs are
    // followed, as if just made.
    std::vector<Created> noted;
    noted.swap(created_);
    phase_ = Phase::On;
    for (const Created& c : noted) {
        if (IsHiddenProgram(desktop_.GetWindowProcessId(c.window))) created_.push_back(c);
    }
    StartEvents();
    service_.StartTicks(showEvents_ ? kWatchTickWithShowEvents : kWatchTick, [this] { OnTick(); });
}

void Watch::Stop() {
    // Whatever the phase: the events are on while a hide still runs.
    if (eventsOn_) service_.StopEvents();
    if (phase_ == Phase::On) service_.StopTicks();
    phase_ = Phase::Off;
    eventsOn_ = false;
    showEvents_ = false;
    programs_.clear();
    processes_.reset();
    created_.clear();
    asks_.clear();
    next_ = 0;
    swept_ = false;
}

bool Watch::IsHiddenProgram(std::uint32_t processId) {
    // The id first, which asks the system nothing; the creation time only
    // for a process with the id of a hidden program.
    const auto same = [processId](const WindowIdentity& p) { return p.processId == processId; };
    const auto program = std::find_if(programs_.begin(), programs_.end(), same);
    return program != programs_.end() && processes_->IdentityOfProcess(processId) == *program;
}

void Watch::OnEvent(std::uint32_t event, Hwnd32 window) {
    if (phase_ == Phase::Off) return;
    const auto known = std::find_if(std::begin(kWatchEvents), std::end(kWatchEvents),
                                    [event](const WatchEventCode& e) { return e.code == event; });
    if (known == std::end(kWatchEvents)) return;
    const std::uint32_t now = service_.Now();
    if (known->meaning == WatchEvent::Shown || known->meaning == WatchEvent::Hidden) {
        // The system reports shows: each is answered at once, and the ticks
        // only look now and then.
        if (!showEvents_) {
            showEvents_ = true;
            if (phase_ == Phase::On) {
                service_.StartTicks(kWatchTickWithShowEvents, [this] { OnTick(); });
            }
        }
    }
    const auto same = [window](const Created& c) { return c.window == window; };
    // A window to follow for a while, once: not yet followed, and room left.
    const auto mayFollow = [&] {
        return created_.size() < kWatchNewWindowsCapacity &&
               std::none_of(created_.begin(), created_.end(), same);
    };
    if (phase_ == Phase::Noting) {
        // The hide is still under way: what it does not find is looked at
        // once the watch begins.
        if (known->meaning != WatchEvent::Created && known->meaning != WatchEvent::Shown) return;
        if (mayFollow()) created_.push_back({window, now});
        return;
    }
    switch (known->meaning) {
        case WatchEvent::Created:
            // Most windows are shown right after they are made, some later:
            // a new window of a hidden program is looked at for a while.
            if (mayFollow() && IsHiddenProgram(desktop_.GetWindowProcessId(window))) {
                created_.push_back({window, now});
            }
            return;
        case WatchEvent::Destroyed: {
            created_.erase(std::remove_if(created_.begin(), created_.end(), same), created_.end());
            const int index = list_.IndexOf(window);
            if (index >= 0 && !desktop_.IsWindow(window)) Drop({index});
            return;
        }
        case WatchEvent::Shown:
            HideWindow(window, true);
            return;
        case WatchEvent::Hidden:
            return;
    }
}

void Watch::OnTick() {
    if (phase_ != Phase::On) return;
    const std::uint32_t now = service_.Now();
    // The new windows first, where shows are likely. One question each:
    // the style tells whether the window is visible, and whether it is gone.
    std::vector<Created> created;
    created.swap(created_);
    for (const Created& c : created) {
        const std::uint32_t style = desktop_.GetWindowStyle(c.window);
        if ((style & kWsVisible) != 0) {
            HideWindow(c.window, false);
        } else if (now - c.madeAt < kWatchNewWindowSpan &&
                   (style != 0 || desktop_.IsWindow(c.window))) {
            created_.push_back(c);
        }
    }
    // Then the listed windows, so many a tick in turn, so that the cost of a
    // tick does not grow with the desk: a hidden one shown again is asked to
    // hide, and one that no longer exists leaves the list, so that a program
    // that opens and closes windows all day never fills it.
    std::vector<int> gone;
    const int looks = std::min(list_.Count(), kWatchLooksPerTick);
    for (int k = 0; k < looks; ++k) {
        if (next_ >= list_.Count()) next_ = 0;
        const int i = next_++;
        const HiddenRecordEntry& entry = list_[i];
        const std::uint32_t style = desktop_.GetWindowStyle(entry.window);
        // Each entry comes once a tick at most: looks is no more than the count.
        if (style == 0 && !desktop_.IsWindow(entry.window)) {
            gone.push_back(i);
        } else if ((entry.flags & kEntryHidden) != 0 && (style & kWsVisible) != 0) {
            AskToHide(i, false);
        }
    }
    std::sort(gone.begin(), gone.end());
    if (!gone.empty()) Drop(gone);
    if (tickListener_ && phase_ == Phase::On) tickListener_(now);
}

void Watch::HideWindow(Hwnd32 window, bool shown) {
    const int listed = list_.IndexOf(window);
    if (listed >= 0) {
        // Listed: hidden again if the hide hid it; a listed program's window
        // stays as it is.
        if ((list_[listed].flags & kEntryHidden) != 0) AskToHide(listed, shown);
        return;
    }
    const std::uint32_t processId = desktop_.GetWindowProcessId(window);
    if (!IsHiddenProgram(processId) || !Qualifies(desktop_, window)) return;
    // A full list may still hold windows that are gone since the ticks last
    // looked at them. A window that cannot be listed is left visible: hidden
    // but unlisted, no restore could ever show it again.
    if (list_.Full()) {
        const std::uint32_t now = service_.Now();
        if (!swept_ || now - sweptAt_ >= kWatchFullListSweepAfter) {
            swept_ = true;
            sweptAt_ = now;
            DropGoneWindows();
        }
    }
    // Listed and recorded before its request, as the hide's windows are; it
    // comes back after the desk's windows, above them, without the focus.
    // Its owner is the hidden program by identity, which the restore checks.
    if (!list_.Add({window, processes_->IdentityOfProcess(processId),
                    kEntryHidden | kEntryAfterTrigger})) {
        return;
    }
    list_.Record();
    AskToHide(list_.Count() - 1, true);
}

void Watch::AskToHide(int index, bool shown) {
    const HiddenRecordEntry& entry = list_[index];
    // Only a hidden program's window, never Drovaly's own, nor one whose
    // owner is known only by its id.
    if (entry.identity.processId == desktop_.CurrentProcessId() ||
        entry.identity.processCreated == 0) {
        return;
    }
    // A show the system reported is answered at once, a few times a span;
    // beyond that, and for a window the ticks find visible (which may not
    // have acted on its last request yet: a busy program), a request goes
    // out only a while after the last. A program that shows its window at
    // each hide gets a few requests a second, never a storm.
    const std::uint32_t now = service_.Now();
    auto asks = std::find_if(asks_.begin(), asks_.end(),
                             [&](const Asks& a) { return a.window == entry.window; });
    if (asks != asks_.end()) {
        const bool answering = shown && (now - asks->answersAt >= kWatchShowAnswerSpan ||
                                         asks->answers < kWatchShowAnswers);
        if (!answering && now - asks->lastAt < kWatchAskAgainAfter) return;
    }
    // A handle now of another program's window, or of a new process with
    // the same id, is not ours to hide: the restore would not show it.
    if (!(processes_->IdentityOf(entry.window) == entry.identity)) return;
    if (asks == asks_.end()) {
        asks_.push_back({entry.window, now, now, 0});
        asks = asks_.end() - 1;
    } else if (now - asks->answersAt >= kWatchShowAnswerSpan) {
        asks->answersAt = now;
        asks->answers = 0;
    }
    asks->lastAt = now;
    ++asks->answers;
    desktop_.ShowWindowAsync(entry.window, kSwHide);
}

void Watch::Drop(const std::vector<int>& indexes) {
    if (indexes.empty()) return;
    // What was asked of a window that is gone goes with it: a later window
    // that gets its handle starts afresh.
    for (int index : indexes) {
        const Hwnd32 window = list_[index].window;
        asks_.erase(std::remove_if(asks_.begin(), asks_.end(),
                                   [window](const Asks& a) { return a.window == window; }),
                    asks_.end());
    }
    // The next tick goes on where it was, counted in the shorter list.
    next_ -= static_cast<int>(
        std::count_if(indexes.begin(), indexes.end(), [this](int i) { return i < next_; }));
    list_.Drop(indexes);
    list_.Record();
}

void Watch::DropGoneWindows() {
    std::vector<int> gone;
    for (int i = 0; i < list_.Count(); ++i) {
        if (!desktop_.IsWindow(list_[i].window)) gone.push_back(i);
    }
    Drop(gone);
}

}  // namespace drovaly
