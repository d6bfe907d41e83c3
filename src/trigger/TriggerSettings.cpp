// The trigger settings of the main window: key capture, clearing, the mouse action.
#include <cstdint>

#include "app/Texts.h"
#include "app/Unit1.h"

namespace drovaly {
namespace {

struct MouseAction {
    std::uint32_t mask;
    std::uint8_t doubleOrDown;
    bool focusAway;  // the wheel would otherwise scroll through the items
};

constexpr MouseAction kMouseActions[9] = {
    {0, 0, false},    // なし
    {1, 0, false},    // 左 クリック
    {1, 1, false},    // 左 ダブルクリック
    {4, 0, false},    // 右 クリック
    {4, 1, false},    // 右 ダブルクリック
    {16, 0, false},   // 中央 クリック
    {16, 1, false},   // 中央 ダブルクリック
    {1024, 0, true},  // 上 ホイールスクロール
    {1024, 1, true},  // 下 ホイールスクロール
};

}  // namespace

void TForm1::ApplicationEvents2Message(const Msg& msg, bool& /*handled*/) {
    if (msg.message != kWmKeyDown) return;
    const Hwnd32 focus = platform_.keyboard.GetFocus();
    if (focus == 0) return;
    TEdit* field = nullptr;
    VirtualKey* slot = nullptr;
    if (focus == Edit1.Handle()) {
        field = &Edit1;
        slot = &TriggerKey;
    } else if (focus == Edit3.Handle()) {
        field = &Edit3;
        slot = &ComboKeys[0];
    } else if (focus == Edit4.Handle()) {
        field = &Edit4;
        slot = &ComboKeys[1];
    } else if (focus == Edit5.Handle()) {
        field = &Edit5;
        slot = &ComboKeys[2];
    } else {
        return;
    }
    *slot = static_cast<VirtualKey>(static_cast<std::uint32_t>(msg.wParam));
    field->SetText(platform_.keyboard.KeyName(msg.lParam));
    platform_.keyboard.SetFocus(Button3.Handle());
}

void TForm1::Button4Click() {
    Edit1.SetText(texts::kNone);
    TriggerKey = 0;
}

void TForm1::Button5Click() {
    Edit3.SetText(texts::kNone);
    ComboKeys[0] = 0;
}

void TForm1::Button6Click() {
    Edit4.SetText(texts::kNone);
    ComboKeys[1] = 0;
}

void TForm1::Button7Click() {
    Edit5.SetText(texts::kNone);
    ComboKeys[2] = 0;
}

void TForm1::ComboBox1Change() {
    const int index = ComboBox1.ItemIndex();
    if (index < 0 || index > 8) return;  // no item selected: the action stays
    const MouseAction& action = kMouseActions[index];
    MouseButtonMask = action.mask;
    MouseDoubleOrDown = action.doubleOrDown;
    if (action.focusAway) platform_.keyboard.SetFocus(Button3.Handle());
}

}  // namespace drovaly
