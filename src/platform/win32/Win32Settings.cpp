/*
 * Implements keyboard focus, the Run registry key, the executable's path and the open-file dialog
 * on Win32. Text crosses between code page 932 and UTF-16 at each call. A key from OpenRunKey must
 * be passed to SetStringValue or DeleteValue and then to Close.
 */
#include "platform/win32/Win32Settings.h"

#include <commdlg.h>

#include <vector>

#include "app/Texts.h"
#include "platform/Cp932.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Text.h"

namespace drovaly::win32 {

Hwnd32 Win32KeyboardFocus::GetFocus() { return ToHwnd32(::GetFocus()); }

void Win32KeyboardFocus::SetFocus(Hwnd32 window) { ::SetFocus(ToHwnd(window)); }

std::string Win32KeyboardFocus::KeyName(std::intptr_t lParam) {
    wchar_t name[32] = {};
    // A non-positive length gives an empty name.
    int length = GetKeyNameTextW(static_cast<LONG>(lParam), name, 32);
    std::string text =
        WideToCp932Lossy(std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0)));
    // At most 31 bytes, never half a double-byte character.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t width = IsCp932LeadByte(byte) ? 2 : 1;
        // A lead byte counts as two bytes, so a double-byte character that would cross byte 31 is
        // cut off whole.
        if (i + width > 31) break;
        i += width;
        keep = i;
    }
    text.resize(keep);
    return text;
}

bool Win32Registry::OpenRunKey(Key& key) {
    HKEY opened = nullptr;
    // The key is opened for writing only, and its HKEY is handed out as the opaque Key.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Cp932ToWide(texts::kRunKey).c_str(), 0, KEY_WRITE,
                      &opened) != ERROR_SUCCESS) {
        return false;
    }
    key = reinterpret_cast<Key>(opened);
    return true;
}

bool Win32Registry::SetStringValue(Key key, const std::string& name, const std::u16string& data) {
    const std::wstring text(data.begin(), data.end());
    // The size includes the terminator: five characters take 12 bytes.
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(reinterpret_cast<HKEY>(key), Cp932ToWide(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
}

bool Win32Registry::DeleteValue(Key key, const std::string& name) {
    return RegDeleteValueW(reinterpret_cast<HKEY>(key), Cp932ToWide(name).c_str()) == ERROR_SUCCESS;
}

void Win32Registry::Close(Key key) { RegCloseKey(reinterpret_cast<HKEY>(key)); }

bool Win32Module::ExecutablePath(std::u16string& path) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return false;
        // A length equal to the buffer size means the path was cut, so the buffer doubles, for
        // example from 260 to 520, and the call is tried again.
        if (length < buffer.size()) {
            path.assign(buffer.data(), buffer.data() + length);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

IOpenFileDialog::Result Win32OpenFileDialog::Execute(const std::string& filter, std::string& path) {
    // "description|pattern" becomes the dialog's pairs of zero-terminated texts.
    std::wstring filters = Cp932ToWide(filter);
    for (wchar_t& c : filters) {
        if (c == L'|') c = L'\0';
    }
    // With the terminator of c_str, "Text|*.txt" ends as "Text\0*.txt\0\0\0".
    filters.push_back(L'\0');
    filters.push_back(L'\0');

    wchar_t file[MAX_PATH] = {};
    // At most 259 characters are copied, so the zeroed array keeps its terminator.
    lastChosen_.copy(file, MAX_PATH - 1);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();  // modal to the window in use
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    // The file need not exist; one file; no read-only box; resizable.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    // Closing the dialog, or any failure of the call, counts as a cancel.
    if (!GetOpenFileNameW(&dialog)) return Result::Cancelled;
    lastChosen_ = file;
    std::string text;
    // The choice is remembered even when it cannot be converted to code page 932 or exceeds 259
    // bytes.
    if (!WideToCp932(lastChosen_.c_str(), static_cast<int>(lastChosen_.size()), text) ||
        text.size() > 259) {
        return Result::NotStorable;
    }
    path = text;
    return Result::Chosen;
}

}  // namespace drovaly::win32
