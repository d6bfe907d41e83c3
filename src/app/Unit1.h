#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/PasswordPrompt.h"
#include "app/SettingsSaves.h"
#include "app/StartOptions.h"
#include "hiding/WindowHider.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Forms.h"
#include "platform/Input.h"
#include "platform/OpenFileDialog.h"
#include "platform/Shell.h"
#include "platform/System.h"
#include "platform/Types.h"
#include "platform/WindowWatch.h"
#include "settings/SettingsFile.h"
#include "trigger/TriggerDetector.h"

namespace drovaly {

// The operating-system services the main form works against: the engine's
// bundle, and the services of the forms and of the input.
struct Platform : HiderPlatform {
    IRawInput& input;
    IMutexes& mutexes;
    IFormWindows& formWindows;
    IKeyboardFocus& keyboard;
    IOpenFileDialog& openDialog;
    INotifyIcon& notifyIcon;
};

// The main form: its frame, its controls, the engine's two objects (the
// trigger detector and the hider) and the mapping between the settings and
// the controls. Its handlers are short calls into the engine.
class TForm1 : public TForm {
public:
    explicit TForm1(Platform platform);

    // --- the engine ------------------------------------------------------------
    // The triggers and their state; a trigger toggles the hide.
    TriggerDetector Trigger;
    // The hide and the restore, the excluded programs and the record.
    WindowHider Hider;

    // --- main-window state -------------------------------------------------
    // The mouse list's item, as settings.dat keeps it.
    std::int32_t MouseActionIndex = 0;
    // The system's Quitting: 1 once the user or the start-up has asked the
    // program to end (the tray menu's end, a failed raw-input registration),
    // before its shutdown runs: a close then ends it instead of going to the
    // tray. Not ShuttingDown, which begins later, with FormDestroy.
    std::uint8_t Quitting = 0;
    IMutexes::Handle MutexHandle = 0;
    // What the command line asked, given by the entry with the mutex.
    StartOptions Options;
    // The hook of the main window's messages (NewWndProc), in front of the
    // form framework's procedure from the start-up to the shutdown.
    IFormWindows::Subclass WndProcInstance = 0;
    // When a save may write settings.dat: not during the load (it follows
    // the load), never for a file the load kept; a failure is told once.
    SettingsSaves Saves;
    // True from the start of the shutdown (FormDestroy): a box shown then is
    // waited for, as the program would end under a box on a thread of its own.
    bool ShuttingDown = false;

    // --- controls, in the order of their creation ---------------------------
    // The trigger settings.
    TGroupBox GroupBox1{"GroupBox1"};
    TLabel Label1{"Label1"};           // "実行キー 1"
    TEdit Edit1{"Edit1"};              // the single trigger key: takes the key pressed in it
    TButton Button4{"Button4"};        // "クリア": empties Edit1 and the single key
    TLabel Label3{"Label3"};           // "実行キー 2"
    TEdit Edit3{"Edit3"};              // the combination's first slot
    TLabel Label4{"Label4"};           // "+"
    TEdit Edit4{"Edit4"};              // the combination's second slot
    TLabel Label5{"Label5"};           // "+"
    TEdit Edit5{"Edit5"};              // the combination's third slot
    TButton Button5{"Button5"};        // "クリア": empties Edit3, the first slot
    TButton Button6{"Button6"};        // "クリア": empties Edit4, the second slot
    TButton Button7{"Button7"};        // "クリア": empties Edit5, the third slot
    TLabel Label2{"Label2"};           // "マウス"
    TComboBox ComboBox1{"ComboBox1"};  // the mouse trigger, one item of kMouseActions

    // The excluded programs.
    TGroupBox GroupBox2{"GroupBox2"};
    TListView ListView1{"ListView1"};  // one row per excluded program: file, folder
    TButton Button1{"Button1"};        // "新規追加": adds one through OpenDialog1
    TButton Button2{"Button2"};        // "削除": deletes the selected row

