// The main window's own procedure in front of the form framework's, and the
// notification-area icon with its menu.
#include <cstdio>

#include "texts/Texts.h"
#include "app/Unit1.h"

namespace drovaly {
namespace {

constexpr std::uintptr_t kScMinimize = 0xF020;
constexpr std::uint32_t kTrayIconId = 1;
constexpr std::uint32_t kNifMessageIconTip = 7;

}  // namespace

void TForm1::NewWndProc(TMessage& message) {
    IFormWindows& windows = platform_.formWindows;
    const Hwnd32 main = Handle();
    switch (message.Msg) {
        case kWmClose:
            if (CheckBox1.Checked()) {
                windows.ShowWindow(main, kSwHide);
                windows.ShowWindow(windows.ApplicationWindow(), kSwHide);
                if (Quitting == 0) {
                    SaveSettings();
                    return;  // the program keeps running in the tray
                }
            }
            break;
        case kWmQueryEndSession:
        case kWmEndSession:
            // A logoff or shutdown ends the program without its shutdown
            // steps: the settings are written now. An end of session that
            // is called off (WM_ENDSESSION with 0) writes nothing.
            if (message.Msg == kWmQueryEndSession || message.WParam != 0) SaveSettings();
            // A hidden program's "save your changes?" window must be seen, and
            // no window nobody can see may hold up the logoff: the watch stops
            // at once, and starts again if the end is called off.
            if (message.Msg == kWmQueryEndSession) Hider.EndOfSessionAsked();
            if (message.Msg == kWmEndSession && message.WParam == 0) Hider.EndOfSessionCalledOff();
            // The session ends with the program: a helper putting a desk
            // back stops too, and what Drovaly muted is unmuted, as Windows
            // would keep the mutes beyond the session.
            if (message.Msg == kWmEndSession && message.WParam != 0) Hider.SessionEnded();
            break;
        case kWmSysCommand:
            if ((message.WParam & 0xFFF0) == kScMinimize) {
                windows.ShowWindow(main, kSwHide);
                windows.ShowWindow(windows.ApplicationWindow(), kSwHide);
                SaveSettings();
                return;
            }
            break;
        case kWmUser:
            if (message.LParam == kWmLButtonDown) {
                windows.SetVisible(*this, false);
                windows.ShowWindow(main, kSwShowNormal);
                windows.SetVisible(*this, true);
                windows.SetForegroundWindow(main);
            } else if (message.LParam == kWmRButtonDown) {
                int x = 0;
                int y = 0;
                windows.GetCursorPos(x, y);
                windows.Popup(PopupMenu1, main, x, y);
            }
            break;
        default:
            // A restarted shell has lost every icon: add ours again, or a
            // window hidden to the tray could never be brought back.
            if (message.Msg == windows.TaskbarCreatedMessage() && message.Msg != 0) {
                ReAddTrayIcon(platform_.notifyIcon, windows, *this, texts::kMainCaption);
            }
            break;
    }
    message.Result = windows.CallNextProcedure(main, message);
}

void TForm1::Exit1Click() {
    Quitting = 1;
    platform_.formWindows.Close(*this);
}

namespace {

INotifyIcon::Record TrayRecord(TForm& window, const std::string& tip) {
    INotifyIcon::Record record;
    record.window = window.Handle();
    record.id = kTrayIconId;
    record.flags = kNifMessageIconTip;
    record.callbackMessage = kWmUser;
    record.tip = tip.substr(0, 63);
    return record;
}

}  // namespace

void ReAddTrayIcon(INotifyIcon& shell, IFormWindows& windows, TForm& window,
                   const std::string& ownCaption) {
    // The shell may announce itself while our icon still lives; that add
    // fails as a duplicate and changes nothing. A start-up add that failed
    // left error digits in the caption: once the icon is there, the caption
    // is the window's own again.
    std::uint32_t error = 0;
    if (!shell.Add(TrayRecord(window, ownCaption), error)) return;
    if (window.Caption != ownCaption) windows.SetCaption(window, ownCaption);
}

void SetTrayIcon(INotifyIcon& shell, IFormWindows& windows, TForm& window, bool add) {
    INotifyIcon::Record record = TrayRecord(window, window.Caption);
    if (!add) {
        shell.Delete(record);
        return;
    }
    std::uint32_t error = 0;
    if (shell.Add(record, error)) return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", error);
    windows.SetCaption(window, digits);
}

}  // namespace drovaly
