#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/Desktop.h"

namespace drovaly {

// How the desk looked at the trigger, for the windows a restore shows again:
// their stacking among themselves, and the window that had the focus.
struct DeskOrder {
    std::vector<Hwnd32> windows;  // topmost first, as at the trigger
    Hwnd32 focus = 0;             // 0: the focus stays where it is
};

// Counts the toggles; a helper that puts a desk back gives up as soon as a
// later toggle has begun (or the program ends), so that it never touches a
// window hidden again.
using ToggleGeneration = std::atomic<std::uint32_t>;

// How long a helper waits for the windows to act on their show requests.
inline constexpr std::uint32_t kDeskOrderPause = 10;
inline constexpr int kDeskOrderPauses = 300;
// How long it waits, at most, for the window given the focus to be raised by
// its own thread, where that raise would change the stacking (the window was
// below another of its band at the trigger).
inline constexpr int kRaisePauses = 10;
// How long, at most, it waits for a window it activated as a hide began to
// be hidden by that hide: the hide's first requests, then the window's own
// thread carrying its request out.
inline constexpr int kFocusHidePauses = 200;
// How long it waits, at most, for the thread of the window given the focus
// to have handled its activation.
inline constexpr std::uint32_t kActivationHandledWait = 500;
// How many times the stacking is looked at and put right at most.
inline constexpr int kDeskOrderRounds = 3;

// Puts the desk back once the shows have taken effect: waits until every
// window is visible (or gone, or the wait is over), gives the focus back,
// then restacks, among these windows only, each one that is not below its
// predecessor of the same band (topmost or not). Runs on a helper thread:
// each of these calls may wait on another program's thread. Every wait gives
// up as soon as generation is no longer mine.
void PutBackDeskOrder(IDesktop& desktop, const DeskOrder& order, const ToggleGeneration& generation,
                      std::uint32_t mine);

}  // namespace drovaly
