// The main window's side of the triggers: the raw-input registration and
// hand-off to the detector, and the trigger settings (key capture, the clear
// buttons, the mouse action).
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/Unit1.h"
#include "texts/Texts.h"

namespace drovaly {

// Registers usage page 1, usage 6 (keyboard) and usage 2 (mouse), both with the input-sink flag,
// so one call covers both devices and any failure fails the whole registration.
bool TForm1::RegisterRawInput() {
    const RawInputDevice devices[2] = {
        {1, 6, kRidevInputSink, Handle()},  // keyboard
        {1, 2, kRidevInputSink, Handle()},  // mouse
    };
    std::uint32_t error = 0;
    if (platform_.input.RegisterDevices(devices, 2, error)) return true;

    char code[16];
    // The error is shown in decimal; an error of 5, for example, appends "5" after the label.
    std::snprintf(code, sizeof code, "%d", static_cast<int>(error));
    std::string text = std::string(texts::kRawInputFailed) + "\r\n" + texts::kErrorCodeLabel + code;
    ShowMessageBox(platform_.messageBoxes, text, texts::kErrorCaption, 0);
    // Quitting is set before Terminate, so a close arriving while the loop ends finishes the
    // program instead of sending it to the tray.
    Quitting = 1;
    platform_.application.Terminate();
    return false;
}

void TForm1::ApplicationEvents1Message(const Msg& msg, bool& /*handled*/) {
    if (msg.message != kWmInput) return;
    RawInputEvent event;
    // A WM_INPUT record the platform cannot read is dropped without reaching the detector.
    if (!platform_.input.ReadEvent(msg.lParam, event)) return;
    Trigger.Handle(event);
}

void TForm1::ApplicationEvents2Message(const Msg& msg, bool& /*handled*/) {
    if (msg.message != kWmKeyDown) return;
    const Hwnd32 focus = platform_.keyboard.GetFocus();
    if (focus == 0) return;
    // The walk starts at Edit1 (slot -1) and then tries Edit3 to Edit5 (slots 0 to 2); focus on
    // Edit4 stops it at 1, and focus outside every key field ends it at 3.
    int slot = -1;  // the single key's field, then the combination's
    while (slot < 3 && KeyField(slot).Handle() != focus) ++slot;
    if (slot == 3) return;
    const auto key = static_cast<VirtualKey>(static_cast<std::uint32_t>(msg.wParam));
    if (slot < 0) {
        Trigger.SetTriggerKey(key);
    } else {
        Trigger.SetComboKey(slot, key);
    }
    // The field shows the system's name for the key taken from lParam, not the virtual-key number
    // stored in the detector.
    KeyField(slot).SetText(platform_.keyboard.KeyName(msg.lParam));
    // Moving the focus to the hidden Button3 stops a following key press from overwriting the key
    // just captured.
    platform_.keyboard.SetFocus(Button3.Handle());
}

void TForm1::Button4Click() {
    Edit1.SetText(texts::kNone);
    Trigger.SetTriggerKey(0);
}

void TForm1::ClearComboKey(int slot) {
    // slot must be 0 to 2, since it indexes the three-element array unchecked.
    ComboFields()[static_cast<std::size_t>(slot)]->SetText(texts::kNone);
    Trigger.SetComboKey(slot, 0);
}

void TForm1::Button5Click() { ClearComboKey(0); }
void TForm1::Button6Click() { ClearComboKey(1); }
void TForm1::Button7Click() { ClearComboKey(2); }

void TForm1::ComboBox1Change() {
    // The focus leaves the combo box only when the detector accepts the new index.
    if (Trigger.SetMouseAction(ComboBox1.ItemIndex())) {
        platform_.keyboard.SetFocus(Button3.Handle());
    }
}

}  // namespace drovaly
