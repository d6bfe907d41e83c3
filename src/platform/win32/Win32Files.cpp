/*
 * Opens, deletes and moves files named relative to one folder. Each code page 932 name is widened
 * and appended to that folder to form the path. Open wraps a handle that CreateFileW returned in a
 * Win32File, which reads and writes in a loop and closes the handle when destroyed. Every failure
 * is reported as a FileError by ErrorOf, which folds Windows error codes into four kinds.
 */
#include "platform/win32/Win32Files.h"

#include <algorithm>
#include <vector>

#include "platform/win32/Text.h"

namespace drovaly::win32 {
namespace {

// Owns one open handle from Open; the handle is closed exactly once, in the destructor.
class Win32File : public IFile {
public:
    explicit Win32File(HANDLE handle) : handle_(handle) {}
    ~Win32File() override { CloseHandle(handle_); }
    std::size_t Read(void* buffer, std::size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            // ReadFile takes a DWORD count, so a request over 1 GiB is split: 3 GiB takes three
            // calls of 1 GiB each.
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
            DWORD read = 0;
            // A zero count is end of file, and it stops the loop as a failure does.
            if (!ReadFile(handle_, static_cast<char*>(buffer) + done, chunk, &read, nullptr) ||
                read == 0) {
                break;
            }
            done += read;
        }
        // Fewer bytes than asked means end of file or an error; the caller cannot tell which from
        // the count.
        return done;
    }
    bool Write(const void* data, std::size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, static_cast<const char*>(data) + done, chunk, &written,
                           nullptr) ||
                written == 0) {
                return false;
            }
            done += written;
        }
        return true;
    }
    bool Seek(std::int64_t offset, SeekOrigin origin) override {
        LARGE_INTEGER distance;
        distance.QuadPart = offset;
        // Any origin other than Begin is taken from the end of the file; the new position is not
        // reported.
        return SetFilePointerEx(handle_, distance, nullptr,
                                origin == SeekOrigin::Begin ? FILE_BEGIN : FILE_END) != FALSE;
    }
    bool Flush() override { return FlushFileBuffers(handle_) != FALSE; }

private:
    HANDLE handle_;
};

// Codes outside the listed ones, access denied among them, become Other.
FileError ErrorOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return FileError::NotFound;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return FileError::Busy;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return FileError::Exists;
        default:
            return FileError::Other;
    }
}

}  // namespace

// Returns an empty string when the module name cannot be read.
std::wstring ExecutableFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        // A length equal to the buffer size means the name was cut short, so the buffer doubles
        // (260, then 520 and so on) and the call is repeated.
        if (length < path.size()) {
            std::wstring full(path.data(), length);
            // The part up to and including the last backslash; with no backslash, npos plus one is
            // 0 and the result is empty.
            return full.substr(0, full.find_last_of(L'\\') + 1);
        }
        path.resize(path.size() * 2);
    }
}

Win32FileSystem::Win32FileSystem() : folder_(ExecutableFolder()) {}

std::wstring Win32FileSystem::PathOf(const std::string& name) const {
    // No separator is added, so the folder must end with a backslash; an absolute name is still
    // appended to it.
    return folder_ + Cp932ToWide(name);
}

std::unique_ptr<IFile> Win32FileSystem::Open(const std::string& name, FileAccess access,
                                             FileCreation creation, FileShare share,
                                             FileError& error) {
    // Read and Write each ask for one right; any other access asks for both.
    DWORD desired = access == FileAccess::Read    ? GENERIC_READ
                    : access == FileAccess::Write ? GENERIC_WRITE
                                                  : GENERIC_READ | GENERIC_WRITE;
    HANDLE handle =
        CreateFileW(PathOf(name).c_str(), desired, share == FileShare::Read ? FILE_SHARE_READ : 0,
                    nullptr, creation == FileCreation::OpenExisting ? OPEN_EXISTING : CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = ErrorOf(GetLastError());
        return nullptr;
    }
    error = FileError::None;
    return std::make_unique<Win32File>(handle);
}

bool Win32FileSystem::Delete(const std::string& name) {
    return DeleteFileW(PathOf(name).c_str()) != FALSE;
}

bool Win32FileSystem::Replace(const std::string& from, const std::string& to, FileError& error) {
    // Write-through makes the call return only after the move is on disk.
    if (MoveFileExW(PathOf(from).c_str(), PathOf(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = FileError::None;
        return true;
    }
    // A target that another program holds open refuses to be replaced with
    // access denied rather than a sharing violation; a writable target that
    // is there tells that case from a folder without access.
    const DWORD code = GetLastError();
    error = ErrorOf(code);
    if (code == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesW(PathOf(to).c_str());
        // A target that exists and is not read-only should have been writable, so the denial is
        // taken to mean that another program holds it.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
            error = FileError::Busy;
        }
    }
    return false;
}

// Unlike Replace, an access-denied failure here stays Other.
bool Win32FileSystem::Rename(const std::string& from, const std::string& to, FileError& error) {
    // Without MOVEFILE_REPLACE_EXISTING the system refuses a name that is
    // taken, in the same step as the move.
    if (MoveFileExW(PathOf(from).c_str(), PathOf(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        error = FileError::None;
        return true;
    }
    error = ErrorOf(GetLastError());
    return false;
}

}  // namespace drovaly::win32
