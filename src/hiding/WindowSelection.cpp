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
    TakenFn taken;
    void* context;
};

}  // namespace

bool Qualifies(IDesktop& desktop, Hwnd32 window) {
    // A handle that is no window (any more) is never visible: the one
    // question answers both, one server round trip a window less.
    if (!desktop.IsWindowVisible(window)) return false;
    if ((desktop.GetWindowStyle(window) & kWsCaption) == kWsCaption) return true;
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
    }
    return true;
}

}  // namespace

int CollectTopLevelWindows(IDesktop& desktop, Hwnd32* list, int capacity) {
    return CollectTopLevelWindows(desktop, list, capacity, nullptr, nullptr);
}

int CollectTopLevelWindows(IDesktop& desktop, Hwnd32* list, int capacity, TakenFn taken,
                           void* context) {
    Collection c{&desktop, list, capacity, 0, taken, context};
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
