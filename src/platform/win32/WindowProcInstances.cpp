/*
 * Make wraps a callback in a heap Instance and hands out its address as a WindowProc. Set installs
 * the shared Thunk on a window and records that Instance in a window property, and Thunk finds the
 * callback through it for each message. Given any other value, Set installs that procedure
 * directly and drops the property.
 */
#include "platform/win32/WindowProcInstances.h"

#include <algorithm>
#include <utility>

namespace drovaly::win32 {
namespace {

// The instance of a window whose procedure is the thunk, found through a
// window property.
constexpr wchar_t kInstanceProperty[] = L"Drovaly.Procedure";

}  // namespace

WindowProcInstances::WindowProc WindowProcInstances::Make(std::function<void(TMessage&)> callback) {
    // The unique_ptr keeps each Instance at one address while the vector grows, so the handed-out
    // value stays valid until Free.
    instances_.push_back(std::make_unique<Instance>(Instance{std::move(callback)}));
    return reinterpret_cast<WindowProc>(instances_.back().get());
}

// A value that matches no instance leaves the list unchanged.
void WindowProcInstances::Free(WindowProc procedure) {
    instances_.erase(std::remove_if(instances_.begin(), instances_.end(),
                                    [&](const std::unique_ptr<Instance>& instance) {
                                        return reinterpret_cast<WindowProc>(instance.get()) ==
                                               procedure;
                                    }),
                     instances_.end());
}

WindowProcInstances::WindowProc WindowProcInstances::Set(HWND window, WindowProc procedure) {
    for (auto& instance : instances_) {
        if (reinterpret_cast<WindowProc>(instance.get()) != procedure) continue;
        // The property is set before the procedure is swapped, so the first message through Thunk
        // already finds its instance.
        SetPropW(window, kInstanceProperty, instance.get());
        return static_cast<WindowProc>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Thunk)));
    }
    // A procedure of the system's: the instance is taken out.
    const WindowProc old = static_cast<WindowProc>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, static_cast<LONG_PTR>(procedure)));
    RemovePropW(window, kInstanceProperty);
    return old;
}

LRESULT WindowProcInstances::Call(WindowProc procedure, HWND window, const TMessage& message) {
    return CallWindowProcW(reinterpret_cast<WNDPROC>(procedure), window, message.Msg,
                           message.WParam, message.LParam);
}

LRESULT CALLBACK WindowProcInstances::Thunk(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    auto* instance = static_cast<Instance*>(GetPropW(window, kInstanceProperty));
    // A window without the property still gets default handling.
    if (instance == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    TMessage m;
    m.Msg = message;
    m.WParam = wParam;
    m.LParam = lParam;
    instance->callback(m);
    return m.Result;
}

}  // namespace drovaly::win32
