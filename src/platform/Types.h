#pragma once
#include <cstdint>

namespace drovaly {

// A window handle as the system keeps it: 32 bits, also on 64-bit Windows,
// where handles are guaranteed to fit and are widened by sign extension.
using Hwnd32 = std::uint32_t;

// A Windows virtual-key code; 0 marks an empty key slot.
using VirtualKey = std::int32_t;

// One message as the application-wide hooks see it, before dispatch.
struct Msg {
    Hwnd32 hwnd = 0;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

// Message numbers and show commands the logic relies on.
enum : std::uint32_t {
    kWmClose = 16,
    kWmQueryEndSession = 17,
    kWmEndSession = 22,
    kWmInput = 255,
    kWmKeyDown = 256,
    kWmKeyUp = 257,
    kWmSysKeyDown = 260,
    kWmSysKeyUp = 261,
    kWmSysCommand = 274,
    kWmLButtonDown = 513,
    kWmRButtonDown = 516,
    kWmUser = 1024,
};

enum : int {
    kSwHide = 0,
    kSwShowNormal = 1,
    // Shows the window in the state it kept (minimised, maximised or normal,
    // at its place) without activating it.
    kSwShowNa = 8,
};

// Message box types beyond the plain one OK button (0).
enum : unsigned {
    kMbIconWarning = 0x30,
};

}  // namespace drovaly
