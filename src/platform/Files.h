#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace drovaly {

enum class FileAccess { Read, Write, ReadWrite };
enum class FileCreation { OpenExisting, CreateAlways };
enum class SeekOrigin { Begin, End };
// What others may do with the file while it is open.
enum class FileShare { None, Read };
// Why a file could not be opened or put in place.
enum class FileError {
    None,
    NotFound,  // the file (or its folder) does not exist
    Busy,      // another program holds it open or locked; may pass shortly
    Exists,    // a file of the new name is there already
    Other,     // no access, a full disk, ...
};

// An open file; closed when destroyed.
class IFile {
public:
    virtual ~IFile() = default;
    // Reads up to size bytes; returns how many were read.
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;
    // False when not every byte was written.
    virtual bool Write(const void* data, std::size_t size) = 0;
    virtual bool Seek(std::int64_t offset, SeekOrigin origin) = 0;
    // Puts what was written on the disk; false when that failed.
    virtual bool Flush() = 0;
};

// Drovaly's files, named relative to the folder of its executable.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // Null when the file cannot be opened or created; error says why.
    virtual std::unique_ptr<IFile> Open(const std::string& name, FileAccess access,
                                        FileCreation creation, FileShare share,
                                        FileError& error) = 0;
    virtual bool Delete(const std::string& name) = 0;
    // Puts the file from in the place of the file to, in one step.
    virtual bool Replace(const std::string& from, const std::string& to, FileError& error) = 0;
    // Gives the file from the name to, in one step; never takes the place of
    // a file that has that name already (FileError::Exists).
    virtual bool Rename(const std::string& from, const std::string& to, FileError& error) = 0;

    // Opened without sharing.
    std::unique_ptr<IFile> Open(const std::string& name, FileAccess access, FileCreation creation) {
        FileError ignored = FileError::None;
        return Open(name, access, creation, FileShare::None, ignored);
    }
    bool Replace(const std::string& from, const std::string& to) {
        FileError ignored = FileError::None;
        return Replace(from, to, ignored);
    }
};

}  // namespace drovaly
