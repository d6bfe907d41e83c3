#pragma once
#include <cstdint>
#include <string>

#include "platform/Types.h"

namespace drovaly {

enum : std::uint32_t {
    kRimTypeMouse = 0,
    kRimTypeKeyboard = 1,
};

enum : std::uint32_t {
    kRiMouseLeftButtonDown = 0x0001,
    kRiMouseRightButtonDown = 0x0004,
    kRiMouseMiddleButtonDown = 0x0010,
    kRiMouseWheel = 0x0400,
};

// The fields of one raw-input event record that the detector reads.
struct RawInputEvent {
    std::uint32_t type = 0;     // kRimTypeMouse, kRimTypeKeyboard or other
    std::uint16_t vkey = 0;     // keyboard: virtual-key code
    std::uint32_t message = 0;  // keyboard: WM_KEYDOWN, WM_KEYUP, ...
    // mouse: button flags in the low half, signed wheel delta in the high half
    std::uint32_t buttonsAndWheel = 0;
};

// One raw-input registration record.
struct RawInputDevice {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::uint32_t flags = 0;
    Hwnd32 target = 0;
};

enum : std::uint32_t { kRidevInputSink = 0x100 };

class IRawInput {
public:
    virtual ~IRawInput() = default;
    // Registers the records; on failure returns false and the system's error code.
    virtual bool RegisterDevices(const RawInputDevice* devices, int count,
                                 std::uint32_t& errorCode) = 0;
    // Reads the event record of a WM_INPUT message; false when it cannot be read.
    virtual bool ReadEvent(std::intptr_t lParam, RawInputEvent& event) = 0;
    // Whether the key is down at the moment of the call.
    virtual bool IsKeyDown(VirtualKey key) = 0;
    // The system's millisecond tick, wrapping at 2^32.
    virtual std::uint32_t GetTickCount() = 0;
};

// The keyboard focus of the GUI thread and the names of keys.
class IKeyboardFocus {
public:
    virtual ~IKeyboardFocus() = default;
    virtual Hwnd32 GetFocus() = 0;
    virtual void SetFocus(Hwnd32 window) = 0;
    // The keyboard layout's name of the key of a key message's lParam, at
    // most 31 bytes of code page 932; empty when the layout has none.
    virtual std::string KeyName(std::intptr_t lParam) = 0;
};

}  // namespace drovaly
