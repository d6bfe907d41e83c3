// The registry: the value that starts the program at logon, and the values
// of the user's session under a volatile key.
#include "platform/win32/Win32Registry.h"

#include <utility>
#include <vector>

#include "platform/win32/Text.h"

namespace drovaly::win32 {
namespace {

// UTF-16 as Win32 takes it: wchar_t is 16 bits on Windows.
std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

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
    const std::wstring text = Wide(data);
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(reinterpret_cast<HKEY>(key), Cp932ToWide(name).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS;
}

bool Win32Registry::DeleteValue(Key key, const std::string& name) {
    return RegDeleteValueW(reinterpret_cast<HKEY>(key), Cp932ToWide(name).c_str()) == ERROR_SUCCESS;
}

void Win32Registry::Close(Key key) { RegCloseKey(reinterpret_cast<HKEY>(key)); }

namespace {

// Created volatile: the system keeps it, and every value in it, in memory
// only, and it is gone after a restart, when no window handle means anything.
constexpr wchar_t kSessionKey[] = L"Software\\Drovaly";

}  // namespace

HKEY Win32Registry::SessionKey(bool create) {
    if (session_) return session_.Get();
    HKEY key = nullptr;
    LONG result =
        create ? RegCreateKeyExW(HKEY_CURRENT_USER, kSessionKey, 0, nullptr, REG_OPTION_VOLATILE,
                                 KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr)
               : RegOpenKeyExW(HKEY_CURRENT_USER, kSessionKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                               &key);
    if (result != ERROR_SUCCESS) return nullptr;
    session_.Reset(key);
    return key;
}

bool Win32Registry::WriteSessionValue(const std::u16string& name, const std::string& bytes) {
    const std::wstring valueName = Wide(name);
    for (int attempt = 0; attempt < 2; ++attempt) {
        HKEY key = SessionKey(true);
        if (key == nullptr) return false;
        const LONG result = RegSetValueExW(key, valueName.c_str(), 0, REG_BINARY,
                                           reinterpret_cast<const BYTE*>(bytes.data()),
                                           static_cast<DWORD>(bytes.size()));
        if (result != ERROR_KEY_DELETED) return result == ERROR_SUCCESS;
        // The key was deleted from outside: make it once more.
        session_.Reset();
    }
    return false;
}

bool Win32Registry::ReadSessionValue(const std::u16string& name, std::string& bytes) {
    HKEY key = SessionKey(false);
    if (key == nullptr) return false;
    const std::wstring valueName = Wide(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_BINARY) {
        return false;
    }
    bytes.assign(size, '\0');
    if (size == 0) return true;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&bytes[0]),
                         &size) != ERROR_SUCCESS) {
        return false;
    }
    bytes.resize(size);
    return true;
}

void Win32Registry::DeleteSessionValue(const std::u16string& name) {
    if (HKEY key = SessionKey(false)) RegDeleteValueW(key, Wide(name).c_str());
}

std::vector<std::u16string> Win32Registry::SessionValueNames() {
    std::vector<std::u16string> names;
    HKEY key = SessionKey(false);
    if (key == nullptr) return names;
    // A value name is at most 16,383 characters.
    std::vector<wchar_t> name(16384);
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        DWORD type = 0;
        const LONG result =
            RegEnumValueW(key, index, name.data(), &length, nullptr, &type, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS || (result != ERROR_SUCCESS && result != ERROR_MORE_DATA))
            break;
        if (type == REG_BINARY) names.emplace_back(name.data(), name.data() + length);
    }
    return names;
}

bool Win32Registry::SessionKeyOutlivesRestart() {
    if (SessionKey(false) == nullptr) return false;
    // There is no call that tells whether a key is volatile, but a volatile
    // key refuses an ordinary subkey (ERROR_CHILD_MUST_BE_VOLATILE).
    const std::wstring probePath = std::wstring(kSessionKey) + L"\\StabilityProbe";
    HKEY probe = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, probePath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ, nullptr, &probe, &disposition) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(probe);
    RegDeleteKeyW(HKEY_CURRENT_USER, probePath.c_str());
    return true;
}

void Win32Registry::RemakeSessionKey() {
    // A key cannot be made volatile in place: it is deleted and made again,
    // with the records of other copies it held.
    std::vector<std::pair<std::u16string, std::string>> kept;
    for (const std::u16string& name : SessionValueNames()) {
        std::string bytes;
        if (ReadSessionValue(name, bytes)) kept.emplace_back(name, std::move(bytes));
    }
    session_.Reset();
    if (RegDeleteKeyW(HKEY_CURRENT_USER, kSessionKey) != ERROR_SUCCESS) return;
    for (const auto& value : kept) WriteSessionValue(value.first, value.second);
}

}  // namespace drovaly::win32
