#include "platform/win32/Win32System.h"

#include <utility>
#include <vector>

#include "platform/win32/Text.h"

namespace drovaly::win32 {
namespace {

HANDLE CreateTelling(const std::wstring& name, bool& existed) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    // Asked at once: the creation sets the last error also when it succeeds.
    // A name refused to this copy exists: a copy runs whose mutex this one
    // may not open (an elevated copy's).
    const DWORD error = GetLastError();
    existed = mutex != nullptr ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED;
    return mutex;
}

}  // namespace

IMutexes::Handle Win32Mutexes::Create(const std::string& name, bool& existed) {
    const std::wstring named = Cp932ToWide(name);
    // Earlier versions created it with the ANSI function from the code page
    // 932 bytes, which the system reads through its own ANSI code page: on a
    // Windows whose code page is not 932 their mutex has another name. This
    // copy makes both, so that each sees the other.
    const std::wstring ansiNamed = AnsiToWide(name);
    MutexPair pair;
    bool namedExisted = false;
    bool ansiExisted = false;
    pair.named.Reset(CreateTelling(named, namedExisted));
    if (!ansiNamed.empty() && ansiNamed != named) {
        pair.ansiNamed.Reset(CreateTelling(ansiNamed, ansiExisted));
    }
    existed = namedExisted || ansiExisted;
    if (!pair.named && !pair.ansiNamed) return 0;
    // Owned here, under a number never used twice.
    const Handle number = ++lastCreated_;
    created_.emplace(number, std::move(pair));
    return number;
}

void Win32Mutexes::Close(Handle handle) { created_.erase(handle); }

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
