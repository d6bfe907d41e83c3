#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/Forms.h"

namespace drovaly::win32 {

// Window procedures made from callbacks, to be put in front of a window's own
// procedure and taken out again: a callable procedure for a bound function,
// as a form framework makes one for a method.
class WindowProcInstances {
public:
    using WindowProc = IFormWindows::WindowProc;
    WindowProc Make(std::function<void(TMessage&)> callback);
    void Free(WindowProc procedure);
    // Installs the procedure (an instance, or one of the system's that an
    // earlier call returned) as the window's; returns the one it replaced.
    WindowProc Set(HWND window, WindowProc procedure);
    static LRESULT Call(WindowProc procedure, HWND window, const TMessage& message);

private:
    struct Instance {
        std::function<void(TMessage&)> callback;
    };
    static LRESULT CALLBACK Thunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::vector<std::unique_ptr<Instance>> instances_;
};

}  // namespace drovaly::win32
