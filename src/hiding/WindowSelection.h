#pragma once
#include "platform/Desktop.h"

namespace drovaly {

// Fills list with the visible top-level windows that have a full caption, or a
// title other than the taskbar's and the desktop's; topmost first. Returns how
// many it wrote, at most capacity.
int CollectTopLevelWindows(IDesktop& desktop, Hwnd32* list, int capacity);

// The same, calling taken(context, window) for each window as soon as it is
// taken, and passed(context, window) for each window it passes over, before
// the walk goes on.
using WalkFn = void (*)(void* context, Hwnd32 window);
int CollectTopLevelWindows(IDesktop& desktop, Hwnd32* list, int capacity, WalkFn taken,
                           WalkFn passed, void* context);

// Whether a hide takes the top-level window: visible, with a full caption, or a title
// other than the taskbar's and the desktop's.
bool Qualifies(IDesktop& desktop, Hwnd32 window);

// True when handle equals one of the first n entries of list.
bool ContainsHandle(const Hwnd32* list, Hwnd32 handle, int n);

}  // namespace drovaly