    // The options.
    TGroupBox GroupBox3{"GroupBox3"};
    TCheckBox CheckBox1{"CheckBox1"};  // "常駐する": the tray at a close, the logon start
    TCheckBox CheckBox2{"CheckBox2"};  // "復帰時にパスワードを求める"
    TEdit Edit2{"Edit2"};              // the configured password
    TCheckBox CheckBox3{"CheckBox3"};  // "隠している間は音を消す"

    TButton Button3{"Button3"};  // never visible; takes the focus away from the key fields

    TPopupMenu PopupMenu1;  // the tray menu: "終了"
    TPopupMenu PopupMenu2;  // the context menu of ListView1: "新規追加", "削除"
    struct TOpenDialog {
        std::string Filter;
    } OpenDialog1;  // the program chooser of Button1

    // The password dialog that a restore shows.
    IPasswordPrompt* PasswordDlg = nullptr;

    // --- start-up and shutdown ------------------------------------------------
    // The start-up steps; false when the raw-input registration failed and
    // the program is ending.
    bool FormCreate();
    void FormDestroy();

    // --- the main window's procedure and the tray -----------------------------
    // Every message of the main window, before the form framework's
    // procedure: the close and the minimise to the tray, the end of a
    // session, the tray icon's clicks, a restarted taskbar.
    void NewWndProc(TMessage& message);
    void Exit1Click();  // the tray menu's "終了"

    // --- settings.dat ------------------------------------------------------------
    void SaveSettings();
    void LoadSettings();
    // Registers keyboard and mouse for raw input; on failure reports it,
    // marks the program as quitting and asks the loop to end.
    bool RegisterRawInput();

    // --- trigger detection ---------------------------------------------------
    // The application's message hook: each raw-input record to the detector.
    void ApplicationEvents1Message(const Msg& msg, bool& handled);

    // --- trigger settings and key capture ------------------------------------
    // The application's message hook: a key pressed in a key field (Edit1,
    // Edit3 to Edit5) becomes its key, and the focus moves to Button3.
    void ApplicationEvents2Message(const Msg& msg, bool& handled);
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void ComboBox1Change();

    // --- excluded programs and start at logon --------------------------------
    // A row of ListView1 and the hider's entry, always together.
    void AddExcludedProgram(const std::string& path);
    void Button1Click();
    void Button2Click();
    void ListView1KeyDown(int key, unsigned shift);
    void CheckBox1Click();

    // --- hide and restore ----------------------------------------------------
    void CheckBox2Click();
    void CheckBox3Click();

private:
    // Puts what the load read whole into the controls and the state, running
    // the handlers a user's change runs.
    void ApplySettings(const DecodedSettings& decoded);
    // The restore's password question: the dialog, and the password of Edit2.
    bool ConfirmPassword();
    // The key fields: the combination's slots 0 to 2 (Edit3 to Edit5), and
    // with slot -1 the single key's (Edit1).
    std::array<TEdit*, 3> ComboFields() { return {&Edit3, &Edit4, &Edit5}; }
    TEdit& KeyField(int slot) {
        return slot < 0 ? Edit1 : *ComboFields()[static_cast<std::size_t>(slot)];
    }
    // Empties the combination's slot and its field.
    void ClearComboKey(int slot);

    Platform platform_;
};

// Adds the notification-area icon of the window, or deletes it. A failed add
// puts the error code in the window's caption.
void SetTrayIcon(INotifyIcon& shell, IFormWindows& windows, TForm& window, bool add);
// Adds the icon again when the shell asks for it, with the window's own
// caption as its tip; never puts an error in the caption.
void ReAddTrayIcon(INotifyIcon& shell, IFormWindows& windows, TForm& window,
                   const std::string& ownCaption);

// Shows a modal message box; every call site passes type 0 (one OK button).
void ShowMessageBox(IMessageBoxes& boxes, const std::string& text, const std::string& caption,
                    unsigned type);

}  // namespace drovaly
