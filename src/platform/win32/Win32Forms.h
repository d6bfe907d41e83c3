#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/Forms.h"
#include "platform/win32/Win32Application.h"
#include "platform/win32/WindowSubclasses.h"

namespace drovaly::win32 {

// The form framework on plain Win32: a window for each of the system's
// forms, made for the DPI with its fonts and a peer for each of its controls
// (see ControlPeers.h), and the routing of the form window's messages to the
// peers; the application window with the taskbar entry. The window
// subclasses and the modal loop have files of their own.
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

    // What a close of a form that is not shown modally does; by default the
    // application ends, as when the main form closes.
    std::function<void(TForm&)> onClose;

    void SetVisible(TForm& form, bool visible) override;
    void SetCaption(TForm& form, const std::string& caption) override;
    void Close(TForm& form) override;
    Hwnd32 ApplicationWindow() override;
    Subclass AddSubclass(Hwnd32 window, std::function<void(TMessage&)> callback) override;
    void RemoveSubclass(Hwnd32 window, Subclass subclass) override;
    std::intptr_t CallNextProcedure(Hwnd32 window, const TMessage& message) override;
    void ShowWindow(Hwnd32 window, int command) override;
    void SetForegroundWindow(Hwnd32 window) override;
    bool GetCursorPos(int& x, int& y) override;
    void Popup(TPopupMenu& menu, Hwnd32 owner, int x, int y) override;
    std::uint32_t TaskbarCreatedMessage() override;

    int RunModal(TForm& form) override;

    struct FormWindow;

private:
    static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    bool PreTranslate(MSG& message);
    // The font of a height of the 96-DPI layout, scaled to the DPI; made once.
    HFONT Font(const std::string& face, int layoutHeight, UINT dpi);

    Win32Application& application_;
    HWND applicationWindow_ = nullptr;
    HICON icon_ = nullptr;
    TForm* mainForm_ = nullptr;
    std::map<TForm*, std::unique_ptr<FormWindow>> forms_;
    std::map<std::pair<std::string, int>, HFONT> fonts_;
    WindowSubclasses subclasses_;
};

}  // namespace drovaly::win32
