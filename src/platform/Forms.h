#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Types.h"

namespace drovaly {

// A form's frame and its controls, as the window layer builds them.
class TForm {
public:
    virtual ~TForm() = default;
    std::string Name;
    std::string ClassName;  // the window class, as the form framework names it
    std::string Caption;    // code page 932
    int ClientWidth = 0;
    int ClientHeight = 0;
    std::string FontName;  // code page 932
    int FontHeight = 12;
    bool MinimizeBox = true;
    bool MaximizeBox = false;

    // Every control, parents before their children; the window layer creates
    // them in this order.
    std::vector<TControl*> Controls;

    Hwnd32 Handle() const { return handle_; }
    void AttachWindow(Hwnd32 handle) { handle_ = handle; }

private:
    Hwnd32 handle_ = 0;
};

// What a modal form closes with.
enum : int { kModalResultNone = 0, kModalResultOk = 1, kModalResultCancel = 2 };

// Runs a form modally: shows it, handles messages (through the application's
// hooks) until the form has a modal result, hides it and returns the result.
class IModalRunner {
public:
    virtual ~IModalRunner() = default;
    virtual int RunModal(TForm& form) = 0;
};

// One message as a window procedure gets it, with the result it returns.
struct TMessage {
    std::uint32_t Msg = 0;
    std::uintptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

// The window layer's operations on whole forms.
class IFormWindows {
public:
    virtual ~IFormWindows() = default;
    // The form framework's visible state of the form: showing the main form
    // also shows the application window with its taskbar entry.
    virtual void SetVisible(TForm& form, bool visible) = 0;
    virtual void SetCaption(TForm& form, const std::string& caption) = 0;
    // The form framework's close: closing the main form ends the application.
    virtual void Close(TForm& form) = 0;
    // The application's own window, which carries the taskbar entry.
    virtual Hwnd32 ApplicationWindow() = 0;

    // A callback put in front of a window's procedure by Windows' window
    // subclassing, as the layer's own controls are: it gets every message of
    // the window, and passes one on with CallNextProcedure. Subclasses are
    // opaque values of the layer; 0 when the window could not be subclassed.
    using Subclass = std::uintptr_t;
    virtual Subclass AddSubclass(Hwnd32 window, std::function<void(TMessage&)> callback) = 0;
    virtual void RemoveSubclass(Hwnd32 window, Subclass subclass) = 0;
    // From within the callback: the message as the procedures behind it
    // handle it, and their result.
    virtual std::intptr_t CallNextProcedure(Hwnd32 window, const TMessage& message) = 0;

    virtual void ShowWindow(Hwnd32 window, int command) = 0;
    virtual void SetForegroundWindow(Hwnd32 window) = 0;
    virtual bool GetCursorPos(int& x, int& y) = 0;
    // Opens the popup menu at a point of the screen; the chosen item's
    // OnClick runs before it returns.
    virtual void Popup(TPopupMenu& menu, Hwnd32 owner, int x, int y) = 0;
    // The message the shell broadcasts when the taskbar has been made anew.
    virtual std::uint32_t TaskbarCreatedMessage() = 0;
};

}  // namespace drovaly
