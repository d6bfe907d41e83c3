/*
 * Declares the Win32 implementations of the raw input interface and the keyboard focus interface;
 * neither class holds any state, so each call goes straight to the system.
 */
#pragma once
#include <string>

#include "platform/Input.h"

namespace drovaly::win32 {

class Win32RawInput : public IRawInput {
public:
    bool RegisterDevices(const RawInputDevice* devices, int count,
                         std::uint32_t& errorCode) override;
    bool ReadEvent(std::intptr_t lParam, RawInputEvent& event) override;
    bool IsKeyDown(VirtualKey key) override;
    std::uint32_t GetTickCount() override;
};

class Win32KeyboardFocus : public IKeyboardFocus {
public:
    Hwnd32 GetFocus() override;
    void SetFocus(Hwnd32 window) override;
    std::string KeyName(std::intptr_t lParam) override;
};

}  // namespace drovaly::win32
