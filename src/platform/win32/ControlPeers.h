#pragma once
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/Controls.h"

namespace drovaly::win32 {

// The real standard control behind one control object. Each kind's peer
// creates its window, mirrors into it every change the code makes to the
// object, and tells the object of every change the user makes, through the
// object's *ByUser calls, which raise the object's events.
class Win32ControlPeer : public ControlPeer {
public:
    explicit Win32ControlPeer(TControl& control) : control_(control) {}
    ~Win32ControlPeer() override;
    Win32ControlPeer(const Win32ControlPeer&) = delete;
    Win32ControlPeer& operator=(const Win32ControlPeer&) = delete;

    // Creates the window as a child of parent, with the control id and the
    // font, at the control's place scaled to the DPI.
    HWND Create(HWND parent, int id, HFONT font, UINT dpi);
    // Moves and sizes the window for another DPI, with the font for it.
    void Rescale(UINT dpi, HFONT font);

    // A WM_COMMAND notification of the window; false when it is not one the
    // peer handles.
    virtual bool Command(int /*code*/) { return false; }
    // A WM_NOTIFY notification of the window; handled tells whether the
    // result is the answer.
    virtual LRESULT Notify(const NMHDR& /*header*/, bool& handled) {
        handled = false;
        return 0;
    }

    TControl& Control() const { return control_; }
    HWND Window() const { return window_; }

    // The peer of a window that Create made; null for any other window.
    static Win32ControlPeer* Of(HWND window);

protected:
    struct Shape {
        const wchar_t* className;
        DWORD style;
        DWORD exStyle;
        std::wstring text;
        int height;  // of the window made at 96 DPI: a combo box's list adds to it
    };
    virtual Shape Describe() const = 0;
    // Settings that need the window; runs once it exists.
    virtual void Created() {}
    // What depends on the window's size and font; runs after Created and
    // after each change of DPI.
    virtual void Fit(HFONT /*font*/) {}
    // A length of the 96-DPI layout at the window's DPI.
    int Scaled(int value) const;
    // Runs a change made by the code; the notifications it raises are not the
    // user's and are not passed to the object.
    void Quietly(const std::function<void()>& change);
    bool Updating() const { return updating_; }

    TControl& control_;
    HWND window_ = nullptr;
    UINT dpi_ = 96;

private:
    bool updating_ = false;
};

// The peer for the control's kind. pressed runs when a button is pressed
// (the form closes a modal form with the button's result).
std::unique_ptr<Win32ControlPeer> MakeControlPeer(TControl& control,
                                                  std::function<void(TButton&)> pressed);

// The popup menu's peer: opens the menu at a point of the screen, owned by
// the window, and runs the chosen item's OnClick before it returns.
void PopupMenuAt(TPopupMenu& menu, HWND owner, POINT at);

}  // namespace drovaly::win32
