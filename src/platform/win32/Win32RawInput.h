/*
 * Declares the stateless Win32 raw input implementation whose calls go straight to the system's
 * raw input functions.
 */
#pragma once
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

}  // namespace drovaly::win32
