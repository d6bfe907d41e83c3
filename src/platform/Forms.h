#pragma once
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
    std::string Caption;  // code page 932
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

}  // namespace drovaly

namespace drovaly {

// The window layer's operations on whole forms.
class IFormWindows {
public:
    virtual ~IFormWindows() = default;
    // The form framework's visible state of the form: showing the main form
    // also shows the application window with its taskbar entry.
    virtual void SetVisible(TForm& form, bool visible) = 0;
};

}  // namespace drovaly

namespace drovaly {

// The open-file dialog of the excluded-program list.
class IOpenFileDialog {
public:
    virtual ~IOpenFileDialog() = default;
    enum class Result { Chosen, Cancelled, NotStorable };
    // Runs the dialog with the filter ("description|pattern"). Chosen: path
    // holds the full path as code page 932, at most 259 bytes. NotStorable:
    // the chosen path has characters code page 932 cannot hold, or is longer.
    virtual Result Execute(const std::string& filter, std::string& path) = 0;
};

}  // namespace drovaly
