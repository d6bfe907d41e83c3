#include "app/Unit1.h"

#include "app/Texts.h"

namespace drovaly {

TForm1::TForm1(Platform platform, Hwnd32 handle) : platform_(platform), handle_(handle) {}

bool TForm1::FormCreate() {
    HiddenWindows.assign(kHiddenWindowsCapacity, 0);
    TriggerKey = 27;  // Esc
    if (!RegisterRawInput()) return false;
    TriggerKeyArmed = 1;
    ComboArmed = 1;
    return true;
}

void ShowMessageBox(IMessageBoxes& boxes, const std::string& text, const std::string& caption,
                    unsigned type) {
    boxes.Show(text, caption, type);
}

}  // namespace drovaly
