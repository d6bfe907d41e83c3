#pragma once
#include <windows.h>

#include <cstdint>

#include "platform/Types.h"

namespace drovaly::win32 {

// Window handles fit in 32 bits on every Windows; on 64-bit Windows they are
// widened again by sign extension.
inline Hwnd32 ToHwnd32(HWND window) {
    return static_cast<Hwnd32>(reinterpret_cast<std::uintptr_t>(window));
}

inline HWND ToHwnd(Hwnd32 window) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(window)));
}

}  // namespace drovaly::win32
