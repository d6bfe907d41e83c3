/*
 * Add registers one shared Procedure per callback through SetWindowSubclass, with the heap Entry's
 * address as both subclass id and data, so several callbacks can sit on one window. Procedure
 * wraps each message in a TMessage, runs the callback and returns the Result it left; the callback
 * reaches the procedures behind it with CallNext. Remove and the destructor unregister and free
 * the entries.
 */
#include "platform/win32/WindowSubclasses.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace drovaly::win32 {

WindowSubclasses::~WindowSubclasses() {
    for (auto& entry : entries_) {
        // A window that is already destroyed lost its subclasses at WM_NCDESTROY.
        if (IsWindow(entry->window)) {
            RemoveWindowSubclass(entry->window, &Procedure,
                                 reinterpret_cast<UINT_PTR>(entry.get()));
        }
    }
}

WindowSubclasses::Subclass WindowSubclasses::Add(HWND window,
                                                 std::function<void(TMessage&)> callback) {
    auto entry = std::make_unique<Entry>(Entry{window, std::move(callback)});
    // The entry is the subclass's id and its data: one window may have more.
    const auto id = reinterpret_cast<UINT_PTR>(entry.get());
    if (!SetWindowSubclass(window, &Procedure, id, reinterpret_cast<DWORD_PTR>(entry.get()))) {
        // On failure the Entry is freed here, when entry goes out of scope.
        return 0;
    }
    entries_.push_back(std::move(entry));
    return static_cast<Subclass>(id);
}

void WindowSubclasses::Remove(HWND window, Subclass subclass) {
    RemoveWindowSubclass(window, &Procedure, static_cast<UINT_PTR>(subclass));
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const std::unique_ptr<Entry>& entry) {
                                      return reinterpret_cast<Subclass>(entry.get()) == subclass;
                                  }),
                   entries_.end());
}

LRESULT WindowSubclasses::CallNext(HWND window, const TMessage& message) {
    return DefSubclassProc(window, message.Msg, message.WParam, message.LParam);
}

LRESULT CALLBACK WindowSubclasses::Procedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam, UINT_PTR id, DWORD_PTR data) {
    auto* entry = reinterpret_cast<Entry*>(data);
    TMessage m;
    m.Msg = message;
    m.WParam = wParam;
    m.LParam = lParam;
    entry->callback(m);
    // A window that goes takes its subclass with it.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &Procedure, id);
    return m.Result;
}

}  // namespace drovaly::win32
