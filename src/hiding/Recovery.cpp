// The recovery at start of the windows that ended runs left hidden.
#include "hiding/Recovery.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "hiding/HiddenRecord.h"
#include "hiding/OpenProcesses.h"
#include "hiding/SoundRecord.h"

namespace drovaly {

bool TakeBackEndedRuns(IDesktop& desktop, IRegistry& registry, IFileSystem& files,
                       const std::vector<std::string>& excludedPaths, HiddenList& list,
                       bool& soundRecorded) {
    // Every record of the session's key: one copy runs per logon, and each
    // entry is checked against its window's owner, so the record that a copy
    // in another folder left (a new version unzipped beside the old one, the
    // other architecture's executable) is taken back as well.
    struct Found {
        std::u16string name;  // empty: the file of an earlier version
        HiddenRecord record;
        int taken = 0;
        HiddenRecord left;  // its windows beyond the list
    };
    std::vector<Found> found;
    soundRecorded = false;
    for (const std::u16string& name : registry.SessionValueNames()) {
        if (IsSoundRecordName(name)) {
            soundRecorded = true;
            continue;
        }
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
    FileError error = FileError::None;
    if (auto file = files.Open(kEarlierRecordFile, FileAccess::Read, FileCreation::OpenExisting,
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
            files.Delete(kEarlierRecordFile);
        }
    }

    // This copy's own record first: it never holds more than the list, so
    // all of it fits.
    const std::u16string& own = list.RecordName();
    std::stable_partition(found.begin(), found.end(),
                          [&own](const Found& f) { return f.name == own; });

    OpenProcesses looks(desktop, excludedPaths);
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
                looks.IdentityOf(entry.window) == entry.identity && list.IndexOf(entry.window) < 0;
            if (!ours) {
                if (f.name == own) ownTakenWhole = false;
                continue;
            }
            // Beyond the list's entries a window stays in its record, which
            // keeps only those: it is in one place or the other, and the next
            // start takes it back.
            if (!list.Add(entry)) {
                f.left.entries.push_back(entry);
                continue;
            }
            ++f.taken;
        }
        if (f.taken > 0) passwordRequired = passwordRequired || f.record.passwordRequired;
    }

    bool written = true;
    const int count = list.Count();  // taken back, from an empty list
    if (count > 0) {
        // What the user locked stays locked: the restore asks as the ended
        // run's would have, and the record says so from its first write.
        if (passwordRequired) list.SetPasswordRequired(true);
        // Written again only when it changed: when it holds windows of
        // another record, or lost some of its own.
        bool changed = !ownTakenWhole;
        for (const Found& f : found) changed = changed || (f.taken > 0 && f.name != own);
        if (changed) written = list.Record();
    } else {
        list.DeleteRecord();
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
                if (f.left.entries.empty()) files.Delete(kEarlierRecordFile);
                continue;
            }
            if (f.taken == 0 || f.name == own) continue;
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
