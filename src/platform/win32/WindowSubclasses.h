#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/Forms.h"

namespace drovaly::win32 {

// Callbacks put in front of a window's procedure through the system's window
// subclassing (SetWindowSubclass), the mechanism the control peers use too:
// the callback gets each message, and passes one on with CallNext from
// within, to the procedures behind it.
class WindowSubclasses {
public:
    using Subclass = IFormWindows::Subclass;
    ~WindowSubclasses();
    // 0 when the window could not be subclassed.
    Subclass Add(HWND window, std::function<void(TMessage&)> callback);
    void Remove(HWND window, Subclass subclass);
    static LRESULT CallNext(HWND window, const TMessage& message);

private:
    struct Entry {
        HWND window;
        std::function<void(TMessage&)> callback;
    };
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR data);

    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace drovaly::win32
