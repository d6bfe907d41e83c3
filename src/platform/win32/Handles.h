#pragma once
#include <windows.h>

#include <cstdint>
#include <utility>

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

// Win32 objects released by their owners, as the scope that made them ends.
// Each is moved, never copied.
template <typename T, typename Release>
class Owned {
public:
    Owned() = default;
    explicit Owned(T value) : value_(value) {}
    ~Owned() { Reset(); }
    Owned(Owned&& other) noexcept : value_(std::exchange(other.value_, T{})) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            Reset();
            value_ = std::exchange(other.value_, T{});
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T Get() const { return value_; }
    explicit operator bool() const { return value_ != T{}; }
    void Reset(T value = T{}) {
        if (value_ != T{}) Release{}(value_);
        value_ = value;
    }

private:
    T value_{};
};

struct CloseKernelHandle {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
struct CloseRegistryKey {
    void operator()(HKEY key) const { RegCloseKey(key); }
};

// A kernel object's handle (a process, a mutex, a file, a thread); null
// when there is none. INVALID_HANDLE_VALUE is not held: a file that did not
// open is kept as null.
using UniqueHandle = Owned<HANDLE, CloseKernelHandle>;
// An open registry key.
using UniqueKey = Owned<HKEY, CloseRegistryKey>;

// A window's device context (the screen's, for no window), released when
// the scope ends.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

}  // namespace drovaly::win32
