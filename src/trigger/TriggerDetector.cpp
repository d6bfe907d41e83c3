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
        HandleMouse(event.buttons);
    }
}

bool TriggerDetector::SetMouseAction(int itemIndex) {
    // No item selected: the action stays.
    if (itemIndex < 0 || itemIndex >= static_cast<int>(kMouseActions.size())) return false;
    const MouseAction& action = kMouseActions[static_cast<std::size_t>(itemIndex)];
    MouseButtonMask = action.mask;
    MouseDoubleOrDown = action.doubleOrDown;
    return action.focusAway;
}

void TriggerDetector::HandleKeyboard(const RawInputEvent& event) {
    const VirtualKey key = event.vkey;
    // Code 0 marks an empty slot; a record without a key must never match one.
    if (key == 0) return;

    if (event.message == kWmKeyDown) {
        if (key == TriggerKey && TriggerKeyArmed != 0) {
            TriggerKeyArmed = 0;
            fire_();
            return;
        }
        if (key != ComboKeys[0] && key != ComboKeys[1] && key != ComboKeys[2]) return;
        for (VirtualKey slot : ComboKeys) {
            if (slot != 0 && !input_.IsKeyDown(slot)) return;
        }
        // The latch is cleared before the toggle, as the single key's is: a
        // key-up handled inside the toggle (the password dialog's loop, the
        // hide's dispatch step) re-arms it and must not be overwritten.
        if (ComboArmed != 0) {
            ComboArmed = 0;
            fire_();
        }
    } else if (event.message == kWmKeyUp) {
        if (key == TriggerKey) {
            TriggerKeyArmed = 1;
        } else if (key == ComboKeys[0] || key == ComboKeys[1] || key == ComboKeys[2]) {
            ComboArmed = 1;
        }
    }
    // WM_SYSKEYDOWN and WM_SYSKEYUP (Alt, F10, keys with Alt) are ignored.
}

void TriggerDetector::HandleMouse(std::uint32_t buttons) {
    if ((buttons & MouseButtonMask) == 0) return;

    const std::uint32_t now = input_.GetTickCount();
    if (now - LastMouseTick > kDoubleClickWindow) MouseClickCount = 0;
    if (MouseClickCount < std::numeric_limits<std::int32_t>::max()) ++MouseClickCount;

    if (MouseButtonMask == kWheelMask) {
        if (MouseDoubleOrDown == 0 && buttons < kNegativeDelta) fire_();
        if (MouseDoubleOrDown == 1 && buttons > kNegativeDelta) fire_();
    } else if (MouseDoubleOrDown == 0) {
        fire_();
    } else if (now - LastMouseTick < kDoubleClickWindow && MouseClickCount == 2) {
        fire_();
        MouseClickCount = 0;
    }
    LastMouseTick = input_.GetTickCount();
}

}  // namespace drovaly
