// Program entry: the single-instance guard, the application object, the two
// forms in their order, and the message loop.
#include <windows.h>

#include "app/ProgramEntry.h"
#include "texts/Texts.h"
#include "app/Unit1.h"
#include "app/UPassword.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Win32Application.h"
#include "platform/win32/Win32Audio.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Forms.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32OpenFileDialog.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32WindowWatch.h"

namespace {

using namespace drovaly;

HICON LoadIconSized(int width, int height) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, width,
                                         height, LR_DEFAULTCOLOR));
}

// Every Win32 service of the run, made in this one place; Bundle() hands them
// to the main form, which hands the engine's to the hider.
struct Win32Services {
    Win32Services(win32::Win32Mutexes& mutexes, win32::Win32MessageBoxes& messageBoxes)
        : mutexes(mutexes), messageBoxes(messageBoxes) {}

    win32::Win32Mutexes& mutexes;
    win32::Win32MessageBoxes& messageBoxes;
    HICON icon = LoadIconSized(32, 32);
    win32::Win32Application application;
    win32::Win32Forms forms{application, texts::kApplicationTitle, icon};
    win32::Win32Desktop desktop;
    win32::Win32RawInput input;
    win32::Win32FileSystem files;
    win32::Win32KeyboardFocus keyboard;
    win32::Win32Registry registry{texts::kRunKey};
    win32::Win32Module module;
    win32::Win32OpenFileDialog openDialog;
    // The shell shows the icon at its small-icon size for the DPI; loaded at
    // that size from the one 32 x 32 image, it is scaled once, not twice.
    HICON trayIcon = LoadIconSized(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    win32::Win32NotifyIcon notifyIcon{trayIcon != nullptr ? trayIcon : icon};
    win32::Win32WindowWatch windowWatch;
    win32::Win32Audio audio;

    Platform Bundle() {
        return Platform{
            {desktop, application, files, registry, module, messageBoxes, windowWatch, audio},
            input,
            mutexes,
            forms,
            keyboard,
            openDialog,
            notifyIcon};
    }
};

void RunApplication(win32::Win32Mutexes& mutexes, win32::Win32MessageBoxes& messageBoxes,
                    IMutexes::Handle mutex, const StartOptions& options) {
    Win32Services services(mutexes, messageBoxes);
    win32::Win32Application& application = services.application;
    win32::Win32Forms& forms = services.forms;

    // The main form: its window and controls exist before its start-up runs.
    TForm1 form1(services.Bundle());
    form1.MutexHandle = mutex;
    form1.Options = options;
    forms.Create(form1);
    // A copy that runs elevated still hears the shell announce a restart, so
    // that its icon comes back too.
    ChangeWindowMessageFilterEx(win32::ToHwnd(form1.Handle()), forms.TaskbarCreatedMessage(),
                                MSGFLT_ALLOW, nullptr);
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

namespace {

// The program's folder is often Downloads: no DLL is loaded from it, or from
// the current folder, by name. Looked up at run time, as Windows 7 has the
// call only with an update; kernel32 itself is always loaded.
void LoadDllsFromSystemOnly() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto set = kernel != nullptr ? reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(
                                       GetProcAddress(kernel, "SetDefaultDllDirectories")))
                                 : nullptr;
    if (set != nullptr) set(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW(L"");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    LoadDllsFromSystemOnly();
    win32::Win32Mutexes mutexes;
    win32::Win32MessageBoxes messageBoxes;
    win32::Win32CommandLine commandLine;
    return ProgramEntry(mutexes, messageBoxes, commandLine.Arguments(),
                        [&](IMutexes::Handle mutex, const StartOptions& options) {
                            RunApplication(mutexes, messageBoxes, mutex, options);
                        });
}
