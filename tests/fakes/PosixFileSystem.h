#pragma once
#include <string>
#include <vector>

#include "platform/Files.h"

namespace drovaly::fakes {

// Real files in a folder of the test's own, with switches to fail.
class PosixFileSystem : public IFileSystem {
public:
    // Makes a fresh folder under the temporary folder; removes it at the end.
    PosixFileSystem();
    ~PosixFileSystem() override;
    PosixFileSystem(const PosixFileSystem&) = delete;
    PosixFileSystem& operator=(const PosixFileSystem&) = delete;

    const std::string& Folder() const { return folder_; }
    std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

    // Test helpers on the folder's files.
    bool Exists(const std::string& name) const;
    std::string ReadAll(const std::string& name) const;
    void WriteAll(const std::string& name, const std::string& bytes) const;

    // Switches: a file of this name cannot be opened (as a read-only file);
    // writes fail after this many bytes in all (-1: never).
    std::string refuseOpen;
    // The folder refuses every write: no file is created, changed, renamed
    // or deleted (a folder under Program Files, a read-only share).
    bool readOnlyFolder = false;
    long long writeBudget = -1;
    int opens = 0;
    // Another program holds the file of this name: so many more opens of it
    // (any access but a shared read when sharedReadsPass is set) and replaces
    // that touch it fail as busy.
    std::string busyName;
    int busyTimes = 0;
    bool sharedReadsPass = false;
    // The holder shares deletion (an editor, a sync client): a rename of the
    // held file passes.
    bool holderSharesDelete = false;
    // "open name", "flush name", "replace from to", "rename from to",
    // "delete name", in order.
    std::vector<std::string> log;

    using IFileSystem::Open;
    using IFileSystem::Replace;
    std::unique_ptr<IFile> Open(const std::string& name, FileAccess access, FileCreation creation,
                                FileShare share, FileError& error) override;
    bool Delete(const std::string& name) override;
    bool Replace(const std::string& from, const std::string& to, FileError& error) override;
    bool Rename(const std::string& from, const std::string& to, FileError& error) override;

private:
    std::string folder_;
};

}  // namespace drovaly::fakes
