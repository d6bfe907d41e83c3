#pragma once
#include <string>
#include <vector>

#include "platform/Desktop.h"

namespace drovaly {

// Fills list with the visible top-level windows that have a full caption, or a
// title other than the taskbar's and the desktop's; topmost first. Returns how
// many it wrote, at most capacity.
int CollectTopLevelWindows(IDesktop& desktop, Hwnd32* list, int capacity);

// The same, calling taken(context, window) for each window as soon as it is
// taken, before the walk goes on.
using TakenFn = void (*)(void* context, Hwnd32 window);
int CollectTopLevelWindows(IDesktop& desktop, Hwnd32* list, int capacity, TakenFn taken,
                           void* context);

// Whether a hide takes the window: visible, with a full caption, or a title
// other than the taskbar's and the desktop's.
bool Qualifies(IDesktop& desktop, Hwnd32 window);

// True when handle equals one of the first n entries of list.
bool ContainsHandle(const Hwnd32* list, Hwnd32 handle, int n);

// Lowers the letters A to Z of a code page 932 text in place, leaving both
// bytes of every double-byte character as they are.
void LowerSingleByteLetters(char* text, std::size_t length);

// Whether the executable path equals one of the entries, ignoring the case of
// single-byte letters.
bool PathMatchesAny(const char* path, const std::vector<std::string>& entries);

// Whether the file name of the path (after its last backslash) equals the
// file name of one of the entries, compared as PathMatchesAny compares.
bool FileNameMatchesAny(const char* path, const std::vector<std::string>& entries);

// Where the file name of a code page 932 path begins: after its last
// backslash that is not the second byte of a double-byte character.
std::size_t FileNameStart(const char* path, std::size_t length);

}  // namespace drovaly
