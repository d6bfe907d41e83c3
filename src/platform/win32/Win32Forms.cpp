/*
 * Makes and runs the Win32 windows of forms. One application window, with no area of its own,
 * carries the taskbar entry. Each form gets a window of a class registered under the form's
 * ClassName. A FormWindow is attached to that window through a window property, with a control
 * peer per control and ids counted from 100 in list order. FormProc finds the FormWindow through
 * the property and hands it commands, notifications, context menus, DPI changes and close.
 * PreTranslate passes messages of any form to dialog navigation. Fonts are cached by face and
 * scaled height and deleted only when the object goes.
 */
#include "platform/win32/Win32Forms.h"

#include <windowsx.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "platform/win32/ControlPeers.h"
#include "platform/win32/Dpi.h"
#include "platform/win32/Handles.h"
#include "platform/win32/ModalLoop.h"
#include "platform/win32/Text.h"

namespace drovaly::win32 {
namespace {

// Control ids start above IDOK and IDCANCEL, so those two never name a control. ById subtracts
// this value, so id 103 is the fourth peer.
constexpr int kFirstControlId = 100;
constexpr wchar_t kApplicationClass[] = L"TApplication";
// The object of a form's window, found through a window property.
constexpr wchar_t kFormProperty[] = L"Drovaly.Form";

}  // namespace

// One form's window and the peers of its controls, in the form's order.
struct Win32Forms::FormWindow {
    // Reached for fonts and for onClose.
    Win32Forms* owner = nullptr;
    TForm* form = nullptr;
    HWND window = nullptr;
    std::vector<std::unique_ptr<Win32ControlPeer>> peers;
    // The layout DPI until Create reads the monitor's DPI, then the DPI of each WM_DPICHANGED.
    UINT dpi = kLayoutDpi;
    bool modal = false;
    // Set by Press, OnClose and Close while modal; RunModal hands it to the modal loop.
    int modalResult = 0;

    Win32ControlPeer* ById(int id) {
        const int index = id - kFirstControlId;
        // Ids outside the peers give null: IDOK, which is 1, gives index -99.
        if (index < 0 || index >= static_cast<int>(peers.size())) return nullptr;
        return peers[static_cast<std::size_t>(index)].get();
    }
    // Linear search. It gives null for a control whose peer is not made yet.
    HWND WindowOf(const TControl* control) {
        for (auto& peer : peers) {
            if (&peer->Control() == control) return peer->Window();
        }
        return nullptr;
    }
    void Press(TButton& button) {
        // The result is taken only while modal and only when the button has one, before the click
        // handler runs.
        if (modal && button.ModalResult != 0) modalResult = button.ModalResult;
        button.Click();
    }
    // The first button in peer order that is marked Default, or Cancel when wantDefault is false;
    // null when none is.
    TButton* FindButton(bool wantDefault) {
        for (auto& peer : peers) {
            if (peer->Control().Kind() != ControlKind::Button) continue;
            auto& button = static_cast<TButton&>(peer->Control());
            if (wantDefault ? button.Default : button.Cancel) return &button;
        }
        return nullptr;
    }
    // The form window's messages, one handler each; true when handled.
    bool OnCommand(WPARAM wParam, LPARAM lParam);
    bool OnNotify(const NMHDR& header, LRESULT& result);
    bool OnContextMenu(WPARAM wParam, LPARAM lParam);
    void OnDpiChanged(WPARAM wParam, const RECT& suggested);
    void OnClose();

