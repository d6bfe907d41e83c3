// The table of control notifications against the headless controls: each
// user action through the control object's *ByUser call, as the window
// layer makes it.
#include <gtest/gtest.h>

#include "common/ControlNotifications.h"

namespace drovaly::notifications {
namespace {

void Perform(NotificationForm& form, const Step& step) {
    switch (step.act) {
        case Act::Click:
            form.Button.Click();
            break;
        case Act::Tick:
            form.Check.ClickedByUser();
            break;
        case Act::Type:
            form.Edit.TextChangedByUser(step.text);
            break;
        case Act::Choose:
            form.Combo.SelectedByUser(step.arg);
            break;
        case Act::TypeInCombo:
            form.Combo.TypedByUser();
            break;
        case Act::SelectRow:
            form.List.SelectedByUser(step.arg);
            break;
        case Act::KeyInList:
            form.List.SelectedByUser(step.arg);
            form.List.KeyDownByUser(step.key, 0);
            break;
        case Act::EditCaption:
            form.List.CaptionEditedByUser(step.arg, step.text);
            break;
    }
}

TEST(ControlNotifications, HeadlessControls) {
    for (const Row& row : Table()) {
        SCOPED_TRACE(row.name);
        NotificationForm form;
        for (const Step& step : row.steps) Perform(form, step);
        EXPECT_EQ(form.events, row.events);
        EXPECT_EQ(form.State(), row.state);
    }
}

}  // namespace
}  // namespace drovaly::notifications
