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

// Esc, the trigger key of a first start.
inline constexpr VirtualKey kVkEscape = 27;

// The trigger settings, as the main window shows them and settings.dat keeps
// them: one value, set whole at the start-up and the load.
struct TriggerSettings {
    VirtualKey TriggerKey = 0;                     // "実行キー 1"; 0: none
    std::array<VirtualKey, 3> ComboKeys{0, 0, 0};  // "実行キー 2"; 0: an empty slot
    // The mouse action: the button flags it reacts to (0: none), and whether
    // it is the second form of the action: with a button the double click
    // rather than the click, with the wheel the downward turn rather than
    // the upward one.
    std::uint32_t MouseButtonMask = 0;
    std::uint8_t MouseDoubleOrDown = 0;
};

// The three triggers (one key, a combination of up to three keys held
// together, a mouse action) and the state that detects them in raw input:
// one event in, the trigger fired or not. The key state and the tick come
// from the raw-input interface; nothing else is needed. The detector owns
// its state: the settings change through the calls below, and the latches
// and the mouse's clock only through the events.
class TriggerDetector {
public:
    // fire runs when an event completes a trigger, at the moment the
    // detection reaches it: a latch is cleared before it, and the mouse's
    // click count and time are taken after it, as the trigger's action (a
    // hide's dispatch step, the password dialog's loop) may handle further
    // input meanwhile.
    TriggerDetector(IRawInput& input, std::function<void()> fire)
        : input_(input), fire_(std::move(fire)) {}

    // --- the settings ----------------------------------------------------------
    const TriggerSettings& Settings() const { return settings_; }
    void SetSettings(const TriggerSettings& settings) { settings_ = settings; }
    // The key capture and the clear buttons change one slot each; 0 empties it.
    void SetTriggerKey(VirtualKey key) { settings_.TriggerKey = key; }
    // slot 0 to 2 of the combination; another slot changes nothing.
    void SetComboKey(int slot, VirtualKey key);
    // The mouse action of the item of kMouseActions; an index outside the
    // list changes nothing.
    // True when the list should give the keyboard focus away, as the wheel
    // would otherwise scroll through its items.
    bool SetMouseAction(int itemIndex);

    // --- the detection ---------------------------------------------------------
    // Both latches armed: the state after the start-up.
    void Arm() {
        triggerKeyArmed_ = 1;
        comboArmed_ = 1;
    }
    // One raw-input event; runs fire when it completes a trigger.
    void Handle(const RawInputEvent& event);

    // 1 while the single key may fire: cleared as it fires, set at its release.
    std::uint8_t TriggerKeyArmed() const { return triggerKeyArmed_; }
    std::uint8_t ComboArmed() const { return comboArmed_; }
    // The tick of the last mouse event that matched the action, and the
    // matching events of the present run of quick ones.
    std::uint32_t LastMouseTick() const { return lastMouseTick_; }
    std::int32_t MouseClickCount() const { return mouseClickCount_; }

private:
    void HandleKeyboard(const RawInputEvent& event);
    void HandleMouse(std::uint32_t buttonsAndWheel);

    IRawInput& input_;
    std::function<void()> fire_;
    TriggerSettings settings_;
    std::uint8_t triggerKeyArmed_ = 0;
    std::uint8_t comboArmed_ = 0;
    std::uint32_t lastMouseTick_ = 0;
    std::int32_t mouseClickCount_ = 0;
};

}  // namespace drovaly
