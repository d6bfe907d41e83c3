#include "hiding/WindowSelection.h"

#include <cstring>

#include "texts/Texts.h"

namespace drovaly {
namespace {

constexpr std::uint32_t kWsCaption = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr int kTitleBufferSize = 256;

struct Collection {
    IDesktop* desktop;
    Hwnd32* list;
    int capacity;
    int count;
    WalkFn taken;
    WalkFn passed;
    void* context;
};

}  // namespace

bool Qualifies(IDesktop& desktop, Hwnd32 window) {
    // A top-level window is visible exactly when its own style says so (its
    // parent, the desktop window, always is), and a handle that is no window
    // (any more) has no style: one question answers the visibility, the
    // caption and whether the window exists, where IsWindowVisible would
    // also ask for the chain of parents.
    const std::uint32_t style = desktop.GetWindowStyle(window);
    if ((style & kWsVisible) == 0) return false;
    if ((style & kWsCaption) == kWsCaption) return true;
    char title[kTitleBufferSize];
    int length = desktop.GetWindowTitle(window, title, kTitleBufferSize - 1);
    if (length <= 0) return false;
    return std::strcmp(title, texts::kStartTitle) != 0 &&
           std::strcmp(title, texts::kProgramManagerTitle) != 0;
}

namespace {

bool Visit(void* context, Hwnd32 window) {
    auto& c = *static_cast<Collection*>(context);
    if (Qualifies(*c.desktop, window)) {
        c.list[c.count++] = window;
        if (c.taken != nullptr) c.taken(c.context, window);
        if (c.count >= c.capacity) return false;
    } else if (c.passed != nullptr) {
        c.passed(c.context, window);
    }
    return true;
}

}  // namespace

int CollectTopLevelWindows(IDesktop& desktop, Hwnd32* list, int capacity) {
    return CollectTopLevelWindows(desktop, list, capacity, nullptr, nullptr, nullptr);
}

int CollectTopLevelWindows(IDesktop& desktop, Hwnd32* list, int capacity, WalkFn taken,
                           WalkFn passed, void* context) {
    Collection c{&desktop, list, capacity, 0, taken, passed, context};
    if (capacity <= 0) return 0;
    desktop.EnumTopLevelWindows(&Visit, &c);
    return c.count;
}

bool ContainsHandle(const Hwnd32* list, Hwnd32 handle, int n) {
    for (int i = 0; i < n; ++i) {
        if (list[i] == handle) return true;
    }
    return false;
}

}  // namespace drovaly
