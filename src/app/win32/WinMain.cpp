// Program entry: the single-instance guard, the application object, the two
// forms in their order, and the message loop.
#include <windows.h>

#include "app/ProgramEntry.h"
#include "app/Texts.h"
#include "app/Unit1.h"
#include "hiding/UPassword.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Win32Application.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Forms.h"
#include "platform/win32/Win32RawInput.h"
#include "platform/win32/Win32Settings.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32System.h"

namespace {

using namespace drovaly;

void RunApplication(win32::Win32Mutexes& mutexes, win32::Win32MessageBoxes& messageBoxes) {
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                               32, 32, LR_DEFAULTCOLOR));
    win32::Win32Application application;
    win32::Win32Forms forms(application, texts::kApplicationTitle, icon);
    win32::Win32Desktop desktop;
    win32::Win32RawInput input;
    win32::Win32FileSystem files;
    win32::Win32KeyboardFocus keyboard;
    win32::Win32Registry registry;
    win32::Win32Module module;
    win32::Win32OpenFileDialog openDialog;
    win32::Win32NotifyIcon notifyIcon(icon);
    win32::Win32CommandLine commandLine;

    // The main form: its window and controls exist before its start-up runs.
    TForm1 form1(Platform{desktop, input, application, messageBoxes, mutexes, files, forms,
                          keyboard, registry, module, openDialog, notifyIcon, commandLine});
    forms.Create(form1);
    application.AddHook(
        [&form1](const Msg& msg, bool& handled) { form1.ApplicationEvents1Message(msg, handled); });
    application.AddHook(
        [&form1](const Msg& msg, bool& handled) { form1.ApplicationEvents2Message(msg, handled); });
    form1.FormCreate();

    TPasswordDlg passwordDlg(forms);
    forms.Create(passwordDlg);
    form1.PasswordDlg = &passwordDlg;

    application.Run();

    form1.FormDestroy();
    forms.Destroy(passwordDlg);
    forms.Destroy(form1);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    win32::Win32Mutexes mutexes;
    win32::Win32MessageBoxes messageBoxes;
    return ProgramEntry(mutexes, messageBoxes, [&] { RunApplication(mutexes, messageBoxes); });
}
