// The record of the hide in progress, kept while windows are hidden, and the
// recovery at start of the windows an ended run left hidden.
#include <algorithm>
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
    record.passwordRequired = passwordRequired_ != 0;
    record.entries.reserve(static_cast<std::size_t>(hiddenCount_));
    for (int i = 0; i < hiddenCount_; ++i) {
        record.entries.push_back(
            HiddenRecordEntry{hiddenWindows_[i], hiddenIdentities_[i], hiddenFlags_[i]});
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
    // Every record of the session's key: one copy runs per logon, and each
    // entry is checked against its window's owner, so the record that a copy
    // in another folder left (a new version unzipped beside the old one, the
    // other architecture's executable) is taken back as well.
    IRegistry& registry = platform_.registry;
    struct Found {
        std::u16string name;  // empty: the file of an earlier version
        HiddenRecord record;
        int taken = 0;
        HiddenRecord left;  // its windows beyond the list
    };
    std::vector<Found> found;
    for (const std::u16string& name : registry.SessionValueNames()) {
        std::string bytes;
        Found f{name, {}, 0, {}};
        // A damaged record of this copy's own is written over or removed
        // below, as nothing is taken from it.
        if (registry.ReadSessionValue(name, bytes) &&
            DecodeHiddenRecord(bytes, kHiddenWindowsCapacity, f.record)) {
            found.push_back(std::move(f));
        }
    }

    // The record an earlier version left beside the executable. One that
    // cannot be opened now (another program holds it) is left for the next
    // start; one read whole goes once its windows are in the session's
    // record, and a damaged one at once.
    IFileSystem& files = platform_.files;
    FileError error = FileError::None;
    if (auto file = files.Open(kHiddenRecordFile, FileAccess::Read, FileCreation::OpenExisting,
                               FileShare::None, error)) {
        // A whole record of the largest list is a little over 20 KiB; a larger
        // file cannot be one.
        std::string bytes;
        char buffer[4096];
        std::size_t read = 0;
        while ((read = file->Read(buffer, sizeof buffer)) > 0 && bytes.size() <= 32768) {
            bytes.append(buffer, read);
        }
        file.reset();
        Found f{u"", {}, 0, {}};
        if (DecodeHiddenRecord(bytes, kHiddenWindowsCapacity, f.record)) {
            found.push_back(std::move(f));
        } else {
            files.Delete(kHiddenRecordFile);
        }
    }

    // This copy's own record first: it never holds more than the list, so
    // all of it fits.
    std::stable_partition(found.begin(), found.end(),
                          [this](const Found& f) { return f.name == HiddenRecordName(); });

    IDesktop& desktop = platform_.desktop;
    ProcessLooks looks(desktop, excludedPaths_);
    int count = 0;
    bool ownTakenWhole = true;  // every entry of this copy's own record was taken
    bool passwordRequired = false;
    for (Found& f : found) {
        for (const HiddenRecordEntry& entry : f.record.entries) {
            // Only a window that the ended run hid, that is still there, still
            // hidden, and still owned by the same process is taken back;
            // anything else is not ours any more. An owner known only by its
            // id (it could not be opened at the hide) may be any process by
            // now, of this boot or of an earlier one: never taken back.
            const bool ours =
                (entry.flags & kEntryHidden) != 0 && entry.identity.processCreated != 0 &&
                desktop.IsWindow(entry.window) && !desktop.IsWindowVisible(entry.window) &&
                looks.IdentityOf(entry.window) == entry.identity &&
                !ContainsHandle(hiddenWindows_.data(), entry.window, count);
            if (!ours) {
                if (f.name == HiddenRecordName()) ownTakenWhole = false;
                continue;
            }
            // Beyond the list's entries a window stays in its record, which
            // keeps only those: it is in one place or the other, and the next
            // start takes it back.
            if (count >= kHiddenWindowsCapacity) {
                f.left.entries.push_back(entry);
                continue;
            }
            hiddenWindows_[count] = entry.window;
            hiddenIdentities_[count] = entry.identity;
            hiddenFlags_[count] = entry.flags;
            ++count;
            ++f.taken;
        }
        if (f.taken > 0) passwordRequired = passwordRequired || f.record.passwordRequired;
    }

    bool written = true;
    if (count > 0) {
        hiddenCount_ = count;
        windowsHidden_ = 1;
        // What the user locked stays locked: the restore asks as the ended
        // run's would have, and the record says so from its first write.
        if (passwordRequired) passwordRequired_ = 1;
        // Written again only when it changed: when it holds windows of
        // another record, or lost some of its own.
        bool changed = !ownTakenWhole;
        for (const Found& f : found)
            changed = changed || (f.taken > 0 && f.name != HiddenRecordName());
        if (changed) written = WriteHiddenRecord();
        StartWatch();
    } else {
        DeleteHiddenRecord();
        // A key made as an ordinary key outlives a restart, and its records
        // may be of an earlier boot (an entry of an earlier boot never
        // matches a window of this one, above). With nothing taken back from
        // it, it is made again as one the system discards, with the records
        // of other copies it holds. Asked only where there was a record: a
        // start without one asks the key nothing more.
        if (!found.empty() && registry.SessionKeyOutlivesRestart()) registry.RemakeSessionKey();
    }
    // The records whose windows are now in this copy's record go; one that
    // kept windows beyond the list holds only those from now on. One none of
    // whose windows was taken is left alone: a copy in another logon of the
    // same user may still be running with it.
    if (count == 0 || written) {
        for (Found& f : found) {
            if (f.name.empty()) {
                // An earlier version's file that kept windows stays whole.
                if (f.left.entries.empty()) files.Delete(kHiddenRecordFile);
                continue;
            }
            if (f.taken == 0 || f.name == HiddenRecordName()) continue;
            if (f.left.entries.empty()) {
                registry.DeleteSessionValue(f.name);
            } else {
                // Unchanged when it cannot be written: its windows taken are
                // then in two records, and a start takes each back once.
                f.left.passwordRequired = f.record.passwordRequired;
                registry.WriteSessionValue(f.name, EncodeHiddenRecord(f.left));
            }
        }
    }
    return passwordRequired;
}

}  // namespace drovaly
