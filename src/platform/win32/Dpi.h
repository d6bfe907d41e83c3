#pragma once
#include <windows.h>

namespace drovaly::win32 {

// The forms are laid out for 96 DPI; each position, size and font is scaled
// by the DPI of the monitor its window is on.
inline constexpr UINT kLayoutDpi = 96;

inline int ScaleForDpi(int value, UINT dpi) {
    return MulDiv(value, static_cast<int>(dpi), static_cast<int>(kLayoutDpi));
}

// The DPI of the monitor the window is on; on systems without per-monitor
// DPI (before Windows 10 1607), the system's.
UINT DpiOfWindow(HWND window);

// The window rectangle of a client area, for the window's style at a DPI.
RECT FrameForClient(int width, int height, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace drovaly::win32
