#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace drovaly {

enum class FileAccess { Read, Write, ReadWrite };
enum class FileCreation { OpenExisting, CreateAlways };
enum class SeekOrigin { Begin, End };

// An open file, opened without sharing; closed when destroyed.
class IFile {
public:
    virtual ~IFile() = default;
    // Reads up to size bytes; returns how many were read.
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;
    // False when not every byte was written.
    virtual bool Write(const void* data, std::size_t size) = 0;
    virtual bool Seek(std::int64_t offset, SeekOrigin origin) = 0;
};

// The files of the system, named relative to the folder of its executable.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // Null when the file cannot be opened or created.
    virtual std::unique_ptr<IFile> Open(const std::string& name, FileAccess access,
                                        FileCreation creation) = 0;
    virtual bool Delete(const std::string& name) = 0;
    // Puts the file from in the place of the file to, in one step.
    virtual bool Replace(const std::string& from, const std::string& to) = 0;
};

}  // namespace drovaly
