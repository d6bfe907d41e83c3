#pragma once
#include <windows.h>

#include <string>
#include <utility>

#include "platform/Files.h"

namespace drovaly::win32 {

// Files in the folder of the running executable, reached by full path.
class Win32FileSystem : public IFileSystem {
public:
    Win32FileSystem();
    // Files in another folder, given with its trailing backslash.
    explicit Win32FileSystem(std::wstring folder) : folder_(std::move(folder)) {}

    using IFileSystem::Open;
    using IFileSystem::Replace;
    std::unique_ptr<IFile> Open(const std::string& name, FileAccess access, FileCreation creation,
                                FileShare share, FileError& error) override;
    bool Delete(const std::string& name) override;
    bool Replace(const std::string& from, const std::string& to, FileError& error) override;
    bool Rename(const std::string& from, const std::string& to, FileError& error) override;

private:
    std::wstring PathOf(const std::string& name) const;
    std::wstring folder_;  // with a trailing backslash
};

// The folder of the running executable, with a trailing backslash.
std::wstring ExecutableFolder();

}  // namespace drovaly::win32
