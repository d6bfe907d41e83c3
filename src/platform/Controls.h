#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Types.h"

namespace drovaly {

// The controls of Drovaly's forms. Each keeps its state (text, tick, item
// index, rows) in memory, where the handlers read and write it. A real window
// behind a control is reached through its peer: the control tells the peer of
// every change made by code, and the window layer tells the control of every
// change made by the user, through the *ByUser calls, which raise the same
// events a user's action raises.

enum class ControlKind { GroupBox, Label, Edit, Button, CheckBox, ComboBox, ListView };

struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// What a real window does when the code changes a control.
class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void TextChanged(const std::string& /*text*/) {}
    virtual void CheckedChanged(bool /*checked*/) {}
    virtual void ItemIndexChanged(int /*index*/) {}
    virtual void RowAdded(const std::string& /*caption*/, const std::string& /*subItem*/) {}
    virtual void RowDeleted(int /*index*/) {}
};

struct TMenuItem {
    std::string name;
    std::string caption;
    std::function<void()> OnClick;
};

struct TPopupMenu {
    std::string name;
    std::vector<TMenuItem> items;
};

class TControl {
public:
    TControl(ControlKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    ControlKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }

    // Layout, in pixels at 96 DPI, relative to the parent's client area.
    TControl* Parent = nullptr;  // a group box, or none for the form itself
    Bounds Place;
    int TabOrder = -1;  // -1: the control takes no focus by Tab
    bool Visible = true;
    int FontHeight = 12;              // characters of this many pixels
    TPopupMenu* PopupMenu = nullptr;  // opened by a right click on the control

    // The control's window, 0 while it has none.
    Hwnd32 Handle() const { return handle_; }
    void Attach(Hwnd32 handle, ControlPeer* peer) {
        handle_ = handle;
        peer_ = peer;
    }

protected:
    ControlPeer* peer_ = nullptr;

private:
    ControlKind kind_;
    std::string name_;
    Hwnd32 handle_ = 0;
};

// Group boxes, labels and buttons: a fixed caption.
class TCaptioned : public TControl {
public:
    using TControl::TControl;
    std::string Caption;  // code page 932
};

class TGroupBox : public TCaptioned {
public:
    explicit TGroupBox(std::string name) : TCaptioned(ControlKind::GroupBox, std::move(name)) {}
};

class TLabel : public TCaptioned {
public:
    explicit TLabel(std::string name) : TCaptioned(ControlKind::Label, std::move(name)) {}
};

class TButton : public TCaptioned {
public:
    explicit TButton(std::string name) : TCaptioned(ControlKind::Button, std::move(name)) {}
    bool Default = false;  // Enter presses it
    bool Cancel = false;   // Esc presses it
    int ModalResult = 0;   // closes a modal form with this result when pressed
    std::function<void()> OnClick;
    void Click() {
        if (OnClick) OnClick();
    }
};

class TEdit : public TControl {
public:
    explicit TEdit(std::string name = "Edit") : TControl(ControlKind::Edit, std::move(name)) {}
    bool ReadOnly = false;
    char PasswordChar = 0;
    // When not 0, the field takes only text it can keep whole: at most this
    // many bytes of code page 932, and no character code page 932 cannot hold.
    int MaxBytes = 0;

    const std::string& Text() const { return text_; }
    void SetText(std::string text) {
        text_ = std::move(text);
        if (peer_ != nullptr) peer_->TextChanged(text_);
    }
    // exact is false when the typed text had characters that code page 932
    // cannot hold, put in text as its default character. False when the field
    // refuses the change and keeps its text; the window shows Text() again.
    bool TextChangedByUser(std::string text, bool exact = true) {
        if (MaxBytes > 0 && (!exact || static_cast<int>(text.size()) > MaxBytes)) return false;
        text_ = std::move(text);
        return true;
    }

private:
    std::string text_;
};

class TCheckBox : public TCaptioned {
public:
    explicit TCheckBox(std::string name) : TCaptioned(ControlKind::CheckBox, std::move(name)) {}
    std::function<void()> OnClick;

    bool Checked() const { return checked_; }
    // A change made by the code raises the click event as a user's click does.
    void SetChecked(bool checked) {
        if (checked == checked_) return;
        checked_ = checked;
        if (peer_ != nullptr) peer_->CheckedChanged(checked_);
        if (OnClick) OnClick();
    }
    void ClickedByUser() {
        checked_ = !checked_;
        if (OnClick) OnClick();
    }

private:
    bool checked_ = false;
};

class TComboBox : public TControl {
public:
    explicit TComboBox(std::string name) : TControl(ControlKind::ComboBox, std::move(name)) {}
    std::vector<std::string> Items;
    std::string InitialText;  // shown while no item is selected
    int ItemHeight = 0;
    std::function<void()> OnChange;

    int ItemIndex() const { return itemIndex_; }
    // Setting the index from the code raises no change event.
    void SetItemIndex(int index) {
        if (index < -1 || index >= static_cast<int>(Items.size())) index = -1;
        itemIndex_ = index;
        if (peer_ != nullptr) peer_->ItemIndexChanged(itemIndex_);
    }
    void SelectedByUser(int index) {
        itemIndex_ = index;
        if (OnChange) OnChange();
    }
    // Text typed into the edit field: no item is selected any more.
    void TypedByUser() {
        itemIndex_ = -1;
        if (OnChange) OnChange();
    }

private:
    int itemIndex_ = -1;
};

struct ListColumn {
    std::string caption;
    int width;
};

class TListView : public TControl {
public:
    explicit TListView(std::string name) : TControl(ControlKind::ListView, std::move(name)) {}
    std::vector<ListColumn> Columns;
    std::function<void(int key, unsigned shift)> OnKeyDown;

    struct Row {
        std::string caption;
        std::string subItem;
    };
    const std::vector<Row>& Rows() const { return rows_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    int SelectedIndex() const { return selected_; }

    void AddRow(std::string caption, std::string subItem) {
        rows_.push_back(Row{std::move(caption), std::move(subItem)});
        if (peer_ != nullptr) peer_->RowAdded(rows_.back().caption, rows_.back().subItem);
    }
    void DeleteRow(int index) {
        if (index < 0 || index >= RowCount()) return;
        rows_.erase(rows_.begin() + index);
        if (selected_ == index) {
            selected_ = -1;
        } else if (selected_ > index) {
            --selected_;
        }
        if (peer_ != nullptr) peer_->RowDeleted(index);
    }
    void SelectedByUser(int index) { selected_ = index < RowCount() ? index : -1; }
    void CaptionEditedByUser(int index, std::string caption) {
        if (index >= 0 && index < RowCount()) rows_[index].caption = std::move(caption);
    }
    void KeyDownByUser(int key, unsigned shift) {
        if (OnKeyDown) OnKeyDown(key, shift);
    }

private:
    std::vector<Row> rows_;
    int selected_ = -1;
};

}  // namespace drovaly
