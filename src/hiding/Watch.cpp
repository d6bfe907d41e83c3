// The watch while the desk is hidden: a hidden program that shows a window
// again, or opens a new one, has it hidden at once.
#include <algorithm>
#include <memory>

#include "hiding/HiddenRecord.h"
#include "hiding/WatchEvents.h"
#include "hiding/WindowHider.h"
#include "hiding/WindowSelection.h"

namespace drovaly {

void WindowHider::StartWatch() {
    StopWatch();
    if (windowsHidden_ == 0) return;
    IDesktop& desktop = platform_.desktop;
    watch_.looks = std::make_unique<ProcessLooks>(desktop, excludedPaths_);
    // The hidden programs by identity: a new process of the same executable
    // is not one of them. This program's own windows (the password dialog)
    // are never watched.
    const std::uint32_t self = desktop.CurrentProcessId();
    for (int i = 0; i < hiddenCount_; ++i) {
        const WindowIdentity& owner = hiddenIdentities_[i];
        if ((hiddenFlags_[i] & kEntryHidden) == 0 || owner.processId == self) continue;
        if (std::find(watch_.programs.begin(), watch_.programs.end(), owner) ==
            watch_.programs.end()) {
            watch_.programs.push_back(owner);
        }
    }
    if (watch_.programs.empty()) return;
    watch_.on = true;
    watch_.askedAt.assign(kHiddenWindowsCapacity, -kWatchAskAgainTicks);
    platform_.watch.StartEvents(
        kFirstWatchEvent, kLastWatchEvent,
        [this](std::uint32_t event, Hwnd32 window) { OnWindowEvent(event, window); });
    platform_.watch.StartTicks(kWatchTick, [this] { OnWatchTick(); });
}

void WindowHider::StopWatch() {
    if (watch_.on) {
        platform_.watch.StopEvents();
        platform_.watch.StopTicks();
    }
    watch_ = Watch{};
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
    if (!watch_.on) return;
    const auto known = std::find_if(std::begin(kWatchEvents), std::end(kWatchEvents),
                                    [event](const WatchEventCode& e) { return e.code == event; });
    if (known == std::end(kWatchEvents)) return;
    switch (known->meaning) {
        case WatchEvent::Created: {
            // Most windows are shown right after they are made, some later:
            // a new window of a hidden program is looked at for a while.
            if (!IsHiddenProgram(platform_.desktop.GetWindowProcessId(window))) return;
            const auto same = [window](const Watch::Created& c) { return c.window == window; };
            if (std::none_of(watch_.created.begin(), watch_.created.end(), same)) {
                watch_.created.push_back({window, kWatchNewWindowTicks});
            }
            return;
        }
        case WatchEvent::Shown:
        case WatchEvent::Hidden:
            // The system reports shows: each is answered at once, and the
            // ticks only look now and then.
            if (!watch_.showEvents) {
                watch_.showEvents = true;
                platform_.watch.StartTicks(kWatchTickWithShowEvents, [this] { OnWatchTick(); });
            }
            if (known->meaning == WatchEvent::Shown) HideWatchedWindow(window, true);
            return;
    }
}

void WindowHider::OnWatchTick() {
    if (!watch_.on) return;
    IDesktop& desktop = platform_.desktop;
    ++watch_.ticks;
    // The new windows first, where shows are likely.
    std::vector<Watch::Created> created;
    created.swap(watch_.created);
    for (Watch::Created& c : created) {
        if (desktop.IsWindowVisible(c.window)) {
            HideWatchedWindow(c.window, false);
        } else if (--c.ticksLeft > 0 && desktop.IsWindow(c.window)) {
            watch_.created.push_back(c);
        }
    }
    // Then the hidden windows, so many a tick in turn, so that the cost of a
    // tick does not grow with the desk.
    const int looks = std::min(hiddenCount_, kWatchLooksPerTick);
    for (int k = 0; k < looks; ++k) {
        if (watch_.next >= hiddenCount_) watch_.next = 0;
        const int i = watch_.next++;
        if ((hiddenFlags_[i] & kEntryHidden) != 0 && desktop.IsWindowVisible(hiddenWindows_[i])) {
            AskWatchedToHide(i, false);
        }
    }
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
    // A window that cannot be listed is left visible: hidden but unlisted,
    // no restore could ever show it again.
    if (hiddenCount_ >= kHiddenWindowsCapacity) return;
    // Listed and recorded before its request, as the hide's windows are; it
    // comes back after the desk's windows, above them, without the focus.
    const int i = hiddenCount_++;
    hiddenWindows_[i] = window;
    hiddenIdentities_[i] = watch_.looks->IdentityOfProcess(processId);
    hiddenFlags_[i] = kEntryHidden | kEntryLate;
    WriteHiddenRecord();
    AskWatchedToHide(i, true);
}

void WindowHider::AskWatchedToHide(int index, bool shown) {
    // A show the system reported is answered with one request. A window the
    // ticks find visible may not have acted on its last request yet (a busy
    // program): it is asked again only after a while, never in a storm.
    int& askedAt = watch_.askedAt[static_cast<std::size_t>(index)];
    if (!shown && watch_.ticks - askedAt < kWatchAskAgainTicks) return;
    // A handle now of another program's window is not ours to hide.
    IDesktop& desktop = platform_.desktop;
    if (desktop.GetWindowProcessId(hiddenWindows_[index]) != hiddenIdentities_[index].processId)
        return;
    askedAt = watch_.ticks;
    desktop.ShowWindowAsync(hiddenWindows_[index], kSwHide);
}

}  // namespace drovaly
