/*
 * Builds the restore's password dialog: a prompt, a masked field capped at the same byte limit as
 * the main window's password, and OK and Cancel buttons that carry modal results. ShowModal marks
 * the dialog as showing, empties the field, runs it through the runner and returns the runner's
 * result, after which TypedPassword reads what was typed.
 */
#include "app/UPassword.h"

#include "texts/Texts.h"
#include "settings/SettingsFile.h"

namespace drovaly {

TPasswordDlg::TPasswordDlg(IModalRunner& runner) : runner_(runner) {
    Name = "PasswordDlg";
    ClassName = "TPasswordDlg";
    Caption = texts::kPasswordCaption;
    ClientWidth = 233;
    ClientHeight = 93;
    FontName = texts::kFontName;
    FontHeight = 12;
    MinimizeBox = false;
    MaximizeBox = false;

    Label1.Caption = texts::kPasswordPrompt;
    Label1.Place = {8, 9, 96, 12};

    Password.Place = {8, 27, 217, 20};
    Password.PasswordChar = '*';
    // As the password field of the main window: no typed password that the
    // configured one could never equal.
    Password.MaxBytes = kPasswordTextLimit;
    Password.TabOrder = 0;

    OKBtn.Caption = texts::kOk;
    OKBtn.Place = {70, 59, 75, 25};
    OKBtn.Default = true;
    OKBtn.ModalResult = kModalResultOk;
    OKBtn.TabOrder = 1;

    CancelBtn.Caption = texts::kCancel;
    CancelBtn.Place = {150, 59, 75, 25};
    CancelBtn.Cancel = true;
    CancelBtn.ModalResult = kModalResultCancel;
    CancelBtn.TabOrder = 2;

    Controls = {&Label1, &Password, &OKBtn, &CancelBtn};
}

void TPasswordDlg::FormShow() { Password.SetText(std::string()); }

int TPasswordDlg::ShowModal() {
    // showing_ is true only while RunModal runs; the main form's password gate reads it through
    // IsShowing to tell that a prompt is already open.
    showing_ = true;
    // Emptying the field before each run means a password typed for an earlier restore is never
    // offered again.
    FormShow();
    int result = runner_.RunModal(*this);
    showing_ = false;
    return result;
}

}  // namespace drovaly
