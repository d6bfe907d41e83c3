#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "hiding/UPassword.h"
#include "platform/Forms.h"
#include "platform/win32/Win32Application.h"

namespace drovaly::win32 {

// The form framework on plain Win32: real windows and standard controls for
// the system's forms, mirrored into their control objects and raising the
// controls' events; the application window with the taskbar entry; modal
// showing.
// Opens the popup menu at a point of the screen and runs the chosen item.
void PopupAt(TPopupMenu& menu, HWND owner, POINT at);

class Win32Forms : public IFormWindows, public IModalRunner {
public:
    Win32Forms(Win32Application& application, const std::string& applicationTitle, HICON icon);
    ~Win32Forms() override;
    Win32Forms(const Win32Forms&) = delete;
    Win32Forms& operator=(const Win32Forms&) = delete;

    // Creates the form's window, hidden, with all its controls, and attaches
    // them to the form and its control objects. The first form created is
    // the main form, owned by the application window.
    HWND Create(TForm& form);
    void Destroy(TForm& form);

    HWND ApplicationWindow() const { return applicationWindow_; }
    HICON Icon() const { return icon_; }

    // What a close of a form that is not shown modally does; by default the
    // application ends, as when the main form closes.
    std::function<void(TForm&)> onClose;

    void SetVisible(TForm& form, bool visible) override;
    int RunModal(TForm& form) override;

    struct FormWindow;

private:
    static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    bool PreTranslate(MSG& message);
    HFONT Font(const std::string& face, int height);

    Win32Application& application_;
    HWND applicationWindow_ = nullptr;
    HICON icon_ = nullptr;
    TForm* mainForm_ = nullptr;
    std::map<TForm*, std::unique_ptr<FormWindow>> forms_;
    std::map<std::pair<std::string, int>, HFONT> fonts_;
};

}  // namespace drovaly::win32
