/*
 * Implements the file-system fake on real POSIX files in a fresh temporary folder, with switches
 * that make opens, writes, replaces and renames fail. Open checks its refusals in order (the
 * refused name, the read-only folder, the busy holder) before opening the real file. Each
 * PosixFile gets pointers to the fake's write budget and log, so the budget counts bytes across
 * all files and the log keeps every open, flush, replace, rename and delete in call order; a file
 * must not outlive its file system.
 */
#include "fakes/PosixFileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace drovaly::fakes {
namespace {

// Owns the descriptor it is given and closes it when destroyed.
class PosixFile : public IFile {
public:
    PosixFile(int fd, long long* budget, std::vector<std::string>* log, std::string name)
        : fd_(fd), budget_(budget), log_(log), name_(std::move(name)) {}
    ~PosixFile() override { ::close(fd_); }
    // Loops over short reads until size bytes arrive or read reports end or error; the count
    // returned is then short.
    std::size_t Read(void* buffer, std::size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, size - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }
    // A negative budget means no limit. Otherwise the budget drops before writing: with 3 left, a
    // 5-byte write writes 3, leaves 0 and returns false because 3 differs from 5, and every later
    // non-empty write then fails.
    bool Write(const void* data, std::size_t size) override {
        std::size_t allowed = size;
        if (*budget_ >= 0) {
            allowed = std::min<std::size_t>(size, static_cast<std::size_t>(*budget_));
            *budget_ -= static_cast<long long>(allowed);
        }
        std::size_t done = 0;
        while (done < allowed) {
            ssize_t n = ::write(fd_, static_cast<const char*>(data) + done, allowed - done);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return done == size;
    }
    bool Seek(std::int64_t offset, SeekOrigin origin) override {
        // Any origin other than Begin counts from the end of the file.
        return ::lseek(fd_, offset, origin == SeekOrigin::Begin ? SEEK_SET : SEEK_END) >= 0;
    }
    bool Flush() override {
        // The flush is logged before the sync, so a failed sync still shows in the log.
        log_->push_back("flush " + name_);
        return ::fsync(fd_) == 0;
    }

private:
    int fd_;
    long long* budget_;
    std::vector<std::string>* log_;
    std::string name_;
};

}  // namespace

PosixFileSystem::PosixFileSystem() {
    std::string pattern = (std::filesystem::temp_directory_path() / "drovaly-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; if it fails, the pattern itself becomes the folder,
    // which does not exist.
    char* made = ::mkdtemp(pattern.data());
    folder_ = made != nullptr ? made : pattern;
}

PosixFileSystem::~PosixFileSystem() {
    std::error_code ignored;
    // Errors are ignored so that the destructor never throws.
    std::filesystem::remove_all(folder_, ignored);
}

bool PosixFileSystem::Exists(const std::string& name) const {
    return std::filesystem::exists(PathOf(name));
}

std::string PosixFileSystem::ReadAll(const std::string& name) const {
    // A missing file reads as an empty string.
    std::ifstream in(PathOf(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PosixFileSystem::WriteAll(const std::string& name, const std::string& bytes) const {
    std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::unique_ptr<IFile> PosixFileSystem::Open(const std::string& name, FileAccess access,
                                             FileCreation creation, FileShare share,
                                             FileError& error) {
    // Every attempt is counted and logged, including refused ones.
    ++opens;
    log.push_back("open " + name);
    error = FileError::None;
    if (!refuseOpen.empty() && name == refuseOpen) {
        error = FileError::Other;
        return nullptr;
    }
    // A read-only folder lets only plain reads through; a read with CreateAlways is refused as
    // well.
    if (readOnlyFolder && (access != FileAccess::Read || creation == FileCreation::CreateAlways)) {
        error = FileError::Other;
        return nullptr;
    }
    const bool sharedRead = access == FileAccess::Read && share == FileShare::Read;
    // Each busy refusal uses up one of busyTimes. A shared read passes without using one when
    // sharedReadsPass is set.
    if (name == busyName && busyTimes > 0 && !(sharedReadsPass && sharedRead)) {
        --busyTimes;
        error = FileError::Busy;
        return nullptr;
    }
    int flags = access == FileAccess::Read    ? O_RDONLY
                : access == FileAccess::Write ? O_WRONLY
                                              : O_RDWR;
    // Without CreateAlways there is no O_CREAT, so a missing file fails with ENOENT and reports
    // NotFound.
    if (creation == FileCreation::CreateAlways) flags |= O_CREAT | O_TRUNC;
    int fd = ::open(PathOf(name).c_str(), flags, 0644);
    if (fd < 0) {
        error = errno == ENOENT ? FileError::NotFound : FileError::Other;
        return nullptr;
    }
    return std::make_unique<PosixFile>(fd, &writeBudget, &log, name);
}

bool PosixFileSystem::Delete(const std::string& name) {
    log.push_back("delete " + name);
    if (readOnlyFolder) return false;
    return ::unlink(PathOf(name).c_str()) == 0;
}

bool PosixFileSystem::Replace(const std::string& from, const std::string& to, FileError& error) {
    log.push_back("replace " + from + " " + to);
    error = FileError::None;
    if (readOnlyFolder) {
        error = FileError::Other;
        return false;
    }
    // The holder blocks a replace only while the held file exists. std::rename overwrites an
    // existing target.
    if ((from == busyName || to == busyName) && busyTimes > 0 && Exists(busyName)) {
        --busyTimes;
        error = FileError::Busy;
        return false;
    }
    if (std::rename(PathOf(from).c_str(), PathOf(to).c_str()) == 0) return true;
    error = errno == ENOENT ? FileError::NotFound : FileError::Other;
    return false;
}

bool PosixFileSystem::Rename(const std::string& from, const std::string& to, FileError& error) {
    log.push_back("rename " + from + " " + to);
    error = FileError::None;
    if (readOnlyFolder) {
        error = FileError::Other;
        return false;
    }
    // When the holder shares deletion, the rename passes and busyTimes is left as it is.
    if (from == busyName && busyTimes > 0 && Exists(busyName) && !holderSharesDelete) {
        --busyTimes;
        error = FileError::Busy;
        return false;
    }
    // A hard link is refused when the name is taken, in one step, as the
    // system's move without replacing is; the old name then goes.
    if (::link(PathOf(from).c_str(), PathOf(to).c_str()) != 0) {
        error = errno == EEXIST   ? FileError::Exists
                : errno == ENOENT ? FileError::NotFound
                                  : FileError::Other;
        return false;
    }
    ::unlink(PathOf(from).c_str());
    return true;
}

}  // namespace drovaly::fakes
