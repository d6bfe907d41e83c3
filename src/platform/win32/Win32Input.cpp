/*
 * Adapts Win32 input to the platform interfaces: raw input devices, key state and the tick count,
 * plus keyboard focus and key names converted to code page 932. ReadEvent decodes the lParam of
 * the input messages for the devices that RegisterDevices asked for.
 */
#include "platform/win32/Win32Input.h"

#include <windows.h>

#include "platform/Cp932.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Text.h"

namespace drovaly::win32 {

bool Win32RawInput::RegisterDevices(const RawInputDevice* devices, int count,
                                    std::uint32_t& errorCode) {
    // At most four devices fit; a count below 0 or above 4 returns false without setting
    // errorCode.
    RAWINPUTDEVICE records[4] = {};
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
    // The call gives -1 on failure, including a record larger than the buffer; a shorter read than
    // the header leaves nothing to decode.
    if (read == static_cast<UINT>(-1) || read < sizeof(RAWINPUTHEADER)) return false;
    event.type = record.header.dwType;
    if (record.header.dwType == RIM_TYPEKEYBOARD) {
        event.vkey = record.data.keyboard.VKey;
        event.message = record.data.keyboard.Message;
    } else if (record.header.dwType == RIM_TYPEMOUSE) {
        // Flags go in the low half and button data in the high half: a wheel flag of 0x0400 with
        // delta 120 gives 0x00780400. For other types, only the type field is set.
        event.buttonsAndWheel = static_cast<std::uint32_t>(record.data.mouse.usButtonFlags) |
                                (static_cast<std::uint32_t>(record.data.mouse.usButtonData) << 16);
    }
    return true;
}

// The returned SHORT has its high bit set while the key is down, which makes it negative.
bool Win32RawInput::IsKeyDown(VirtualKey key) { return GetAsyncKeyState(key) < 0; }

std::uint32_t Win32RawInput::GetTickCount() { return ::GetTickCount(); }

Hwnd32 Win32KeyboardFocus::GetFocus() { return ToHwnd32(::GetFocus()); }

void Win32KeyboardFocus::SetFocus(Hwnd32 window) { ::SetFocus(ToHwnd(window)); }

std::string Win32KeyboardFocus::KeyName(std::intptr_t lParam) {
    wchar_t name[32] = {};
    int length = GetKeyNameTextW(static_cast<LONG>(lParam), name, 32);
    std::string text =
        WideToCp932Lossy(std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0)));
    // At most 31 bytes, never half a double-byte character.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t width = Cp932CharWidth(text.data(), i, text.size());
        // A two-byte character starting at byte 30 would end at 32, so it is dropped and 30 bytes
        // are kept.
        if (i + width > 31) break;
        i += width;
        keep = i;
    }
    text.resize(keep);
    return text;
}

}  // namespace drovaly::win32
