/*
 * Writes the bytes to a sibling ".new" file and flushes it, then swaps it into the name's place,
 * retrying while another program holds the file; on any failure the sibling is deleted.
 */
#include "platform/AtomicFile.h"

namespace drovaly {

bool RetryWhileBusy(IApplication& application, const std::function<bool()>& attempt,
                    const FileError& error) {
    for (int tries = 0;; ++tries) {
        if (attempt()) return true;
        // The attempt sets error through the shared reference, so each check sees the latest
        // failure; with 20 retries that is at most 21 attempts and 20 sleeps of 50 ms.
        if (error != FileError::Busy || tries >= kBusyFileRetries) return false;
        application.Sleep(kBusyFileRetryInterval);
    }
}

bool WriteFileAtomically(IFileSystem& files, IApplication& application, const std::string& name,
                         const std::string& bytes) {
    const std::string beside = name + ".new";
    bool written = false;
    if (auto file = files.Open(beside, FileAccess::Write, FileCreation::CreateAlways)) {
        written = file->Write(bytes.data(), bytes.size()) && file->Flush();
    }
    FileError error = FileError::None;
    if (written && RetryWhileBusy(
                       application, [&] { return files.Replace(beside, name, error); }, error)) {
        return true;
    }
    files.Delete(beside);
    return false;
}

}  // namespace drovaly
