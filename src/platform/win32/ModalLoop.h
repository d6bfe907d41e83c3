#pragma once
#include <windows.h>

#include "platform/win32/Win32Application.h"

namespace drovaly::win32 {

// Shows the window modally: the program's other windows take no input, the
// window comes to the front with the focus on its first control, and the
// application's loop (with its hooks, so that the triggers still work) runs
// until result is set, or the application ends (cancel). The window is
// hidden again and the other windows enabled before it returns the result.
int RunModalLoop(Win32Application& application, HWND window, const int& result);

}  // namespace drovaly::win32
