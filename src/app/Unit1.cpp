#include "app/Unit1.h"

#include "texts/Texts.h"

namespace drovaly {
namespace {

void Place(TControl& control, TControl* parent, Bounds bounds, int tabOrder, int fontHeight = 12) {
    control.Parent = parent;
    control.Place = bounds;
    control.TabOrder = tabOrder;
    control.FontHeight = fontHeight;
}

}  // namespace

TForm1::TForm1(Platform platform)
    : Trigger(platform.input, [this] { Hider.ToggleWindows(); }),
      Hider(platform,
            PasswordGate{[this] { return PasswordDlg != nullptr && PasswordDlg->IsShowing(); },
                         [this] { return ConfirmPassword(); }}),
      platform_(platform) {
    Name = "Form1";
    ClassName = "TForm1";
    Caption = texts::kMainCaption;
    ClientWidth = 623;
    ClientHeight = 579;
    FontName = texts::kFontName;
    FontHeight = 12;
    MinimizeBox = true;
    MaximizeBox = false;

    // The trigger settings.
    Place(GroupBox1, nullptr, {8, 24, 609, 193}, 0);
    Place(Label1, &GroupBox1, {72, 24, 90, 19}, -1, 19);
    Label1.Caption = texts::kTriggerKey1;
    Place(Edit1, &GroupBox1, {176, 20, 249, 27}, 0, 19);
    Edit1.ReadOnly = true;
    Edit1.SetText(texts::kEscName);
    Place(Button4, &GroupBox1, {432, 20, 57, 21}, 2);
    Button4.Caption = texts::kClear;
    Place(Label3, &GroupBox1, {72, 76, 90, 19}, -1, 19);
    Label3.Caption = texts::kTriggerKey2;
    Place(Edit3, &GroupBox1, {176, 76, 89, 21}, 3, 13);
    Place(Label4, &GroupBox1, {274, 80, 6, 12}, -1);
    Label4.Caption = texts::kPlus;
    Place(Edit4, &GroupBox1, {288, 76, 89, 21}, 4, 13);
    Place(Label5, &GroupBox1, {386, 80, 6, 12}, -1);
    Label5.Caption = texts::kPlus;
    Place(Edit5, &GroupBox1, {400, 76, 89, 21}, 5, 13);
    for (TEdit* slot : ComboFields()) {
        slot->ReadOnly = true;
        slot->SetText(texts::kNone);
    }
    Place(Button5, &GroupBox1, {208, 100, 57, 21}, 6);
    Place(Button6, &GroupBox1, {320, 100, 57, 21}, 7);
    Place(Button7, &GroupBox1, {432, 100, 57, 21}, 8);
    for (TButton* clear : {&Button5, &Button6, &Button7}) clear->Caption = texts::kClear;
    Place(Label2, &GroupBox1, {72, 136, 52, 19}, -1, 19);
    Label2.Caption = texts::kMouse;
    Place(ComboBox1, &GroupBox1, {176, 136, 313, 27}, 1, 19);
    ComboBox1.ItemHeight = 19;
    ComboBox1.InitialText = texts::kNone;
    for (const MouseAction& action : kMouseActions) ComboBox1.Items.push_back(action.name);

    // The excluded programs.
    Place(GroupBox2, nullptr, {8, 248, 609, 225}, 1);
    GroupBox2.Caption = texts::kExcludedPrograms;
    Place(ListView1, &GroupBox2, {8, 32, 585, 137}, 2);
    ListView1.Columns = {{texts::kProgramColumn, 100}, {texts::kPathColumn, 450}};
    Place(Button1, &GroupBox2, {208, 184, 75, 25}, 0);
    Button1.Caption = texts::kAdd;
    Place(Button2, &GroupBox2, {312, 184, 75, 25}, 1);
    Button2.Caption = texts::kDelete;

    // The options.
    Place(GroupBox3, nullptr, {8, 488, 609, 73}, 2);
    GroupBox3.Caption = texts::kOptions;
    Place(CheckBox1, &GroupBox3, {32, 24, 97, 17}, 0);
    CheckBox1.Caption = texts::kResident;
    Place(CheckBox2, &GroupBox3, {160, 24, 169, 17}, 1);
    CheckBox2.Caption = texts::kAskPassword;
    CheckBox2.OnClick = [this] { CheckBox2Click(); };
    Place(Edit2, &GroupBox3, {160, 40, 225, 20}, 2);
    Edit2.PasswordChar = '*';
    // The password field takes only what settings.dat keeps whole.
    Edit2.MaxBytes = kPasswordTextLimit;
    Place(CheckBox3, &GroupBox3, {400, 24, 193, 17}, 3);
    CheckBox3.Caption = texts::kMuteWhileHidden;
    CheckBox3.OnClick = [this] { CheckBox3Click(); };

    Place(Button3, nullptr, {120, 0, 75, 25}, 3);
    Button3.Caption = texts::kDummy;
    Button3.Visible = false;

    PopupMenu1 = {"PopupMenu1", {{"Exit1", texts::kExit, [this] { Exit1Click(); }}}};
    PopupMenu2 = {"PopupMenu2",
                  {{"N1", texts::kAdd, [this] { Button1Click(); }},
                   {"Delete1", texts::kDelete, [this] { Button2Click(); }}}};
    ListView1.PopupMenu = &PopupMenu2;
    OpenDialog1.Filter = texts::kExeFilter;

    // Events of the controls.
    Button4.OnClick = [this] { Button4Click(); };
    Button5.OnClick = [this] { Button5Click(); };
    Button6.OnClick = [this] { Button6Click(); };
    Button7.OnClick = [this] { Button7Click(); };
    ComboBox1.OnChange = [this] { ComboBox1Change(); };
    Button1.OnClick = [this] { Button1Click(); };
    Button2.OnClick = [this] { Button2Click(); };
    ListView1.OnKeyDown = [this](int key, unsigned shift) { ListView1KeyDown(key, shift); };
    CheckBox1.OnClick = [this] { CheckBox1Click(); };

    Controls = {&GroupBox1, &Label1,    &Edit1,     &Button4, &Label3,  &Edit3,     &Label4,
                &Edit4,     &Label5,    &Edit5,     &Button5, &Button6, &Button7,   &Label2,
                &ComboBox1, &GroupBox2, &ListView1, &Button1, &Button2, &GroupBox3, &CheckBox1,
                &CheckBox2, &Edit2,     &CheckBox3, &Button3};
}

bool TForm1::FormCreate() {
    IFormWindows& windows = platform_.formWindows;
    // Every message of the main window passes through NewWndProc from here
    // on, also in the message boxes the settings may show.
    WndProcInstance =
        windows.AddSubclass(Handle(), [this](TMessage& message) { NewWndProc(message); });
    // The hider begins with an empty hidden list; the excluded list is
    // filled by the load.
    Hider.ClearExcludedPrograms();
    Trigger.SetTriggerKey(kVkEscape);
    LoadSettings();
    if (!RegisterRawInput()) return false;
    SetTrayIcon(platform_.notifyIcon, windows, *this, true);
    // A start at logon stays in the tray and begins a new journal.
    const bool startHidden = Options.autorun;
    if (startHidden) platform_.files.Delete(kJournalFile);
    // Windows that an ended run left hidden are taken back before the first
    // trigger can fire, so that it shows them.
    // What the user locked stays locked: ticking the box sets the question
    // for the restore and writes the record.
    if (Hider.RecoverHiddenWindows()) CheckBox2.SetChecked(true);
    Trigger.Arm();
    windows.SetVisible(*this, !startHidden);
    // The single-instance mutex was created at the program's entry, and this
    // form holds it (MutexHandle) until its shutdown.
    return true;
}

void TForm1::FormDestroy() {
    ShuttingDown = true;
    Hider.Shutdown();
    SaveSettings();
    SetTrayIcon(platform_.notifyIcon, platform_.formWindows, *this, false);
    if (WndProcInstance != 0) {
        platform_.formWindows.RemoveSubclass(Handle(), WndProcInstance);
        WndProcInstance = 0;
    }
    Hider.ClearExcludedPrograms();
    if (MutexHandle != 0) platform_.mutexes.Close(MutexHandle);
    MutexHandle = 0;
}

void ShowMessageBox(IMessageBoxes& boxes, const std::string& text, const std::string& caption,
                    unsigned type) {
    boxes.Show(text, caption, type);
}

}  // namespace drovaly
