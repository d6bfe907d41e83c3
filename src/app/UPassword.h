#pragma once
#include <string>

#include "app/PasswordPrompt.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

namespace drovaly {

// The password dialog of a restore.
class TPasswordDlg : public TForm, public IPasswordPrompt {
public:
    explicit TPasswordDlg(IModalRunner& runner);

    TLabel Label1{"Label1"};
    TEdit Password{"Password"};
    TButton OKBtn{"OKBtn"};
    TButton CancelBtn{"CancelBtn"};

    // OnShow: the field is empty each time the dialog is shown.
    void FormShow();

    bool IsShowing() const override { return showing_; }
    int ShowModal() override;
    std::string TypedPassword() const override { return Password.Text(); }

private:
    IModalRunner& runner_;
    bool showing_ = false;
};

}  // namespace drovaly
