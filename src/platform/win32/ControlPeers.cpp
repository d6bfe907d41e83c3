/*
 * Makes and drives the native Win32 child windows behind the form framework's controls.
 * MakeControlPeer picks a peer class from the control's kind. Create asks that peer's Describe for
 * the window class, styles, text and height, creates the window scaled for the DPI, and stores the
 * peer in a window property so that Of can find it from the handle; it then runs Created and Fit
 * before attaching the window to the control. User actions come back through Command and Notify as
 * the objects' ByUser calls, and changes the program makes go out through Quietly so that their
 * echoed notifications are skipped. PopupMenuAt shows a menu and runs the chosen item.
 */
#include "platform/win32/ControlPeers.h"

#include <algorithm>
#include <vector>

#include "platform/win32/Dpi.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Text.h"

namespace drovaly::win32 {
namespace {

// Every window of the layer finds its object through one window property.
constexpr wchar_t kPeerProperty[] = L"Drovaly.Peer";

// Reads a window's whole text. The buffer holds the length plus the terminating zero and is then
// cut to the count actually copied, so a failed read (0 or less) gives an empty string rather than
// a run of zeros.
std::wstring WindowText(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

// A peer of one kind of control, which it holds as its own type.
template <typename Object>
class PeerOf : public Win32ControlPeer {
public:
    // The same object is kept under its own type, so each peer reads its kind's members without a
    // cast; the base keeps it as the general control.
    explicit PeerOf(Object& object) : Win32ControlPeer(object), object_(object) {}

protected:
    Object& object_;
};

class GroupBoxPeer : public PeerOf<TGroupBox> {
public:
    using PeerOf::PeerOf;
    // The subclass is taken off here only while the window still exists; a destroyed window has
    // already dropped it at WM_NCDESTROY.
    ~GroupBoxPeer() override {
        if (window_ != nullptr && IsWindow(window_)) RemoveWindowSubclass(window_, &Procedure, 0);
    }

protected:
    Shape Describe() const override {
        return {L"BUTTON", BS_GROUPBOX, WS_EX_CONTROLPARENT, Cp932ToWide(object_.Caption),
                object_.Place.height};
    }
    // Hooking the box's procedure after creation lets it pass its children's notifications on and
    // paint its own background.
    void Created() override { SetWindowSubclass(window_, &Procedure, 0, 0); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR /*id*/, DWORD_PTR /*data*/) {
        switch (message) {
            case WM_COMMAND:
            case WM_NOTIFY:
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORLISTBOX:
                // The controls in a group box report to their form, as the
                // form's own controls do.
                return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
            case WM_ERASEBKGND: {
                // As the parent of its controls the box must paint its inside.
                RECT area;
                GetClientRect(window, &area);
                FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
                return 1;
            }
            // WM_NCDESTROY is the last message the window gets, so the hook is removed here;
            // DefSubclassProc below still passes the message on.
            case WM_NCDESTROY:
                RemoveWindowSubclass(window, &Procedure, 0);
                break;
            default:
                break;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }
};

class LabelPeer : public PeerOf<TLabel> {
public:
    using PeerOf::PeerOf;

protected:
    Shape Describe() const override {
        return {L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, Cp932ToWide(object_.Caption),
                control_.Place.height};
    }
    void Fit(HFONT font) override {
        // A label sizes itself to its text, as the form framework's labels
        // do: a font that sets the text wider than the layout's must not cut
        // it off.
        const std::wstring text = WindowText(window_);
        SIZE extent{};
        {
            // The text is measured in the font the label will use, selected into the window's DC
            // and then put back; the braces end the DC's scope before the window is resized.
            WindowDC dc(window_);
            HGDIOBJ old = SelectObject(dc.Get(), font);
            GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
            SelectObject(dc.Get(), old);
        }
        const int width = Scaled(control_.Place.width);
        const int height = Scaled(control_.Place.height);
        // Each side only grows, to the larger of text and place. With text measuring 70×15 and a
        // scaled place of 60×18, the label becomes 70×18; text that fits leaves the window as
        // created.
        if (extent.cx > width || extent.cy > height) {
            SetWindowPos(window_, nullptr, 0, 0, std::max<int>(extent.cx, width),
                         std::max<int>(extent.cy, height),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
};

class ButtonPeer : public PeerOf<TButton> {
public:
    ButtonPeer(TButton& button, std::function<void(TButton&)> pressed)
        : PeerOf(button), pressed_(std::move(pressed)) {}
    // Only a click is handled; any other notification code returns false, meaning not handled.
    bool Command(int code) override {
        if (code != BN_CLICKED) return false;
        pressed_(object_);
        return true;
    }

protected:
    Shape Describe() const override {
        auto& button = object_;
        return {L"BUTTON", static_cast<DWORD>(button.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0,
                Cp932ToWide(button.Caption), control_.Place.height};
    }

private:
    std::function<void(TButton&)> pressed_;
};

class CheckBoxPeer : public PeerOf<TCheckBox> {
public:
    using PeerOf::PeerOf;
    void CheckedChanged(bool checked) override {
        SendMessageW(window_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    bool Command(int code) override {
        if (code != BN_CLICKED) return false;
        auto& box = object_;
        // BS_AUTOCHECKBOX flips its own tick before BN_CLICKED arrives, so the window's state is
        // compared with the object's, and ClickedByUser runs only when they differ.
        const bool ticked = SendMessageW(window_, BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (ticked != box.Checked()) box.ClickedByUser();
        return true;
    }

protected:
    Shape Describe() const override {
        return {L"BUTTON", BS_AUTOCHECKBOX, 0, Cp932ToWide(object_.Caption), control_.Place.height};
    }
    void Created() override {
        // The window starts unticked, so only a box created checked needs its tick set here.
        if (object_.Checked()) CheckedChanged(true);
    }
};

class EditPeer : public PeerOf<TEdit> {
public:
    using PeerOf::PeerOf;
    void TextChanged(const std::string& text) override {
        // Quietly, so the EN_CHANGE that SetWindowTextW raises is skipped by Command instead of
        // being reported as typing.
        Quietly([&] { SetWindowTextW(window_, Cp932ToWide(text).c_str()); });
    }
    bool Command(int code) override {
        if (code != EN_CHANGE) return false;
        if (Updating()) return true;
        auto& edit = object_;
        const std::wstring typed = WindowText(window_);
        std::string text;
        const bool exact = WideToCp932(typed.c_str(), static_cast<int>(typed.size()), text);
        // Text that code page 932 cannot hold exactly is converted lossily, and exact is passed as
        // false with it.
        if (!exact) text = WideToCp932Lossy(typed);
        if (!edit.TextChangedByUser(text, exact)) {
            // Refused: the field shows what it holds again, with the caret at
            // its end, and the user hears it.
            TextChanged(edit.Text());
            const int end = GetWindowTextLengthW(window_);
            SendMessageW(window_, EM_SETSEL, end, end);
            MessageBeep(MB_OK);
        }
        return true;
    }

protected:
    Shape Describe() const override {
        auto& edit = object_;
        return {L"EDIT",
                static_cast<DWORD>(ES_AUTOHSCROLL | (edit.ReadOnly ? ES_READONLY : 0) |
                                   (edit.PasswordChar != 0 ? ES_PASSWORD : 0)),
                WS_EX_CLIENTEDGE, Cp932ToWide(edit.Text()), control_.Place.height};
    }
    void Created() override {
        auto& edit = object_;
        if (edit.PasswordChar != 0) {
            // The cast through unsigned char keeps a byte above 127 from sign-extending into a
            // huge WPARAM.
            SendMessageW(window_, EM_SETPASSWORDCHAR,
                         static_cast<WPARAM>(static_cast<unsigned char>(edit.PasswordChar)), 0);
        }
    }
};

class ComboBoxPeer : public PeerOf<TComboBox> {
public:
    using PeerOf::PeerOf;
    void ItemIndexChanged(int index) override {
        // Quiet, so the notification the change raises is not reported as the user's choice.
        Quietly([&] { SendMessageW(window_, CB_SETCURSEL, static_cast<WPARAM>(index), 0); });
    }
    bool Command(int code) override {
        if (code != CBN_SELCHANGE && code != CBN_EDITCHANGE) return false;
        if (Updating()) return true;
        auto& combo = object_;
        if (code == CBN_SELCHANGE) {
            // CB_GETCURSEL gives -1 when nothing is selected, which is passed on as it is.
            combo.SelectedByUser(static_cast<int>(SendMessageW(window_, CB_GETCURSEL, 0, 0)));
        } else {
            combo.TypedByUser();
        }
        return true;
    }

protected:
    Shape Describe() const override {
        auto& combo = object_;
        return {
            L"COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 0, std::wstring(),
            control_.Place.height + static_cast<int>(combo.Items.size()) * combo.ItemHeight + 4};
    }
    void Created() override {
        auto& combo = object_;
        for (const std::string& item : combo.Items) {
            SendMessageW(window_, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(Cp932ToWide(item).c_str()));
        }
        if (combo.ItemIndex() >= 0) {
            ItemIndexChanged(combo.ItemIndex());
        } else {
            // With no selected item, the edit field shows InitialText, set quietly so it is not
            // reported as typing.
            Quietly([&] { SetWindowTextW(window_, Cp932ToWide(combo.InitialText).c_str()); });
        }
    }
    void Fit(HFONT) override {
        auto& combo = object_;
        if (combo.ItemHeight > 0)
            SendMessageW(window_, CB_SETITEMHEIGHT, 0, Scaled(combo.ItemHeight));
        // The selection field is sized so that the closed box is as high as
        // its place.
        const int placeHeight = Scaled(control_.Place.height);
        // The closed box's height follows its selection field. Each attempt lowers the field by
        // the excess: a box 26 high for a scaled place of 24, with a field of 20, gets a field of
        // 18. The loop stops when the heights match, or after three attempts.
        for (int attempt = 0; attempt < 3; ++attempt) {
            RECT r;
            GetWindowRect(window_, &r);
            const int off = (r.bottom - r.top) - placeHeight;
            if (off == 0) break;
            const LRESULT field =
                SendMessageW(window_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
            SendMessageW(window_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field - off);
        }
    }
};

class ListViewPeer : public PeerOf<TListView> {
public:
    using PeerOf::PeerOf;
    void RowAdded(const std::string& caption, const std::string& subItem) override {
        // Non-const copies, because LVITEMW's pszText is a non-const pointer.
        std::wstring first = Cp932ToWide(caption);
        std::wstring second = Cp932ToWide(subItem);
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        // Rows are appended after the last one; the second column is then set on the index the
        // insert returned.
        item.iItem = static_cast<int>(SendMessageW(window_, LVM_GETITEMCOUNT, 0, 0));
        item.pszText = first.data();
        const int index = static_cast<int>(
            SendMessageW(window_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        LVITEMW sub = {};
        sub.iSubItem = 1;
        sub.pszText = second.data();
        SendMessageW(window_, LVM_SETITEMTEXTW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&sub));
    }
    void RowDeleted(int index) override {
        SendMessageW(window_, LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
    }
    LRESULT Notify(const NMHDR& header, bool& handled) override {
        auto& list = object_;
        handled = true;
        switch (header.code) {
            case LVN_ITEMCHANGED: {
                const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
                // Each item's change comes as its own notification. A newly selected item reports
                // its index; an item that loses the selection reports -1 only if it is still the
                // object's selection. So whichever order the two notifications arrive in, moving
                // the selection never ends with -1.
                if ((change.uChanged & LVIF_STATE) != 0) {
                    const bool was = (change.uOldState & LVIS_SELECTED) != 0;
                    const bool is = (change.uNewState & LVIS_SELECTED) != 0;
                    if (is && !was) list.SelectedByUser(change.iItem);
                    if (!is && was && list.SelectedIndex() == change.iItem) list.SelectedByUser(-1);
                }
                return 0;
            }
            case LVN_KEYDOWN: {
                const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
                // Modifier bits: 1 Shift, 2 Alt, 4 Ctrl; GetKeyState is negative while a key is
                // down, so Ctrl+Shift gives 5.
                const unsigned shift = (GetKeyState(VK_SHIFT) < 0 ? 1u : 0u) |
                                       (GetKeyState(VK_MENU) < 0 ? 2u : 0u) |
                                       (GetKeyState(VK_CONTROL) < 0 ? 4u : 0u);
                list.KeyDownByUser(key.wVKey, shift);
                return 0;
            }
            case LVN_ENDLABELEDITW: {
                const auto& edit = reinterpret_cast<const NMLVDISPINFOW&>(header);
                // A null text means the user cancelled the edit, and FALSE keeps the old caption;
                // TRUE accepts the new one.
                if (edit.item.pszText == nullptr) return FALSE;
                list.CaptionEditedByUser(edit.item.iItem, WideToCp932Lossy(edit.item.pszText));
                return TRUE;
            }
            default:
                handled = false;
                return 0;
        }
    }

protected:
    Shape Describe() const override {
        return {WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_EDITLABELS,
                WS_EX_CLIENTEDGE, std::wstring(), control_.Place.height};
    }
    void Created() override {
        auto& list = object_;
        SendMessageW(window_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT,
                     LVS_EX_FULLROWSELECT);
        int column = 0;
        for (const ListColumn& c : list.Columns) {
            std::wstring caption = Cp932ToWide(c.caption);
            LVCOLUMNW lvc = {};
            lvc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            lvc.cx = c.width;
            lvc.pszText = caption.data();
            // Column n shows subitem n; widths go in unscaled here because Fit sets the scaled
            // widths right after Created.
            lvc.iSubItem = column;
            SendMessageW(window_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column++),
                         reinterpret_cast<LPARAM>(&lvc));
        }
        // Rows the object already holds are put into the new window.
        for (const auto& row : list.Rows()) RowAdded(row.caption, row.subItem);
    }
    void Fit(HFONT) override {
        auto& list = object_;
        int column = 0;
        for (const ListColumn& c : list.Columns) {
            SendMessageW(window_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column++),
                         Scaled(c.width));
        }
    }
};

}  // namespace

Win32ControlPeer::~Win32ControlPeer() {
    // The control is detached first so it no longer refers to this peer; the property is removed
    // only from a window that still exists.
    control_.Attach(0, nullptr);
    if (window_ != nullptr && IsWindow(window_)) RemovePropW(window_, kPeerProperty);
}

HWND Win32ControlPeer::Create(HWND parent, int id, HFONT font, UINT dpi) {
    // dpi_ is set first because Scaled uses it for every coordinate below.
    dpi_ = dpi;
    const Shape shape = Describe();
    DWORD style = WS_CHILD | shape.style | (control_.Visible ? WS_VISIBLE : 0);
    // Every control with a non-negative TabOrder is a tab stop, except group boxes, which contain
    // controls rather than taking focus.
    if (control_.TabOrder >= 0 && control_.Kind() != ControlKind::GroupBox) style |= WS_TABSTOP;
    window_ = CreateWindowExW(
        shape.exStyle, shape.className, shape.text.c_str(), style, Scaled(control_.Place.left),
        Scaled(control_.Place.top), Scaled(control_.Place.width), Scaled(shape.height), parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    // On failure there is no property and no attach, so the control stays without a window.
    if (window_ == nullptr) return nullptr;
    SetPropW(window_, kPeerProperty, this);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    Created();
    // Font and property are in place before Created and Fit, since Fit measures with the font.
    // Attach comes last, so the control only ever gets a fully set-up window.
    Fit(font);
    // The handle is narrowed to the 32-bit Hwnd32 the platform types use.
    control_.Attach(static_cast<Hwnd32>(reinterpret_cast<std::uintptr_t>(window_)), this);
    return window_;
}

void Win32ControlPeer::Rescale(UINT dpi, HFONT font) {
    dpi_ = dpi;
    // Place and height are recomputed for the new DPI. WM_SETFONT with TRUE redraws, and Fit runs
    // again because the font's size changed.
    SetWindowPos(window_, nullptr, Scaled(control_.Place.left), Scaled(control_.Place.top),
                 Scaled(control_.Place.width), Scaled(Describe().height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    Fit(font);
}

int Win32ControlPeer::Scaled(int value) const { return ScaleForDpi(value, dpi_); }

Win32ControlPeer* Win32ControlPeer::Of(HWND window) {
    // Null for a window that carries no peer property, that is, one this layer did not create.
    return static_cast<Win32ControlPeer*>(GetPropW(window, kPeerProperty));
}

void Win32ControlPeer::Quietly(const std::function<void()>& change) {
    // Command handlers skip their user callbacks while Updating(), so notifications raised by
    // change are not taken as the user's.
    updating_ = true;
    change();
    updating_ = false;
}

// pressed is used only by buttons; a kind not listed gives null.
std::unique_ptr<Win32ControlPeer> MakeControlPeer(TControl& control,
                                                  std::function<void(TButton&)> pressed) {
    switch (control.Kind()) {
        // The kind tells the object's type: the one place it is cast.
        case ControlKind::GroupBox:
            return std::make_unique<GroupBoxPeer>(static_cast<TGroupBox&>(control));
        case ControlKind::Label:
            return std::make_unique<LabelPeer>(static_cast<TLabel&>(control));
        case ControlKind::Button:
            return std::make_unique<ButtonPeer>(static_cast<TButton&>(control), std::move(pressed));
        case ControlKind::CheckBox:
            return std::make_unique<CheckBoxPeer>(static_cast<TCheckBox&>(control));
        case ControlKind::Edit:
            return std::make_unique<EditPeer>(static_cast<TEdit&>(control));
        case ControlKind::ComboBox:
            return std::make_unique<ComboBoxPeer>(static_cast<TComboBox&>(control));
        case ControlKind::ListView:
            return std::make_unique<ListViewPeer>(static_cast<TListView&>(control));
    }
    return nullptr;
}

void PopupMenuAt(TPopupMenu& menu, HWND owner, POINT at) {
    HMENU popup = CreatePopupMenu();
    // Ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when nothing is chosen;
    // id - 1 indexes items.
    UINT id = 1;
    for (const TMenuItem& item : menu.items) {
        AppendMenuW(popup, MF_STRING, id++, Cp932ToWide(item.caption).c_str());
    }
    // The menu closes when the user clicks elsewhere only while its owner is
    // the foreground window.
    SetForegroundWindow(owner);
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, at.x, at.y, 0, owner, nullptr));
    // Posting an empty message to the owner after the menu closes lets it close normally the next
    // time it is opened.
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(popup);
    // OnClick runs after the menu is destroyed, so a handler that opens a dialog or another menu
    // does not meet this one.
    if (chosen >= 1 && chosen <= menu.items.size()) {
        const TMenuItem& item = menu.items[chosen - 1];
        if (item.OnClick) item.OnClick();
    }
}

}  // namespace drovaly::win32
