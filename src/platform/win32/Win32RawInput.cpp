/*
 * Registers raw input devices and turns the input messages' records into platform events, and also
 * reports key state and the system tick count.
 */
#include "platform/win32/Win32RawInput.h"

#include <windows.h>

#include "platform/win32/Handles.h"

namespace drovaly::win32 {

bool Win32RawInput::RegisterDevices(const RawInputDevice* devices, int count,
                                    std::uint32_t& errorCode) {
    RAWINPUTDEVICE records[4] = {};
    // Up to four records fit; any other count fails before the system is called, leaving errorCode
    // unset.
    if (count < 0 || count > 4) return false;
    for (int i = 0; i < count; ++i) {
        records[i].usUsagePage = devices[i].usagePage;
        records[i].usUsage = devices[i].usage;
        records[i].dwFlags = devices[i].flags;
        records[i].hwndTarget = ToHwnd(devices[i].target);
    }
    if (RegisterRawInputDevices(records, static_cast<UINT>(count), sizeof(RAWINPUTDEVICE))) {
        return true;
    }
    errorCode = GetLastError();
    return false;
}

bool Win32RawInput::ReadEvent(std::intptr_t lParam, RawInputEvent& event) {
    // The record's layout differs between 32-bit and 64-bit processes; the
    // platform's own types give the right one.
    RAWINPUT record;
    UINT size = sizeof record;
    UINT read = GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, &record, &size,
                                sizeof(RAWINPUTHEADER));
    // A -1 result or a read shorter than the header means the record could not be read.
    if (read == static_cast<UINT>(-1) || read < sizeof(RAWINPUTHEADER)) return false;
    event.type = record.header.dwType;
    if (record.header.dwType == RIM_TYPEKEYBOARD) {
        event.vkey = record.data.keyboard.VKey;
        event.message = record.data.keyboard.Message;
    } else if (record.header.dwType == RIM_TYPEMOUSE) {
        // Packs flags into the low 16 bits and button data such as the wheel delta into the high
        // 16 bits; other device types leave these fields as they were.
        event.buttons = static_cast<std::uint32_t>(record.data.mouse.usButtonFlags) |
                        (static_cast<std::uint32_t>(record.data.mouse.usButtonData) << 16);
    }
    return true;
}

// A down key sets the SHORT's high bit, making it negative.
bool Win32RawInput::IsKeyDown(VirtualKey key) { return GetAsyncKeyState(key) < 0; }

std::uint32_t Win32RawInput::GetTickCount() { return ::GetTickCount(); }

}  // namespace drovaly::win32