    // The dialog navigation walks siblings in Z-order: put them in tab order.
    void OrderForTab() {
        std::map<HWND, std::vector<Win32ControlPeer*>> siblings;
        // Peers are grouped by parent window, since Z-order is kept per parent.
        for (auto& peer : peers) siblings[GetParent(peer->Window())].push_back(peer.get());
        for (auto& entry : siblings) {
            auto& list = entry.second;
            std::stable_sort(
                list.begin(), list.end(), [](Win32ControlPeer* a, Win32ControlPeer* b) {
                    auto key = [](Win32ControlPeer* p) {
                        // A negative TabOrder sorts as 1000, after ordinary values. The stable
                        // sort keeps list order among equal keys, so orders 2, -1, 0 become 0, 2,
                        // -1.
                        return p->Control().TabOrder < 0 ? 1000 : p->Control().TabOrder;
                    };
                    return key(a) < key(b);
                });
            // The first peer goes to the top, and each later one directly below the one before,
            // which chains the group in sorted order.
            HWND after = HWND_TOP;
            for (Win32ControlPeer* peer : list) {
                SetWindowPos(peer->Window(), after, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                after = peer->Window();
            }
        }
    }
};

Win32Forms::Win32Forms(Win32Application& application, const std::string& applicationTitle,
                       HICON icon)
    : application_(application), icon_(icon) {
    // The list view and standard control classes must be registered before any peer makes such a
    // control.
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
    // Set after creation, so messages sent during CreateWindowExW reach ApplicationProc with no
    // object and go to DefWindowProcW.
    SetPropW(applicationWindow_, kFormProperty, this);

    // The default close action of the main form ends the application; a caller may replace it.
    onClose = [this](TForm&) { application_.Terminate(); };
    // The destructor clears this first.
    application_.preTranslate = [this](MSG& message) { return PreTranslate(message); };
}

Win32Forms::~Win32Forms() {
    // Cleared first, so the application no longer calls into forms that are being destroyed.
    application_.preTranslate = nullptr;
    while (!forms_.empty()) Destroy(*forms_.begin()->first);
    if (applicationWindow_ != nullptr) DestroyWindow(applicationWindow_);
    // Fonts go only after every window that used them is destroyed.
    for (auto& entry : fonts_) DeleteObject(entry.second);
}

HFONT Win32Forms::Font(const std::string& face, int layoutHeight, UINT dpi) {
    const int height = ScaleForDpi(layoutHeight, dpi);
    // The key holds the scaled height, so one face at two DPIs gives two fonts.
    auto key = std::make_pair(face, height);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    // A negative height asks for the character height rather than the cell height.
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
    // A class is registered once per ClassName, so later forms of that name reuse its procedure,
    // brush and icon.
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

    // The first form made becomes the main form. It is owned by the application window, and later
    // forms are owned by it.
    const bool isMain = mainForm_ == nullptr;
    if (isMain) mainForm_ = &form;
    DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (form.MinimizeBox) style |= WS_MINIMIZEBOX;
    if (form.MaximizeBox) style |= WS_MAXIMIZEBOX;
    // WS_EX_CONTROLPARENT lets dialog navigation step into child controls; only forms other than
    // the main one get a dialog frame.
    DWORD exStyle = WS_EX_CONTROLPARENT | (isMain ? 0 : WS_EX_DLGMODALFRAME);
    // Made at the 96-DPI size in the middle of the screen; then sized for
    // the DPI of the monitor it is on, before anything of it shows.
    RECT frame = FrameForClient(form.ClientWidth, form.ClientHeight, style, exStyle, kLayoutDpi);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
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
    // Stored even when creation failed, so Destroy can still remove the entry; the caller gets
    // null.
    forms_[&form] = std::move(made);
    if (window == nullptr) return nullptr;
    fw->dpi = DpiOfWindow(window);
    // At 96 DPI the first size is already right; otherwise the frame is sized again and centred
    // once more.
    if (fw->dpi != kLayoutDpi) {
        frame = FrameForClient(ScaleForDpi(form.ClientWidth, fw->dpi),
                               ScaleForDpi(form.ClientHeight, fw->dpi), style, exStyle, fw->dpi);
        width = frame.right - frame.left;
        height = frame.bottom - frame.top;
        SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Only the main form sets its own icons; other windows use their class icon.
    if (isMain) {
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    }
    SendMessageW(window, WM_SETFONT,
                 reinterpret_cast<WPARAM>(Font(form.FontName, form.FontHeight, fw->dpi)), 0);

    // The peers, parents before their children, as the form lists them.
    int id = kFirstControlId;
    for (TControl* control : form.Controls) {
        auto peer = MakeControlPeer(*control, [fw](TButton& button) { fw->Press(button); });
        // A parent must come earlier in form.Controls. A parent with no peer yet leaves the
        // control on the form window.
        HWND parent = control->Parent != nullptr ? fw->WindowOf(control->Parent) : nullptr;
        peer->Create(parent != nullptr ? parent : window, id++,
                     Font(form.FontName, control->FontHeight, fw->dpi), fw->dpi);
        fw->peers.push_back(std::move(peer));
    }
    // Done after all peers exist, since tab order ranks all the siblings together.
    fw->OrderForTab();
    form.AttachWindow(ToHwnd32(window));
    return window;
}

void Win32Forms::Destroy(TForm& form) {
    auto it = forms_.find(&form);
    if (it == forms_.end()) return;
    if (it->second->window != nullptr) {
        // The property goes first, so messages during destruction reach DefWindowProcW and not a
        // FormWindow about to be erased.
        RemovePropW(it->second->window, kFormProperty);
        DestroyWindow(it->second->window);
    }
    form.AttachWindow(0);
    // With no main form, the next form created becomes the main one.
    if (mainForm_ == &form) mainForm_ = nullptr;
    forms_.erase(it);
}

void Win32Forms::SetVisible(TForm& form, bool visible) {
    HWND window = ToHwnd(form.Handle());
    if (!visible) {
        ::ShowWindow(window, SW_HIDE);
        return;
    }
    // Showing the main form also shows the taskbar entry, without taking activation from the form.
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
    // A modal form only gets its result set; the modal loop ends it.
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

IFormWindows::Subclass Win32Forms::AddSubclass(Hwnd32 window,
                                               std::function<void(TMessage&)> callback) {
    return subclasses_.Add(ToHwnd(window), std::move(callback));
}

void Win32Forms::RemoveSubclass(Hwnd32 window, Subclass subclass) {
    subclasses_.Remove(ToHwnd(window), subclass);
}

std::intptr_t Win32Forms::CallNextProcedure(Hwnd32 window, const TMessage& message) {
    return WindowSubclasses::CallNext(ToHwnd(window), message);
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
    PopupMenuAt(menu, ToHwnd(owner), POINT{x, y});
}

std::uint32_t Win32Forms::TaskbarCreatedMessage() {
    // Registered once per process and then reused.
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

int Win32Forms::RunModal(TForm& form) {
    auto it = forms_.find(&form);
    // A form never created counts as cancelled.
    if (it == forms_.end()) return kModalResultCancel;
    FormWindow* fw = it->second.get();
    fw->modal = true;
    fw->modalResult = kModalResultNone;
    // The form is modal only for the length of the loop, which is how Close and OnClose choose the
    // cancel result.
    const int result = RunModalLoop(application_, fw->window, fw->modalResult);
    fw->modal = false;
    return result;
}

bool Win32Forms::PreTranslate(MSG& message) {
    if (message.hwnd == nullptr) return false;
    // Messages for child controls count through their top-level window.
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    for (auto& entry : forms_) {
        // True means dialog navigation took the message; for windows of no form nothing is taken.
        if (entry.second->window == root) return IsDialogMessageW(root, &message) != FALSE;
    }
    return false;
}

LRESULT CALLBACK Win32Forms::ApplicationProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    auto* self = static_cast<Win32Forms*>(GetPropW(window, kFormProperty));
    // With no main form the close goes to DefWindowProcW.
    if (message == WM_CLOSE && self != nullptr && self->mainForm_ != nullptr) {
        // Closing the taskbar entry closes the main form.
        PostMessageW(ToHwnd(self->mainForm_->Handle()), WM_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool Win32Forms::FormWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // lParam of zero means the command came from dialog navigation and not a control. It counts as
    // handled even when no button matches.
    if (lParam == 0 && (id == IDOK || id == IDCANCEL)) {
        // Enter and Esc, as the dialog navigation reports them.
        if (TButton* button = FindButton(id == IDOK)) Press(*button);
        return true;
    }
    Win32ControlPeer* peer = ById(id);
    // The high word is the control's notification code.
    return peer != nullptr && peer->Command(HIWORD(wParam));
}

bool Win32Forms::FormWindow::OnNotify(const NMHDR& header, LRESULT& result) {
    Win32ControlPeer* peer = ById(static_cast<int>(header.idFrom));
    if (peer == nullptr) return false;
    bool handled = false;
    result = peer->Notify(header, handled);
    return handled;
}

bool Win32Forms::FormWindow::OnContextMenu(WPARAM wParam, LPARAM lParam) {
    // wParam is the window clicked on; a window with no peer, or a control without a popup menu,
    // goes to DefWindowProcW.
    Win32ControlPeer* peer = Win32ControlPeer::Of(reinterpret_cast<HWND>(wParam));
    if (peer == nullptr || peer->Control().PopupMenu == nullptr) return false;
    POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // From the keyboard both coordinates are -1, so the menu opens 8 pixels inside the control's
    // top-left corner.
    if (lParam == -1) {  // from the keyboard: at the control
        RECT r;
        GetWindowRect(peer->Window(), &r);
        at = {r.left + 8, r.top + 8};
    }
    PopupMenuAt(*peer->Control().PopupMenu, window, at);
    return true;
}

void Win32Forms::FormWindow::OnDpiChanged(WPARAM wParam, const RECT& suggested) {
    // Moved to a monitor of another DPI, or its DPI changed: the suggested
    // rectangle as given, the controls and fonts scaled from the 96-DPI
    // layout anew.
    dpi = LOWORD(wParam);
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(window, WM_SETFONT,
                 reinterpret_cast<WPARAM>(owner->Font(form->FontName, form->FontHeight, dpi)),
                 TRUE);
    for (auto& peer : peers) {
        peer->Rescale(dpi, owner->Font(form->FontName, peer->Control().FontHeight, dpi));
    }
}

void Win32Forms::FormWindow::OnClose() {
    if (modal) {
        modalResult = kModalResultCancel;
    } else if (owner->onClose) {
        owner->onClose(*form);
    }
}

LRESULT CALLBACK Win32Forms::FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message that carries the creation parameters; a message before it
    // finds no property and goes to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetPropW(window, kFormProperty, create->lpCreateParams);
    }
    auto* fw = static_cast<FormWindow*>(GetPropW(window, kFormProperty));
    if (fw == nullptr) return DefWindowProcW(window, message, wParam, lParam);

    switch (message) {
        case WM_COMMAND:
            if (fw->OnCommand(wParam, lParam)) return 0;
            break;
        case WM_NOTIFY: {
            LRESULT result = 0;
            // A notification's own result is returned only when the peer handled it.
            if (fw->OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result)) return result;
            break;
        }
        case WM_CONTEXTMENU:
            if (fw->OnContextMenu(wParam, lParam)) return 0;
            break;
        case WM_DPICHANGED:
            fw->OnDpiChanged(wParam, *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_CLOSE:
            fw->OnClose();
            return 0;
        case WM_NCDESTROY:
            // WM_NCDESTROY is the window's last message, so the pointer is dropped before the
            // FormWindow can go.
            RemovePropW(window, kFormProperty);
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace drovaly::win32
