// Detection of the three triggers in raw keyboard and mouse input.
#include "trigger/TriggerDetector.h"

#include <limits>

#include "texts/Texts.h"

namespace drovaly {
namespace {

constexpr std::uint32_t kDoubleClickWindow = 400;
constexpr std::uint32_t kWheelMask = kRiMouseWheel;
constexpr std::uint32_t kNegativeDelta = 0x80000000u;

}  // namespace

const std::array<MouseAction, 9> kMouseActions = {{
    {texts::kMouseNone, 0, 0, false},
    {texts::kLeftClick, kRiMouseLeftButtonDown, 0, false},
    {texts::kLeftDoubleClick, kRiMouseLeftButtonDown, 1, false},
    {texts::kRightClick, kRiMouseRightButtonDown, 0, false},
    {texts::kRightDoubleClick, kRiMouseRightButtonDown, 1, false},
    {texts::kMiddleClick, kRiMouseMiddleButtonDown, 0, false},
    {texts::kMiddleDoubleClick, kRiMouseMiddleButtonDown, 1, false},
    {texts::kWheelUp, kRiMouseWheel, 0, true},
    {texts::kWheelDown, kRiMouseWheel, 1, true},
}};

void TriggerDetector::Handle(const RawInputEvent& event) {
    if (event.type == kRimTypeKeyboard) {
        HandleKeyboard(event);
    } else if (event.type == kRimTypeMouse) {
        HandleMouse(event.buttonsAndWheel);
    }
}

bool TriggerDetector::SetMouseAction(int itemIndex) {
    // No item selected: the action stays.
    if (itemIndex < 0 || itemIndex >= static_cast<int>(kMouseActions.size())) return false;
    const MouseAction& action = kMouseActions[static_cast<std::size_t>(itemIndex)];
    settings_.MouseButtonMask = action.mask;
    settings_.MouseDoubleOrDown = action.doubleOrDown;
    return action.focusAway;
}

void TriggerDetector::SetComboKey(int slot, VirtualKey key) {
    if (slot < 0 || slot >= static_cast<int>(settings_.ComboKeys.size())) return;
    settings_.ComboKeys[static_cast<std::size_t>(slot)] = key;
}

void TriggerDetector::HandleKeyboard(const RawInputEvent& event) {
    const VirtualKey key = event.vkey;
    const VirtualKey triggerKey = settings_.TriggerKey;
    const std::array<VirtualKey, 3>& combo = settings_.ComboKeys;
    // Code 0 marks an empty slot; a record without a key must never match one.
    if (key == 0) return;

    if (event.message == kWmKeyDown) {
        if (key == triggerKey && triggerKeyArmed_ != 0) {
            triggerKeyArmed_ = 0;
            fire_();
            return;
        }
        if (key != combo[0] && key != combo[1] && key != combo[2]) return;
        for (VirtualKey slot : combo) {
            if (slot != 0 && !input_.IsKeyDown(slot)) return;
        }
        // The latch is cleared before the toggle, as the single key's is: a
        // key-up handled inside the toggle (the password dialog's loop, the
        // hide's dispatch step) re-arms it and must not be overwritten.
        if (comboArmed_ != 0) {
            comboArmed_ = 0;
            fire_();
        }
    } else if (event.message == kWmKeyUp) {
        if (key == triggerKey) {
            triggerKeyArmed_ = 1;
        } else if (key == combo[0] || key == combo[1] || key == combo[2]) {
            comboArmed_ = 1;
        }
    }
    // WM_SYSKEYDOWN and WM_SYSKEYUP (Alt, F10, keys with Alt) are ignored.
}

void TriggerDetector::HandleMouse(std::uint32_t buttonsAndWheel) {
    const std::uint32_t mask = settings_.MouseButtonMask;
    if ((buttonsAndWheel & mask) == 0) return;

    const std::uint32_t now = input_.GetTickCount();
    if (now - lastMouseTick_ > kDoubleClickWindow) mouseClickCount_ = 0;
    if (mouseClickCount_ < std::numeric_limits<std::int32_t>::max()) ++mouseClickCount_;

    // The second form of the action: the downward turn of the wheel, the
    // double click of a button.
    const std::uint8_t second = settings_.MouseDoubleOrDown;
    if (mask == kWheelMask) {
        if (second == 0 && buttonsAndWheel < kNegativeDelta) fire_();
        if (second == 1 && buttonsAndWheel > kNegativeDelta) fire_();
    } else if (second == 0) {
        fire_();
    } else if (now - lastMouseTick_ < kDoubleClickWindow && mouseClickCount_ == 2) {
        fire_();
        mouseClickCount_ = 0;
    }
    lastMouseTick_ = input_.GetTickCount();
}

}  // namespace drovaly
