// The check box that keeps the hidden programs silent while the desk is hidden.
#include "app/Unit1.h"

namespace drovaly {

void TForm1::CheckBox3Click() { Hider.SetMuteWhileHidden(CheckBox3.Checked()); }

}  // namespace drovaly
