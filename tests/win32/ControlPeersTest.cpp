// The table of control notifications against the real controls behind
// their peers: each user action as the messages Windows sends for it, so that
// the WM_COMMAND and WM_NOTIFY mapping of every peer is checked against the
// same outcome as the headless controls.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <vector>

#include "WinTestSupport.h"
#include "common/ControlNotifications.h"
#include "platform/win32/Win32Application.h"
#include "platform/win32/Win32Forms.h"

namespace drovaly::notifications {
namespace {

using std::chrono::milliseconds;

HWND WindowOf(const TControl& control) {
    return reinterpret_cast<HWND>(
        static_cast<std::intptr_t>(static_cast<std::int32_t>(control.Handle())));
}

void Perform(HWND form, NotificationForm& objects, const Step& step) {
    switch (step.act) {
        case Act::Click:
            SendMessageW(WindowOf(objects.Button), BM_CLICK, 0, 0);
            break;
        case Act::Tick:
            SendMessageW(WindowOf(objects.Check), BM_CLICK, 0, 0);
            break;
        case Act::Type: {
            // WM_SETTEXT makes a single-line edit box report EN_CHANGE.
            const std::wstring text(step.text.begin(), step.text.end());
            SendMessageW(WindowOf(objects.Edit), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>(text.c_str()));
            break;
        }
        case Act::Choose: {
            // A choice from the list: the box selects, then tells its parent.
            HWND combo = WindowOf(objects.Combo);
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(step.arg), 0);
            SendMessageW(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(combo));
            break;
        }
        case Act::TypeInCombo: {
            // A character into the box's own edit field, which reports it.
            HWND field = GetWindow(WindowOf(objects.Combo), GW_CHILD);
            SendMessageW(field, WM_CHAR, 'x', 1);
            break;
        }
        case Act::SelectRow:
        case Act::KeyInList: {
            HWND list = WindowOf(objects.List);
            LVITEMW state = {};
            state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            state.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(step.arg),
                         reinterpret_cast<LPARAM>(&state));
            if (step.act == Act::KeyInList) {
                SendMessageW(list, WM_KEYDOWN, static_cast<WPARAM>(step.key), 1);
            }
            break;
        }
        case Act::EditCaption: {
            HWND list = WindowOf(objects.List);
            SetFocus(list);
            HWND edit = reinterpret_cast<HWND>(
                SendMessageW(list, LVM_EDITLABELW, static_cast<WPARAM>(step.arg), 0));
            ASSERT_NE(edit, nullptr) << "no in-place edit box";
            const std::wstring text(step.text.begin(), step.text.end());
            SetWindowTextW(edit, text.c_str());
            // Enter ends the edit and keeps the text.
            SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
            SendMessageW(edit, WM_CHAR, VK_RETURN, 1);
            break;
        }
    }
    wintest::PumpFor(milliseconds(20));
}

TEST(ControlNotifications, RealControls) {
    win32::Win32Application application;
    win32::Win32Forms forms(application, "notifications", LoadIconW(nullptr, IDI_APPLICATION));
    for (const Row& row : Table()) {
        SCOPED_TRACE(row.name);
        NotificationForm form;
        HWND window = forms.Create(form);
        ASSERT_NE(window, nullptr);
        forms.SetVisible(form, true);
        wintest::PumpFor(milliseconds(50));
        for (const Step& step : row.steps) Perform(window, form, step);
        EXPECT_EQ(form.events, row.events);
        EXPECT_EQ(form.State(), row.state);
        forms.Destroy(form);
    }
}

// The main window's hook: a subclass in front of the form's procedure sees
// every message first, passes on what it does not swallow with the form's
// result, and once removed sees nothing more.
TEST(WindowSubclass, TheHookSeesEachMessageFirstAndPassesOnWhatItDoesNotSwallow) {
    win32::Win32Application application;
    win32::Win32Forms forms(application, "hook", LoadIconW(nullptr, IDI_APPLICATION));
    NotificationForm form;
    HWND window = forms.Create(form);
    ASSERT_NE(window, nullptr);
    const Hwnd32 handle = form.Handle();
    std::vector<std::uint32_t> seen;
    const auto hook = forms.AddSubclass(handle, [&](TMessage& message) {
        if (message.Msg >= WM_APP) seen.push_back(message.Msg);
        if (message.Msg == WM_APP + 1) {
            message.Result = 7;  // swallowed
            return;
        }
        message.Result = forms.CallNextProcedure(handle, message);
    });
    ASSERT_NE(hook, 0u);
    EXPECT_EQ(SendMessageW(window, WM_APP + 1, 0, 0), 7);
    // Passed on: the form's own procedure answers WM_GETTEXTLENGTH.
    SetWindowTextW(window, L"abc");
    EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 3);
    SendMessageW(window, WM_APP + 2, 0, 0);
    forms.RemoveSubclass(handle, hook);
    SendMessageW(window, WM_APP + 1, 0, 0);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{WM_APP + 1, WM_APP + 2}));
    forms.Destroy(form);
}

}  // namespace
}  // namespace drovaly::notifications
