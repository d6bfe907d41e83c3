#include "hiding/DeskOrder.h"

#include <algorithm>

namespace drovaly {
namespace {

struct ZWalk {
    const std::vector<Hwnd32>* wanted;
    std::vector<Hwnd32> found;
};

// The windows of the order as the Z-order has them now, topmost first.
std::vector<Hwnd32> CurrentOrder(IDesktop& desktop, const std::vector<Hwnd32>& windows) {
    ZWalk walk{&windows, {}};
    desktop.EnumTopLevelWindows(
        [](void* context, Hwnd32 window) {
            auto& w = *static_cast<ZWalk*>(context);
            if (std::find(w.wanted->begin(), w.wanted->end(), window) != w.wanted->end()) {
                w.found.push_back(window);
            }
            return true;
        },
        &walk);
    return walk.found;
}

// The windows that have acted on their show requests, once none is still
// on its way (or the wait is over); empty when a later toggle has begun.
// The requests went out bottom window first, and each program's thread
// carries out its own in that order, so each look asks only about the first
// window still on its way in that order: asking about every window at every
// look would keep the window server, which is carrying out the shows, busy
// with questions.
// The requests have only just gone out when the helper starts: its first
// look comes after a pause, so that it does not ask while they are carried
// out. One question a window: a top-level window's style says whether it is
// visible, and is 0 once the window is gone.
std::vector<Hwnd32> WaitForShows(IDesktop& desktop, const std::vector<Hwnd32>& windows,
                                 const ToggleGeneration& generation, std::uint32_t mine) {
    std::size_t settled = 0;
    const auto next = [&] { return windows[windows.size() - 1 - settled]; };
    const auto visible = [&](Hwnd32 window) {
        return (desktop.GetWindowStyle(window) & kWsVisible) != 0;
    };
    for (int pause = 0; pause < kDeskOrderPauses; ++pause) {
        if (generation.load() != mine) return {};
        desktop.Sleep(kDeskOrderPause);
        if (generation.load() != mine) return {};
        while (settled < windows.size()) {
            const std::uint32_t style = desktop.GetWindowStyle(next());
            if (style != 0 && (style & kWsVisible) == 0) break;
            ++settled;
        }
        if (settled == windows.size()) break;
    }
    std::vector<Hwnd32> shown;
    for (Hwnd32 window : windows) {
        if (visible(window)) shown.push_back(window);
    }
    return shown;
}

// A hide began while the focus was being given: the window may have been
// hidden before its activation came, and the user's keys would go to a window
// nobody sees. Once the hide's request has reached it, the system moves the
// focus off a window it hides; one hidden first and activated after keeps it,
// and it goes to the shell's desktop, where a hide leaves it. Waits only as
// long as no further toggle begins.
void KeepFocusOffHiddenWindow(IDesktop& desktop, Hwnd32 focus, const ToggleGeneration& generation) {
    const std::uint32_t hide = generation.load();
    for (int pause = 0; pause < kFocusHidePauses && generation.load() == hide; ++pause) {
        if (desktop.GetForegroundWindow() != focus) return;
        if (!desktop.IsWindowVisible(focus)) {
            const Hwnd32 shell = desktop.ShellWindow();
            if (shell != 0 && generation.load() == hide) desktop.SetForegroundWindow(shell);
            return;
        }
        desktop.Sleep(kDeskOrderPause);
    }
}

// Gives the focus back. Activation brings a window to the top of its band,
// carried out by the window's own thread, later than the foreground changes
// hands, or (under Wine) not at all. Where the window was on top of its band
// at the trigger, that raise leaves the stacking as it was, whenever it
// comes. Where it was below another window of its band, the raise would undo
// the restacking: it is waited for, briefly, so that the restacking comes
// after it. False when a later toggle has begun.
bool GiveFocusBack(IDesktop& desktop, Hwnd32 focus, const std::vector<Hwnd32>& band,
                   const ToggleGeneration& generation, std::uint32_t mine) {
    if (generation.load() != mine) return false;
    if (desktop.GetForegroundWindow() == focus || !desktop.SetForegroundWindow(focus)) {
        return generation.load() == mine;
    }
    if (generation.load() != mine) {
        KeepFocusOffHiddenWindow(desktop, focus, generation);
        return false;
    }
    // The activation, and the raise that may come with it, is carried out by
    // the window's own thread, which may be busy: the restacking waits until
    // it is done, or a raise that came after it would undo it.
    desktop.WaitForWindowThread(focus, kActivationHandledWait);
    if (generation.load() != mine) {
        KeepFocusOffHiddenWindow(desktop, focus, generation);
        return false;
    }
    if (band.empty() || band.front() == focus) return true;
    for (int pause = 0; pause < kRaisePauses; ++pause) {
        if (generation.load() != mine) return false;
        const std::vector<Hwnd32> current = CurrentOrder(desktop, band);
        if (current.empty() || current.front() == focus) return true;
        desktop.Sleep(kDeskOrderPause);
    }
    return generation.load() == mine;
}

}  // namespace

void PutBackDeskOrder(IDesktop& desktop, const DeskOrder& order, const ToggleGeneration& generation,
                      std::uint32_t mine) {
    // The show requests are carried out by each window's own thread, in
    // whatever order those threads get to them; wait for all of them.
    const std::vector<Hwnd32> shown = WaitForShows(desktop, order.windows, generation, mine);
    if (shown.empty()) return;
    std::vector<bool> topmost(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) topmost[i] = desktop.IsTopmost(shown[i]);

    // The focus comes before the stacking, which then puts a window it
    // raised back in its place.
    const auto focus = std::find(shown.begin(), shown.end(), order.focus);
    if (focus != shown.end()) {
        const bool focusTopmost = topmost[static_cast<std::size_t>(focus - shown.begin())];
        std::vector<Hwnd32> band;  // the focus window's band, as at the trigger
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (topmost[i] == focusTopmost) band.push_back(shown[i]);
        }
        if (!GiveFocusBack(desktop, order.focus, band, generation, mine)) return;
    }

    // Each window goes directly below its predecessor, unless it is there
    // already; the first of each band stays where it is, so that the band
    // of a window never changes and no other window is moved. A program
    // that is still carrying out an earlier change can undo a placement, so
    // the order is looked at again after each round.
    for (int round = 0; round < kDeskOrderRounds; ++round) {
        if (generation.load() != mine) return;
        std::vector<Hwnd32> current = CurrentOrder(desktop, shown);
        bool placed = false;
        for (std::size_t i = 1; i < shown.size(); ++i) {
            if (topmost[i] != topmost[i - 1]) continue;
            auto above = std::find(current.begin(), current.end(), shown[i - 1]);
            auto self = std::find(current.begin(), current.end(), shown[i]);
            if (above != current.end() && self != current.end() && self == above + 1) continue;
            if (generation.load() != mine) return;
            if (!desktop.PlaceBelow(shown[i], shown[i - 1])) continue;
            placed = true;
            if (self != current.end()) current.erase(self);
            above = std::find(current.begin(), current.end(), shown[i - 1]);
            current.insert(above == current.end() ? current.end() : above + 1, shown[i]);
        }
        if (!placed || generation.load() != mine) return;
        desktop.Sleep(kDeskOrderPause);
    }
}

}  // namespace drovaly
