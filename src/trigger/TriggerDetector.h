#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/Input.h"
#include "platform/Types.h"

namespace drovaly {

// One item of the mouse list: its text, the raw-input button flags it reacts
// to, and whether it is a double click (buttons) or the downward turn (wheel).
struct MouseAction {
    const char* name;  // code page 932
    std::uint32_t mask;
    std::uint8_t doubleOrDown;
    bool focusAway;  // the wheel would otherwise scroll through the list's items
};
// The mouse list, in its order: "なし" first. A new mouse trigger is one row.
extern const std::array<MouseAction, 9> kMouseActions;

// The three triggers (one key, a combination of up to three keys held
// together, a mouse action) and the state that detects them in raw input:
// one event in, the trigger fired or not. The key state and the tick come
// from the raw-input interface; nothing else is needed.
class TriggerDetector {
public:
    // fire runs when an event completes a trigger, at the moment the
    // detection reaches it: a latch is cleared before it, and the mouse's
    // click count and time are taken after it, as the trigger's action (a
    // hide's dispatch step, the password dialog's loop) may handle further
    // input meanwhile.
    TriggerDetector(IRawInput& input, std::function<void()> fire)
        : input_(input), fire_(std::move(fire)) {}

    // --- the trigger state ---------------------------------------------------
    VirtualKey TriggerKey = 0;  // "実行キー 1"; 0: none
    // 1 while the single key may fire: cleared as it fires, set at its release.
    std::uint8_t TriggerKeyArmed = 0;
    std::array<VirtualKey, 3> ComboKeys{0, 0, 0};  // "実行キー 2"; 0: empty slot
    std::uint8_t ComboArmed = 0;
    // The mouse action: the button flags it reacts to, and whether it is a
    // double click (buttons) or the downward turn (wheel).
    std::uint32_t MouseButtonMask = 0;
    std::uint8_t MouseDoubleOrDown = 0;
    std::uint32_t LastMouseTick = 0;
    std::int32_t MouseClickCount = 0;

    // Both latches armed: the state after the start-up.
    void Arm() {
        TriggerKeyArmed = 1;
        ComboArmed = 1;
    }

    // One raw-input event; runs fire when it completes a trigger.
    void Handle(const RawInputEvent& event);

    // The mouse action of the item of kMouseActions; an index outside the
    // list changes nothing.
    // True when the list should give the keyboard focus away, as the wheel
    // would otherwise scroll through its items.
    bool SetMouseAction(int itemIndex);

private:
    void HandleKeyboard(const RawInputEvent& event);
    void HandleMouse(std::uint32_t buttons);

    IRawInput& input_;
    std::function<void()> fire_;
};

}  // namespace drovaly
