// The record of the hide in progress, kept while windows are hidden, and the
// recovery at start of the windows an ended run left hidden.
#include <string>
#include <utility>
#include <vector>

#include "hiding/HiddenRecord.h"
#include "hiding/WindowHider.h"
#include "hiding/WindowSelection.h"
#include "texts/Texts.h"

namespace drovaly {

const std::u16string& WindowHider::HiddenRecordName() {
    if (!hiddenRecordName_) {
        std::u16string path;
        if (!platform_.module.ExecutablePath(path)) path.clear();
        hiddenRecordName_ = std::move(path);
    }
    return *hiddenRecordName_;
}

bool WindowHider::WriteHiddenRecord() {
    HiddenRecord record;
    record.passwordRequired = PasswordRequired != 0;
    record.entries.reserve(static_cast<std::size_t>(HiddenCount));
    for (int i = 0; i < HiddenCount; ++i) {
        record.entries.push_back(
            HiddenRecordEntry{HiddenWindows[i], HiddenIdentities[i], HiddenFlags[i]});
    }
    // One value replaced in one step: a crash at any moment leaves the last
    // whole record.
    if (platform_.registry.WriteSessionValue(HiddenRecordName(), EncodeHiddenRecord(record))) {
        return true;
    }
    // Told once a run, once the desk is shown again: a box now would come up
    // in front of whoever the desk is hidden from.
    if (!recordFailureTold_) {
        recordFailureTold_ = true;
        recordFailurePending_ = true;
    }
    return false;
}

void WindowHider::DeleteHiddenRecord() {
    platform_.registry.DeleteSessionValue(HiddenRecordName());
}

bool WindowHider::RecoverHiddenWindows() {
    std::vector<HiddenRecord> records;
    auto take = [&records](const std::string& bytes) {
        HiddenRecord record;
        if (!DecodeHiddenRecord(bytes, kHiddenWindowsCapacity, record)) return false;
        records.push_back(std::move(record));
        return true;
    };
    std::string bytes;
    const bool inSession = platform_.registry.ReadSessionValue(HiddenRecordName(), bytes);
    if (inSession) take(bytes);
    // The record an earlier version left beside the executable; a start
    // without one asks the folder nothing more.
    IFileSystem& files = platform_.files;
    bytes.clear();
    FileError error = FileError::None;
    if (auto file = files.Open(kHiddenRecordFile, FileAccess::Read, FileCreation::OpenExisting,
                               FileShare::None, error)) {
        // A whole record of the largest list is a little over 20 KiB; a larger
        // file cannot be one.
        char buffer[4096];
        std::size_t read = 0;
        while ((read = file->Read(buffer, sizeof buffer)) > 0 && bytes.size() <= 32768) {
            bytes.append(buffer, read);
        }
    }
    const bool fromFile = take(bytes);
    if (error != FileError::NotFound) files.Delete(kHiddenRecordFile);

    IDesktop& desktop = platform_.desktop;
    ProcessLooks looks(desktop, ExcludedPaths);
    int count = 0;
    int dropped = 0;
    bool passwordRequired = false;
    for (const HiddenRecord& r : records) {
        passwordRequired = passwordRequired || r.passwordRequired;
        for (const HiddenRecordEntry& entry : r.entries) {
            // Only a window that the ended run hid, that is still there, still
            // hidden, and still owned by the same process is taken back;
            // anything else is not ours any more.
            const bool ours = (entry.flags & kEntryHidden) != 0 && desktop.IsWindow(entry.window) &&
                              !desktop.IsWindowVisible(entry.window) &&
                              looks.IdentityOf(entry.window) == entry.identity &&
                              !ContainsHandle(HiddenWindows.data(), entry.window, count);
            if (!ours || count >= kHiddenWindowsCapacity) {
                ++dropped;
                continue;
            }
            HiddenWindows[count] = entry.window;
            HiddenIdentities[count] = entry.identity;
            HiddenFlags[count] = entry.flags;
            ++count;
        }
    }
    if (count == 0) {
        if (inSession) DeleteHiddenRecord();
        return false;
    }
    HiddenCount = count;
    WindowsHidden = 1;
    // What the user locked stays locked: the restore asks as the ended run's
    // would have. The caller sets that, which writes the record; otherwise
    // the record is written again only when it changed.
    if (passwordRequired) return true;
    if (dropped > 0 || fromFile) WriteHiddenRecord();
    return false;
}

}  // namespace drovaly
