// The watch while the desk is hidden: a hidden program that shows a window
// again, or opens a new one, has it hidden at once.
#include <algorithm>
#include <memory>

#include "hiding/HiddenRecord.h"
#include "hiding/WatchEvents.h"
#include "hiding/WindowHider.h"
#include "hiding/WindowSelection.h"

namespace drovaly {

void WindowHider::StartWatchEvents() {
    // From the hide's first requests on: a window a hidden program makes
    // while the passes run, and shows only later, is followed as well. Which
    // programs are hidden is known at the hide's end; until then new windows
    // are only noted.
    if (sessionEnding_ || watch_.phase != Watch::Phase::Off) return;
    watch_.phase = Watch::Phase::Noting;
    watch_.eventsOn = platform_.watch.StartEvents(
        kFirstWatchEvent, kLastWatchEvent,
        [this](std::uint32_t event, Hwnd32 window) { OnWindowEvent(event, window); });
}

void WindowHider::StartWatch() {
    if (watch_.phase == Watch::Phase::On) return;
    if (sessionEnding_ || windowsHidden_ == 0) {
        StopWatch();
        return;
    }
    IDesktop& desktop = platform_.desktop;
    // The hidden programs by their whole identity: a new process of the same
    // executable, or one that got a hidden program's id, is not one of them.
    // An owner known only by its id (it could not be opened) may be any
    // process by now: never watched. Drovaly's own windows (the main window
    // opened from the tray, the password dialog) are never watched.
    const std::uint32_t self = desktop.CurrentProcessId();
    watch_.programs.clear();
    for (int i = 0; i < hiddenCount_; ++i) {
        const WindowIdentity& owner = hiddenIdentities_[i];
        if ((hiddenFlags_[i] & kEntryHidden) == 0 || owner.processId == self ||
            owner.processCreated == 0) {
            continue;
        }
        if (std::find(watch_.programs.begin(), watch_.programs.end(), owner) ==
            watch_.programs.end()) {
            watch_.programs.push_back(owner);
        }
    }
    if (watch_.programs.empty()) {
        StopWatch();
        return;
    }
    watch_.looks = std::make_unique<ProcessLooks>(desktop, excludedPaths_);
    // The windows made during the hide: those of the hidden programs are
    // followed, as if just made.
    std::vector<Watch::Created> noted;
    noted.swap(watch_.created);
    watch_.phase = Watch::Phase::On;
    watch_.asks.assign(kHiddenWindowsCapacity, Watch::Asks{});
    for (const Watch::Created& c : noted) {
        if (IsHiddenProgram(desktop.GetWindowProcessId(c.window))) watch_.created.push_back(c);
    }
    if (!watch_.eventsOn) {
        watch_.eventsOn = platform_.watch.StartEvents(
            kFirstWatchEvent, kLastWatchEvent,
            [this](std::uint32_t event, Hwnd32 window) { OnWindowEvent(event, window); });
    }
    platform_.watch.StartTicks(watch_.showEvents ? kWatchTickWithShowEvents : kWatchTick,
                               [this] { OnWatchTick(); });
}

void WindowHider::StopWatch() {
    // Whatever the phase: the events may be on while a hide still runs.
    if (watch_.eventsOn) platform_.watch.StopEvents();
    if (watch_.phase == Watch::Phase::On) platform_.watch.StopTicks();
    watch_ = Watch{};
}

void WindowHider::EndOfSessionAsked() {
    sessionEnding_ = true;
    StopWatch();
}

void WindowHider::EndOfSessionCalledOff() {
    sessionEnding_ = false;
    // A hide under way starts the watch at its end.
    if (!hideRunning_) StartWatch();
}

bool WindowHider::IsHiddenProgram(std::uint32_t processId) {
    // The id first, which asks the system nothing; the creation time only
    // for a process with the id of a hidden program.
    const auto same = [processId](const WindowIdentity& p) { return p.processId == processId; };
    const auto program = std::find_if(watch_.programs.begin(), watch_.programs.end(), same);
    return program != watch_.programs.end() &&
           watch_.looks->IdentityOfProcess(processId) == *program;
}

void WindowHider::OnWindowEvent(std::uint32_t event, Hwnd32 window) {
    if (watch_.phase == Watch::Phase::Off) return;
    const auto known = std::find_if(std::begin(kWatchEvents), std::end(kWatchEvents),
                                    [event](const WatchEventCode& e) { return e.code == event; });
    if (known == std::end(kWatchEvents)) return;
    const std::uint32_t now = platform_.watch.Now();
    if (known->meaning == WatchEvent::Shown || known->meaning == WatchEvent::Hidden) {
        // The system reports shows: each is answered at once, and the ticks
        // only look now and then.
        if (!watch_.showEvents) {
            watch_.showEvents = true;
            if (watch_.phase == Watch::Phase::On) {
                platform_.watch.StartTicks(kWatchTickWithShowEvents, [this] { OnWatchTick(); });
            }
        }
    }
    const auto same = [window](const Watch::Created& c) { return c.window == window; };
    const bool followed = std::any_of(watch_.created.begin(), watch_.created.end(), same);
    if (watch_.phase == Watch::Phase::Noting) {
        // The hide is still under way: what it does not find is looked at
        // once the watch begins.
        if (known->meaning != WatchEvent::Created && known->meaning != WatchEvent::Shown) return;
        if (!followed && watch_.created.size() < kWatchNewWindowsCapacity) {
            watch_.created.push_back({window, now});
        }
        return;
    }
    switch (known->meaning) {
        case WatchEvent::Created:
            // Most windows are shown right after they are made, some later:
            // a new window of a hidden program is looked at for a while.
            if (!followed && watch_.created.size() < kWatchNewWindowsCapacity &&
                IsHiddenProgram(platform_.desktop.GetWindowProcessId(window))) {
                watch_.created.push_back({window, now});
            }
            return;
        case WatchEvent::Destroyed: {
            watch_.created.erase(std::remove_if(watch_.created.begin(), watch_.created.end(), same),
                                 watch_.created.end());
            for (int i = 0; i < hiddenCount_; ++i) {
                if (hiddenWindows_[i] != window) continue;
                if (!platform_.desktop.IsWindow(window)) DropListEntries({i});
                return;
            }
            return;
        }
        case WatchEvent::Shown:
            HideWatchedWindow(window, true);
            return;
        case WatchEvent::Hidden:
            return;
    }
}

void WindowHider::OnWatchTick() {
    if (watch_.phase != Watch::Phase::On) return;
    IDesktop& desktop = platform_.desktop;
    const std::uint32_t now = platform_.watch.Now();
    // The new windows first, where shows are likely. One question each:
    // the style tells whether the window is visible, and whether it is gone.
    std::vector<Watch::Created> created;
    created.swap(watch_.created);
    for (const Watch::Created& c : created) {
        const std::uint32_t style = desktop.GetWindowStyle(c.window);
        if ((style & kWsVisible) != 0) {
            HideWatchedWindow(c.window, false);
        } else if (now - c.madeAt < kWatchNewWindowSpan &&
                   (style != 0 || desktop.IsWindow(c.window))) {
            watch_.created.push_back(c);
        }
    }
    // Then the listed windows, so many a tick in turn, so that the cost of a
    // tick does not grow with the desk: a hidden one shown again is asked to
    // hide, and one that no longer exists leaves the list, so that a program
    // that opens and closes windows all day never fills it.
    std::vector<int> gone;
    const int looks = std::min(hiddenCount_, kWatchLooksPerTick);
    for (int k = 0; k < looks; ++k) {
        if (watch_.next >= hiddenCount_) watch_.next = 0;
        const int i = watch_.next++;
        const std::uint32_t style = desktop.GetWindowStyle(hiddenWindows_[i]);
        if (style == 0 && !desktop.IsWindow(hiddenWindows_[i])) {
            if (std::find(gone.begin(), gone.end(), i) == gone.end()) gone.push_back(i);
        } else if ((hiddenFlags_[i] & kEntryHidden) != 0 && (style & kWsVisible) != 0) {
            AskWatchedToHide(i, false);
        }
    }
    std::sort(gone.begin(), gone.end());
    if (!gone.empty()) DropListEntries(gone);
}

void WindowHider::HideWatchedWindow(Hwnd32 window, bool shown) {
    IDesktop& desktop = platform_.desktop;
    for (int i = 0; i < hiddenCount_; ++i) {
        if (hiddenWindows_[i] != window) continue;
        // Listed: hidden again if the hide hid it; a listed program's window
        // stays as it is.
        if ((hiddenFlags_[i] & kEntryHidden) != 0) AskWatchedToHide(i, shown);
        return;
    }
    const std::uint32_t processId = desktop.GetWindowProcessId(window);
    if (!IsHiddenProgram(processId) || !Qualifies(desktop, window)) return;
    // A full list may still hold windows that are gone since the ticks last
    // looked at them. A window that cannot be listed is left visible: hidden
    // but unlisted, no restore could ever show it again.
    if (hiddenCount_ >= kHiddenWindowsCapacity) DropGoneWindows();
    if (hiddenCount_ >= kHiddenWindowsCapacity) return;
    // Listed and recorded before its request, as the hide's windows are; it
    // comes back after the desk's windows, above them, without the focus.
    // Its owner is the hidden program by identity, which the restore checks.
    const int i = hiddenCount_++;
    hiddenWindows_[i] = window;
    hiddenIdentities_[i] = watch_.looks->IdentityOfProcess(processId);
    hiddenFlags_[i] = kEntryHidden | kEntryLate;
    watch_.asks[static_cast<std::size_t>(i)] = Watch::Asks{};
    WriteHiddenRecord();
    AskWatchedToHide(i, true);
}

void WindowHider::AskWatchedToHide(int index, bool shown) {
    const Hwnd32 window = hiddenWindows_[index];
    const WindowIdentity& owner = hiddenIdentities_[index];
    IDesktop& desktop = platform_.desktop;
    // Only a hidden program's window, never Drovaly's own, nor one whose
    // owner is known only by its id.
    if (owner.processId == desktop.CurrentProcessId() || owner.processCreated == 0) return;
    // A show the system reported is answered at once, a few times a span;
    // beyond that, and for a window the ticks find visible (which may not
    // have acted on its last request yet: a busy program), a request goes
    // out only a while after the last. A program that shows its window at
    // each hide gets a few requests a second, never a storm.
    Watch::Asks& asks = watch_.asks[static_cast<std::size_t>(index)];
    const std::uint32_t now = platform_.watch.Now();
    if (asks.asked) {
        const bool answering = shown && (now - asks.answersAt >= kWatchShowAnswerSpan ||
                                         asks.answers < kWatchShowAnswers);
        if (!answering && now - asks.lastAt < kWatchAskAgainAfter) return;
    }
    // A handle now of another program's window, or of a new process with
    // the same id, is not ours to hide: the restore would not show it.
    if (!(watch_.looks->IdentityOf(window) == owner)) return;
    if (!asks.asked || now - asks.answersAt >= kWatchShowAnswerSpan) {
        asks.answersAt = now;
        asks.answers = 0;
    }
    asks.asked = true;
    asks.lastAt = now;
    ++asks.answers;
    desktop.ShowWindowAsync(window, kSwHide);
}

void WindowHider::DropListEntries(const std::vector<int>& indexes) {
    if (indexes.empty()) return;
    // The order of the rest stays: the desk's windows bottom first at the
    // restore, then the later ones.
    int kept = 0;
    std::size_t d = 0;
    for (int i = 0; i < hiddenCount_; ++i) {
        if (d < indexes.size() && indexes[d] == i) {
            ++d;
            continue;
        }
        hiddenWindows_[kept] = hiddenWindows_[i];
        hiddenIdentities_[kept] = hiddenIdentities_[i];
        hiddenFlags_[kept] = hiddenFlags_[i];
        if (!watch_.asks.empty()) {
            watch_.asks[static_cast<std::size_t>(kept)] = watch_.asks[static_cast<std::size_t>(i)];
        }
        ++kept;
    }
    // The next tick goes on where it was, counted in the shorter list.
    int before = 0;
    for (int index : indexes) before += index < watch_.next ? 1 : 0;
    watch_.next -= before;
    hiddenCount_ = kept;
    if (hiddenCount_ > 0) {
        WriteHiddenRecord();
    } else {
        DeleteHiddenRecord();
    }
}

void WindowHider::DropGoneWindows() {
    std::vector<int> gone;
    for (int i = 0; i < hiddenCount_; ++i) {
        if (!platform_.desktop.IsWindow(hiddenWindows_[i])) gone.push_back(i);
    }
    DropListEntries(gone);
}

}  // namespace drovaly
