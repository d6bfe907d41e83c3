// The restore's password: the check box that asks for it, and the question.
#include "app/Unit1.h"
#include "texts/Texts.h"

namespace drovaly {

void TForm1::CheckBox2Click() { Hider.SetPasswordRequired(CheckBox2.Checked()); }

bool TForm1::ConfirmPassword() {
    // Without the dialog there is no way to confirm the password.
    if (PasswordDlg == nullptr) return false;
    if (PasswordDlg->ShowModal() != kModalResultOk) return false;
    if (PasswordDlg->TypedPassword() != Edit2.Text()) {
        ShowMessageBox(platform_.messageBoxes, texts::kPasswordMismatch, texts::kErrorCaption, 0);
        return false;
    }
    return true;
}

}  // namespace drovaly
