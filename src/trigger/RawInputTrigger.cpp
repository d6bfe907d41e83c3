// Detection of the three triggers in raw keyboard and mouse input.
#include <cstdint>
#include <cstdio>
#include <limits>

#include "app/Texts.h"
#include "app/Unit1.h"

namespace drovaly {
namespace {

constexpr std::uint32_t kDoubleClickWindow = 400;
constexpr std::uint32_t kWheelMask = kRiMouseWheel;
constexpr std::uint32_t kNegativeDelta = 0x80000000u;

}  // namespace

bool TForm1::RegisterRawInput() {
    const RawInputDevice devices[2] = {
        {1, 6, kRidevInputSink, Handle()},  // keyboard
        {1, 2, kRidevInputSink, Handle()},  // mouse
    };
    std::uint32_t error = 0;
    if (platform_.input.RegisterDevices(devices, 2, error)) return true;

    char code[16];
    std::snprintf(code, sizeof code, "%d", static_cast<int>(error));
    std::string text = std::string(texts::kRawInputFailed) + "\r\n" + texts::kErrorCodeLabel + code;
    ShowMessageBox(platform_.messageBoxes, text, texts::kErrorCaption, 0);
    Quitting = 1;
    platform_.application.Terminate();
    return false;
}

void TForm1::ApplicationEvents1Message(const Msg& msg, bool& /*handled*/) {
    if (msg.message != kWmInput) return;
    RawInputEvent event;
    if (!platform_.input.ReadEvent(msg.lParam, event)) return;
    if (event.type == kRimTypeKeyboard) {
        HandleKeyboard(event);
    } else if (event.type == kRimTypeMouse) {
        HandleMouse(event.buttons);
    }
}

void TForm1::HandleKeyboard(const RawInputEvent& event) {
    const VirtualKey key = event.vkey;
    // Code 0 marks an empty slot; a record without a key must never match one.
    if (key == 0) return;

    if (event.message == kWmKeyDown) {
        if (key == TriggerKey && TriggerKeyArmed != 0) {
            TriggerKeyArmed = 0;
            ToggleWindows();
            return;
        }
        if (key != ComboKeys[0] && key != ComboKeys[1] && key != ComboKeys[2]) return;
        for (VirtualKey slot : ComboKeys) {
            if (slot != 0 && !platform_.input.IsKeyDown(slot)) return;
        }
        // The latch is cleared before the toggle, as the single key's is: a
        // key-up handled inside the toggle (the password dialog's loop, the
        // hide's dispatch step) re-arms it and must not be overwritten.
        if (ComboArmed != 0) {
            ComboArmed = 0;
            ToggleWindows();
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

void TForm1::HandleMouse(std::uint32_t buttons) {
    if ((buttons & MouseButtonMask) == 0) return;

    IRawInput& input = platform_.input;
    const std::uint32_t now = input.GetTickCount();
    if (now - LastMouseTick > kDoubleClickWindow) MouseClickCount = 0;
    if (MouseClickCount < std::numeric_limits<std::int32_t>::max()) ++MouseClickCount;

    if (MouseButtonMask == kWheelMask) {
        if (MouseDoubleOrDown == 0 && buttons < kNegativeDelta) ToggleWindows();
        if (MouseDoubleOrDown == 1 && buttons > kNegativeDelta) ToggleWindows();
    } else if (MouseDoubleOrDown == 0) {
        ToggleWindows();
    } else if (now - LastMouseTick < kDoubleClickWindow && MouseClickCount == 2) {
        ToggleWindows();
        MouseClickCount = 0;
    }
    LastMouseTick = input.GetTickCount();
}

}  // namespace drovaly
