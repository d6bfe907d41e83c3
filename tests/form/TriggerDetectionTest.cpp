// The trigger detector's place in the main window: the raw-input
// registration, the hand-off of each record, the latches across a toggle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "texts/Texts.h"
#include "form/FormOnFakes.h"
#include "trigger/TriggerDetector.h"

namespace drovaly {
namespace {

using fakes::FormOnFakes;

// The whole main window with one qualifying window whose hides and shows act
// at once, so that every toggle is seen: a hide runs one dispatch step, a
// restore one show request.
struct FormWithAWindow : FormOnFakes {
    Hwnd32 window;
    FormWithAWindow() {
        window = desktop.AddWindow({});
        EXPECT_TRUE(form.FormCreate());
    }
    int Toggles() const {
        return application.processMessagesCalls + desktop.CountRequests(kSwShowNa);
    }
    void Key(std::uint32_t message, VirtualKey key) {
        RawInputEvent e;
        e.type = kRimTypeKeyboard;
        e.vkey = static_cast<std::uint16_t>(key);
        e.message = message;
        Deliver(e);
    }
};

constexpr VirtualKey kEsc = 27, kCtrl = 17, kA = 65;

TEST(TriggerDetection, AKeyUpInsideTheToggleReArmsTheCombination) {
    // The restore's password dialog runs its own loop, in which the user
    // lets go of the combination; the next press must toggle again.
    FormWithAWindow d;
    fakes::FakePasswordPrompt dialog;
    d.form.PasswordDlg = &dialog;
    d.form.Trigger.SetComboKey(0, kCtrl);
    d.form.Trigger.SetComboKey(1, kA);
    d.form.Hider.SetPasswordRequired(true);
    d.form.Edit2.SetText("pw");
    dialog.whileShowing = [&] {
        d.input.keysDown.erase(kA);
        d.Key(kWmKeyUp, kA);
    };
    dialog.answers = {{kModalResultOk, "pw"}};
    d.input.keysDown = {kCtrl, kA};
    d.Key(kWmKeyDown, kA);  // hides
    d.Key(kWmKeyUp, kA);
    d.Key(kWmKeyDown, kA);  // restores through the dialog, released inside it
    ASSERT_EQ(d.Toggles(), 2);
    ASSERT_EQ(d.form.Hider.WindowsHidden(), 0);
    d.input.keysDown = {kCtrl, kA};
    d.Key(kWmKeyDown, kA);
    EXPECT_EQ(d.Toggles(), 3) << "the first press after a restore through the dialog did nothing";
    EXPECT_EQ(d.form.Hider.WindowsHidden(), 1);
}

TEST(TriggerDetection, IgnoresOtherMessagesRecordTypesAndUnreadableRecords) {
    FormWithAWindow d;
    bool handled = false;
    Msg keyDown{d.form.Handle(), kWmKeyDown, kEsc, 0};
    d.form.ApplicationEvents1Message(keyDown, handled);
    d.Deliver({2 /* HID */, kEsc, kWmKeyDown, 0});
    Msg unreadable{d.form.Handle(), kWmInput, 0, 999};
    d.form.ApplicationEvents1Message(unreadable, handled);
    EXPECT_EQ(d.Toggles(), 0);
    EXPECT_FALSE(handled);
    d.Key(kWmKeyDown, kEsc);
    EXPECT_EQ(d.Toggles(), 1);
    EXPECT_FALSE(handled);
}

TEST(TriggerDetection, RegistersKeyboardAndMouseAsInputSinksOfTheMainWindow) {
    FormOnFakes f;
    ASSERT_TRUE(f.form.FormCreate());
    ASSERT_EQ(f.input.registered.size(), 2u);
    const RawInputDevice& keyboard = f.input.registered[0];
    const RawInputDevice& mouse = f.input.registered[1];
    EXPECT_EQ(keyboard.usagePage, 1);
    EXPECT_EQ(keyboard.usage, 6);
    EXPECT_EQ(keyboard.flags, 0x100u);
    EXPECT_EQ(keyboard.target, f.form.Handle());
    EXPECT_EQ(mouse.usagePage, 1);
    EXPECT_EQ(mouse.usage, 2);
    EXPECT_EQ(mouse.flags, 0x100u);
    EXPECT_EQ(mouse.target, f.form.Handle());
    EXPECT_EQ(f.form.Trigger.Settings().TriggerKey, 27);
    EXPECT_EQ(f.form.Trigger.TriggerKeyArmed(), 1);
    EXPECT_EQ(f.form.Trigger.ComboArmed(), 1);
    EXPECT_EQ(f.form.Quitting, 0);
    EXPECT_FALSE(f.application.terminated);
    EXPECT_TRUE(f.boxes.shown.empty());
}

TEST(TriggerDetection, RefusedRegistrationReportsTheCodeAndEndsTheProgram) {
    for (std::uint32_t code : {5u, 87u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(code);
        FormOnFakes f;
        f.input.registrationSucceeds = false;
        f.input.registrationError = code;
        EXPECT_FALSE(f.form.FormCreate());

        ASSERT_EQ(f.boxes.shown.size(), 1u);
        const std::string expected = std::string(texts::kRawInputFailed) + "\r\n" +
                                     texts::kErrorCodeLabel +
                                     std::to_string(static_cast<std::int32_t>(code));
        EXPECT_EQ(f.boxes.shown[0].text, expected);
        EXPECT_EQ(f.boxes.shown[0].caption, texts::kErrorCaption);
        EXPECT_EQ(f.boxes.shown[0].type, 0u);
        EXPECT_EQ(f.form.Quitting, 1);
        EXPECT_TRUE(f.application.terminated);
        EXPECT_EQ(f.form.Trigger.TriggerKeyArmed(), 0);
        EXPECT_EQ(f.form.Trigger.ComboArmed(), 0);

        // The latches stay clear: Esc does nothing while the program ends.
        f.desktop.AddWindow({});
        f.input.keysDown.insert(kEsc);
        f.Deliver({kRimTypeKeyboard, kEsc, kWmKeyDown, 0});
        EXPECT_EQ(f.form.Hider.WindowsHidden(), 0);
    }
}

}  // namespace
}  // namespace drovaly
