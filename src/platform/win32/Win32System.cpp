#include "platform/win32/Win32System.h"

#include <vector>

#include "platform/win32/Text.h"

namespace drovaly::win32 {

IMutexes::Handle Win32Mutexes::OpenExisting(const std::string& name) {
    return reinterpret_cast<Handle>(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, Cp932ToWide(name).c_str()));
}

IMutexes::Handle Win32Mutexes::Create(const std::string& name) {
    return reinterpret_cast<Handle>(CreateMutexW(nullptr, FALSE, Cp932ToWide(name).c_str()));
}

void Win32Mutexes::Close(Handle handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

bool Win32Registry::OpenRunKey(Key& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Cp932ToWide(runKeyPath_).c_str(), 0, KEY_WRITE, &opened) !=
        ERROR_SUCCESS) {
        return false;
    }
    key = reinterpret_cast<Key>(opened);
    return true;
}

bool Win32Registry::SetStringValue(Key key, const std::string& name, const std::u16string& data) {
    const std::wstring text(data.begin(), data.end());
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
        if (length < buffer.size()) {
            path.assign(buffer.data(), buffer.data() + length);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace drovaly::win32
