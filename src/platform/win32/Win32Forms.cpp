#include "platform/win32/Win32Forms.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "platform/win32/Handles.h"
#include "platform/win32/Text.h"

namespace drovaly::win32 {
namespace {

constexpr int kFirstControlId = 100;
constexpr wchar_t kApplicationClass[] = L"TApplication";
constexpr wchar_t kGroupBoxOriginalProc[] = L"DrovalyGroupBoxProc";

std::wstring WindowText(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

// The real control behind a control object: code changes go to the window.
struct ControlWindow : ControlPeer {
    TControl* control = nullptr;
    HWND window = nullptr;
    int id = 0;
    bool updating = false;  // a change made by the code, not by the user

    void TextChanged(const std::string& text) override {
        updating = true;
        SetWindowTextW(window, Cp932ToWide(text).c_str());
        updating = false;
    }
    void CheckedChanged(bool checked) override {
        SendMessageW(window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    void ItemIndexChanged(int index) override {
        updating = true;
        SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        updating = false;
    }
    void RowAdded(const std::string& caption, const std::string& subItem) override {
        std::wstring first = Cp932ToWide(caption);
        std::wstring second = Cp932ToWide(subItem);
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(SendMessageW(window, LVM_GETITEMCOUNT, 0, 0));
        item.pszText = first.data();
        int index = static_cast<int>(
            SendMessageW(window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        LVITEMW sub = {};
        sub.iSubItem = 1;
        sub.pszText = second.data();
        SendMessageW(window, LVM_SETITEMTEXTW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&sub));
    }
    void RowDeleted(int index) override {
        SendMessageW(window, LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    }
};

LRESULT CALLBACK GroupBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto original = reinterpret_cast<WNDPROC>(GetPropW(window, kGroupBoxOriginalProc));
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORLISTBOX:
            // The controls in a group box report to their form, as the form's
            // own controls do.
            return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
        case WM_ERASEBKGND: {
            // As the parent of its controls the box must paint its inside.
            RECT area;
            GetClientRect(window, &area);
            FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        case WM_NCDESTROY:
            RemovePropW(window, kGroupBoxOriginalProc);
            break;
        default:
            break;
    }
    return ::CallWindowProcW(original, window, message, wParam, lParam);
}

struct EnabledWindows {
    HWND except;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectEnabled(HWND window, LPARAM parameter) {
    auto* collect = reinterpret_cast<EnabledWindows*>(parameter);
    if (window != collect->except && IsWindowEnabled(window)) collect->windows.push_back(window);
    return TRUE;
}

}  // namespace

void PopupAt(TPopupMenu& menu, HWND owner, POINT at) {
    HMENU popup = CreatePopupMenu();
    UINT id = 1;
    for (const TMenuItem& item : menu.items) {
        AppendMenuW(popup, MF_STRING, id++, Cp932ToWide(item.caption).c_str());
    }
    // The menu closes when the user clicks elsewhere only while its owner is
    // the foreground window.
    ::SetForegroundWindow(owner);
    UINT chosen = static_cast<UINT>(TrackPopupMenu(
        popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, at.x, at.y, 0, owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(popup);
    if (chosen >= 1 && chosen <= menu.items.size()) {
        const TMenuItem& item = menu.items[chosen - 1];
        if (item.OnClick) item.OnClick();
    }
}

struct Win32Forms::FormWindow {
    Win32Forms* owner = nullptr;
    TForm* form = nullptr;
    HWND window = nullptr;
    std::vector<std::unique_ptr<ControlWindow>> controls;
    bool modal = false;
    int modalResult = 0;

    ControlWindow* ById(int id) {
        int index = id - kFirstControlId;
        if (index < 0 || index >= static_cast<int>(controls.size())) return nullptr;
        return controls[static_cast<std::size_t>(index)].get();
    }
    ControlWindow* Of(const TControl* control) {
        for (auto& c : controls) {
            if (c->control == control) return c.get();
        }
        return nullptr;
    }
    void Press(TButton& button) {
        if (modal && button.ModalResult != 0) modalResult = button.ModalResult;
        button.Click();
    }
    TButton* FindButton(bool wantDefault) {
        for (auto& c : controls) {
            if (c->control->Kind() != ControlKind::Button) continue;
            auto* button = static_cast<TButton*>(c->control);
            if (wantDefault ? button->Default : button->Cancel) return button;
        }
        return nullptr;
    }
};

Win32Forms::Win32Forms(Win32Application& application, const std::string& applicationTitle,
                       HICON icon)
    : application_(application), icon_(icon) {
    INITCOMMONCONTROLSEX common = {sizeof common, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&common);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &ApplicationProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon_;
    windowClass.lpszClassName = kApplicationClass;
    RegisterClassExW(&windowClass);
    // The application window carries the taskbar entry; it has no area of
    // its own on the screen.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    applicationWindow_ =
        CreateWindowExW(0, kApplicationClass, Cp932ToWide(applicationTitle).c_str(),
                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y,
                        0, 0, nullptr, nullptr, instance, nullptr);
    SetWindowLongPtrW(applicationWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    onClose = [this](TForm&) { application_.Terminate(); };
    application_.preTranslate = [this](MSG& message) { return PreTranslate(message); };
}

Win32Forms::~Win32Forms() {
    application_.preTranslate = nullptr;
    while (!forms_.empty()) Destroy(*forms_.begin()->first);
    if (applicationWindow_ != nullptr) DestroyWindow(applicationWindow_);
    for (auto& entry : fonts_) DeleteObject(entry.second);
}

HFONT Win32Forms::Font(const std::string& face, int height) {
    auto key = std::make_pair(face, height);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    HFONT font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, Cp932ToWide(face).c_str());
    fonts_[key] = font;
    return font;
}

HWND Win32Forms::Create(TForm& form) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring className = Cp932ToWide(form.ClassName);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    if (!GetClassInfoExW(instance, className.c_str(), &windowClass)) {
        windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = &FormProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = icon_;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = className.c_str();
        RegisterClassExW(&windowClass);
    }

    const bool isMain = mainForm_ == nullptr;
    if (isMain) mainForm_ = &form;
    DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (form.MinimizeBox) style |= WS_MINIMIZEBOX;
    if (form.MaximizeBox) style |= WS_MAXIMIZEBOX;
    DWORD exStyle = WS_EX_CONTROLPARENT | (isMain ? 0 : WS_EX_DLGMODALFRAME);
    RECT frame = {0, 0, form.ClientWidth, form.ClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;

    auto made = std::make_unique<FormWindow>();
    FormWindow* fw = made.get();
    fw->owner = this;
    fw->form = &form;
    HWND owner = isMain ? applicationWindow_ : (mainForm_ ? ToHwnd(mainForm_->Handle()) : nullptr);
    HWND window = CreateWindowExW(exStyle, className.c_str(), Cp932ToWide(form.Caption).c_str(),
                                  style, left, top, width, height, owner, nullptr, instance, fw);
    fw->window = window;
    forms_[&form] = std::move(made);
    if (window == nullptr) return nullptr;
    if (isMain) {
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    }
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(Font(form.FontName, form.FontHeight)),
                 0);

    int id = kFirstControlId;
    for (TControl* control : form.Controls) {
        auto cw = std::make_unique<ControlWindow>();
        cw->control = control;
        cw->id = id++;
        HWND parent = window;
        if (control->Parent != nullptr) {
            if (ControlWindow* p = fw->Of(control->Parent)) parent = p->window;
        }
        const wchar_t* windowClassName = L"STATIC";
        DWORD cstyle = WS_CHILD | (control->Visible ? WS_VISIBLE : 0);
        DWORD cex = 0;
        std::wstring text;
        int createHeight = control->Place.height;
        if (control->TabOrder >= 0 && control->Kind() != ControlKind::GroupBox)
            cstyle |= WS_TABSTOP;
        switch (control->Kind()) {
            case ControlKind::GroupBox:
                windowClassName = L"BUTTON";
                cstyle |= BS_GROUPBOX;
                cex |= WS_EX_CONTROLPARENT;
                text = Cp932ToWide(static_cast<TCaptioned*>(control)->Caption);
                break;
            case ControlKind::Label:
                windowClassName = L"STATIC";
                cstyle |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
                text = Cp932ToWide(static_cast<TCaptioned*>(control)->Caption);
                break;
            case ControlKind::Button: {
                auto* button = static_cast<TButton*>(control);
                windowClassName = L"BUTTON";
                cstyle |= button->Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
                text = Cp932ToWide(button->Caption);
                break;
            }
            case ControlKind::CheckBox: {
                auto* box = static_cast<TCheckBox*>(control);
                windowClassName = L"BUTTON";
                cstyle |= BS_AUTOCHECKBOX;
                text = Cp932ToWide(box->Caption);
                break;
            }
            case ControlKind::Edit: {
                auto* edit = static_cast<TEdit*>(control);
                windowClassName = L"EDIT";
                cstyle |= ES_AUTOHSCROLL | (edit->ReadOnly ? ES_READONLY : 0) |
                          (edit->PasswordChar != 0 ? ES_PASSWORD : 0);
                cex |= WS_EX_CLIENTEDGE;
                text = Cp932ToWide(edit->Text());
                break;
            }
            case ControlKind::ComboBox: {
                auto* combo = static_cast<TComboBox*>(control);
                windowClassName = L"COMBOBOX";
                cstyle |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
                createHeight += static_cast<int>(combo->Items.size()) * combo->ItemHeight + 4;
                break;
            }
            case ControlKind::ListView:
                windowClassName = WC_LISTVIEWW;
                cstyle |= LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_EDITLABELS;
                cex |= WS_EX_CLIENTEDGE;
                break;
        }
        HWND child = CreateWindowExW(
            cex, windowClassName, text.c_str(), cstyle, control->Place.left, control->Place.top,
            control->Place.width, createHeight, parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(cw->id)), instance, nullptr);
        cw->window = child;
        HFONT font = Font(form.FontName, control->FontHeight);
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        if (control->Kind() == ControlKind::Label) {
            // A label sizes itself to its text, as the form framework's labels
            // do: a font that sets the text wider than the layout's must not
            // cut it off.
            HDC dc = GetDC(child);
            HGDIOBJ old = SelectObject(dc, font);
            SIZE extent{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            SelectObject(dc, old);
            ReleaseDC(child, dc);
            if (extent.cx > control->Place.width || extent.cy > control->Place.height) {
                SetWindowPos(child, nullptr, 0, 0, std::max<int>(extent.cx, control->Place.width),
                             std::max<int>(extent.cy, control->Place.height),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }

        switch (control->Kind()) {
            case ControlKind::GroupBox:
                SetPropW(child, kGroupBoxOriginalProc,
                         reinterpret_cast<HANDLE>(SetWindowLongPtrW(
                             child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GroupBoxProc))));
                break;
            case ControlKind::Edit:
                if (auto* edit = static_cast<TEdit*>(control); edit->PasswordChar != 0) {
                    SendMessageW(
                        child, EM_SETPASSWORDCHAR,
                        static_cast<WPARAM>(static_cast<unsigned char>(edit->PasswordChar)), 0);
                }
                break;
            case ControlKind::ComboBox: {
                auto* combo = static_cast<TComboBox*>(control);
                for (const std::string& item : combo->Items) {
                    SendMessageW(child, CB_ADDSTRING, 0,
                                 reinterpret_cast<LPARAM>(Cp932ToWide(item).c_str()));
                }
                if (combo->ItemHeight > 0)
                    SendMessageW(child, CB_SETITEMHEIGHT, 0, combo->ItemHeight);
                // Size the selection field so that the closed box is as high as its place.
                for (int attempt = 0; attempt < 3; ++attempt) {
                    RECT r;
                    GetWindowRect(child, &r);
                    int off = (r.bottom - r.top) - control->Place.height;
                    if (off == 0) break;
                    LRESULT field =
                        SendMessageW(child, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
                    SendMessageW(child, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field - off);
                }
                if (combo->ItemIndex() >= 0) {
                    SendMessageW(child, CB_SETCURSEL, static_cast<WPARAM>(combo->ItemIndex()), 0);
                } else {
                    SetWindowTextW(child, Cp932ToWide(combo->InitialText).c_str());
                }
                break;
            }
            case ControlKind::ListView: {
                auto* list = static_cast<TListView*>(control);
                SendMessageW(child, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                             LVS_EX_FULLROWSELECT);
                int column = 0;
                for (const ListColumn& c : list->Columns) {
                    std::wstring caption = Cp932ToWide(c.caption);
                    LVCOLUMNW lvc = {};
                    lvc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
                    lvc.cx = c.width;
                    lvc.pszText = caption.data();
                    lvc.iSubItem = column;
                    SendMessageW(child, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column++),
                                 reinterpret_cast<LPARAM>(&lvc));
                }
                for (const auto& row : list->Rows()) cw->RowAdded(row.caption, row.subItem);
                break;
            }
            case ControlKind::CheckBox:
                if (static_cast<TCheckBox*>(control)->Checked()) cw->CheckedChanged(true);
                break;
            default:
                break;
        }
        control->Attach(ToHwnd32(child), cw.get());
        fw->controls.push_back(std::move(cw));
    }

    // Tab order: the dialog navigation walks the siblings in Z-order.
    std::map<HWND, std::vector<ControlWindow*>> siblings;
    for (auto& cw : fw->controls) siblings[GetParent(cw->window)].push_back(cw.get());
    for (auto& entry : siblings) {
        auto& list = entry.second;
        std::stable_sort(list.begin(), list.end(), [](ControlWindow* a, ControlWindow* b) {
            auto key = [](ControlWindow* c) {
                return c->control->TabOrder < 0 ? 1000 : c->control->TabOrder;
            };
            return key(a) < key(b);
        });
        HWND after = HWND_TOP;
        for (ControlWindow* cw : list) {
            SetWindowPos(cw->window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            after = cw->window;
        }
    }

    form.AttachWindow(ToHwnd32(window));
    return window;
}

void Win32Forms::Destroy(TForm& form) {
    auto it = forms_.find(&form);
    if (it == forms_.end()) return;
    for (auto& cw : it->second->controls) cw->control->Attach(0, nullptr);
    if (it->second->window != nullptr) {
        SetWindowLongPtrW(it->second->window, GWLP_USERDATA, 0);
        DestroyWindow(it->second->window);
    }
    form.AttachWindow(0);
    if (mainForm_ == &form) mainForm_ = nullptr;
    forms_.erase(it);
}

void Win32Forms::SetVisible(TForm& form, bool visible) {
    HWND window = ToHwnd(form.Handle());
    if (!visible) {
        ::ShowWindow(window, SW_HIDE);
        return;
    }
    if (&form == mainForm_) ::ShowWindow(applicationWindow_, SW_SHOWNOACTIVATE);
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetForegroundWindow(window);
}

void Win32Forms::SetCaption(TForm& form, const std::string& caption) {
    form.Caption = caption;
    SetWindowTextW(ToHwnd(form.Handle()), Cp932ToWide(caption).c_str());
}

void Win32Forms::Close(TForm& form) {
    auto it = forms_.find(&form);
    if (it != forms_.end() && it->second->modal) {
        it->second->modalResult = kModalResultCancel;
    } else if (&form == mainForm_) {
        // Closing the main form ends the application.
        if (onClose) onClose(form);
    } else {
        ::ShowWindow(ToHwnd(form.Handle()), SW_HIDE);
    }
}

Hwnd32 Win32Forms::ApplicationWindow() { return ToHwnd32(applicationWindow_); }

namespace {
constexpr wchar_t kInstanceProp[] = L"DrovalyWindowProc";
}

IFormWindows::WindowProc Win32Forms::MakeWindowProc(std::function<void(TMessage&)> callback) {
    procedures_.push_back(std::make_unique<ProcInstance>(ProcInstance{std::move(callback)}));
    return reinterpret_cast<WindowProc>(procedures_.back().get());
}

void Win32Forms::FreeWindowProc(WindowProc procedure) {
    procedures_.erase(std::remove_if(procedures_.begin(), procedures_.end(),
                                     [&](const std::unique_ptr<ProcInstance>& p) {
                                         return reinterpret_cast<WindowProc>(p.get()) == procedure;
                                     }),
                      procedures_.end());
}

IFormWindows::WindowProc Win32Forms::SetWindowProc(Hwnd32 window, WindowProc procedure) {
    HWND hwnd = ToHwnd(window);
    for (auto& instance : procedures_) {
        if (reinterpret_cast<WindowProc>(instance.get()) != procedure) continue;
        SetPropW(hwnd, kInstanceProp, instance.get());
        return static_cast<WindowProc>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&InstanceThunk)));
    }
    // A procedure of the system's: the instance is taken out.
    WindowProc old = static_cast<WindowProc>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, static_cast<LONG_PTR>(procedure)));
    RemovePropW(hwnd, kInstanceProp);
    return old;
}

std::intptr_t Win32Forms::CallWindowProc(WindowProc procedure, Hwnd32 window,
                                         const TMessage& message) {
    return ::CallWindowProcW(reinterpret_cast<WNDPROC>(procedure), ToHwnd(window), message.Msg,
                             message.WParam, message.LParam);
}

LRESULT CALLBACK Win32Forms::InstanceThunk(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    auto* instance = static_cast<ProcInstance*>(GetPropW(window, kInstanceProp));
    if (instance == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    TMessage m;
    m.Msg = message;
    m.WParam = wParam;
    m.LParam = lParam;
    instance->callback(m);
    return m.Result;
}

void Win32Forms::ShowWindow(Hwnd32 window, int command) { ::ShowWindow(ToHwnd(window), command); }

void Win32Forms::SetForegroundWindow(Hwnd32 window) { ::SetForegroundWindow(ToHwnd(window)); }

bool Win32Forms::GetCursorPos(int& x, int& y) {
    POINT at;
    if (!::GetCursorPos(&at)) return false;
    x = at.x;
    y = at.y;
    return true;
}

void Win32Forms::Popup(TPopupMenu& menu, Hwnd32 owner, int x, int y) {
    PopupAt(menu, ToHwnd(owner), POINT{x, y});
}

std::uint32_t Win32Forms::TaskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

int Win32Forms::RunModal(TForm& form) {
    auto it = forms_.find(&form);
    if (it == forms_.end()) return kModalResultCancel;
    FormWindow* fw = it->second.get();
    HWND window = fw->window;

    // The other windows of the program take no input while the form is up.
    EnabledWindows collect{window, {}};
    EnumThreadWindows(GetCurrentThreadId(), &CollectEnabled, reinterpret_cast<LPARAM>(&collect));
    for (HWND w : collect.windows) EnableWindow(w, FALSE);

    fw->modal = true;
    fw->modalResult = kModalResultNone;
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::SetForegroundWindow(window);
    if (HWND first = GetNextDlgTabItem(window, nullptr, FALSE)) SetFocus(first);

    while (fw->modalResult == kModalResultNone) {
        if (!application_.HandleOne()) {
            fw->modalResult = kModalResultCancel;
            break;
        }
    }
    const int result = fw->modalResult;
    fw->modal = false;
    for (HWND w : collect.windows) {
        if (IsWindow(w)) EnableWindow(w, TRUE);
    }
    ::ShowWindow(window, SW_HIDE);
    return result;
}

bool Win32Forms::PreTranslate(MSG& message) {
    if (message.hwnd == nullptr) return false;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    for (auto& entry : forms_) {
        if (entry.second->window == root) return IsDialogMessageW(root, &message) != FALSE;
    }
    return false;
}

LRESULT CALLBACK Win32Forms::ApplicationProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    auto* self = reinterpret_cast<Win32Forms*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_CLOSE && self != nullptr && self->mainForm_ != nullptr) {
        // Closing the taskbar entry closes the main form.
        PostMessageW(ToHwnd(self->mainForm_->Handle()), WM_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK Win32Forms::FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* fw = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (fw == nullptr) return DefWindowProcW(window, message, wParam, lParam);

    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            if (lParam == 0 && (id == IDOK || id == IDCANCEL)) {
                // Enter and Esc, as the dialog navigation reports them.
                if (TButton* button = fw->FindButton(id == IDOK)) fw->Press(*button);
                return 0;
            }
            ControlWindow* cw = fw->ById(id);
            if (cw == nullptr) break;
            TControl* control = cw->control;
            switch (control->Kind()) {
                case ControlKind::Button:
                    if (code == BN_CLICKED) fw->Press(*static_cast<TButton*>(control));
                    return 0;
                case ControlKind::CheckBox:
                    if (code == BN_CLICKED) {
                        auto* box = static_cast<TCheckBox*>(control);
                        bool ticked = SendMessageW(cw->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
                        if (ticked != box->Checked()) box->ClickedByUser();
                    }
                    return 0;
                case ControlKind::Edit:
                    if (code == EN_CHANGE && !cw->updating) {
                        auto* edit = static_cast<TEdit*>(control);
                        const std::wstring typed = WindowText(cw->window);
                        std::string text;
                        const bool exact =
                            WideToCp932(typed.c_str(), static_cast<int>(typed.size()), text);
                        if (!exact) text = WideToCp932Lossy(typed);
                        if (!edit->TextChangedByUser(text, exact)) {
                            // Refused: the field shows what it holds again,
                            // with the caret at its end, and the user hears it.
                            cw->TextChanged(edit->Text());
                            const int end = GetWindowTextLengthW(cw->window);
                            SendMessageW(cw->window, EM_SETSEL, end, end);
                            MessageBeep(MB_OK);
                        }
                    }
                    return 0;
                case ControlKind::ComboBox: {
                    auto* combo = static_cast<TComboBox*>(control);
                    if (cw->updating) return 0;
                    if (code == CBN_SELCHANGE) {
                        combo->SelectedByUser(
                            static_cast<int>(SendMessageW(cw->window, CB_GETCURSEL, 0, 0)));
                    } else if (code == CBN_EDITCHANGE) {
                        combo->TypedByUser();
                    }
                    return 0;
                }
                default:
                    break;
            }
            break;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            ControlWindow* cw = fw->ById(static_cast<int>(header->idFrom));
            if (cw == nullptr || cw->control->Kind() != ControlKind::ListView) break;
            auto* list = static_cast<TListView*>(cw->control);
            if (header->code == LVN_ITEMCHANGED) {
                auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
                if ((change->uChanged & LVIF_STATE) != 0) {
                    bool was = (change->uOldState & LVIS_SELECTED) != 0;
                    bool is = (change->uNewState & LVIS_SELECTED) != 0;
                    if (is && !was) list->SelectedByUser(change->iItem);
                    if (!is && was && list->SelectedIndex() == change->iItem)
                        list->SelectedByUser(-1);
                }
            } else if (header->code == LVN_KEYDOWN) {
                auto* key = reinterpret_cast<NMLVKEYDOWN*>(lParam);
                unsigned shift = (GetKeyState(VK_SHIFT) < 0 ? 1u : 0u) |
                                 (GetKeyState(VK_MENU) < 0 ? 2u : 0u) |
                                 (GetKeyState(VK_CONTROL) < 0 ? 4u : 0u);
                list->KeyDownByUser(key->wVKey, shift);
            } else if (header->code == LVN_ENDLABELEDITW) {
                auto* edit = reinterpret_cast<NMLVDISPINFOW*>(lParam);
                if (edit->item.pszText == nullptr) return FALSE;
                list->CaptionEditedByUser(edit->item.iItem, WideToCp932Lossy(edit->item.pszText));
                return TRUE;
            }
            break;
        }
        case WM_CONTEXTMENU: {
            HWND target = reinterpret_cast<HWND>(wParam);
            for (auto& cw : fw->controls) {
                if (cw->window != target || cw->control->PopupMenu == nullptr) continue;
                POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                if (lParam == -1) {  // from the keyboard: at the control
                    RECT r;
                    GetWindowRect(target, &r);
                    at = {r.left + 8, r.top + 8};
                }
                PopupAt(*cw->control->PopupMenu, window, at);
                return 0;
            }
            break;
        }
        case WM_CLOSE:
            if (fw->modal) {
                fw->modalResult = kModalResultCancel;
            } else if (fw->owner->onClose) {
                fw->owner->onClose(*fw->form);
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace drovaly::win32
