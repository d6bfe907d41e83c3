/*
 * Keeps the hide's window list in a fixed array whose first count_ slots are live, and saves it as
 * one session value named after the executable. Add appends, Drop compacts in place, and Record
 * encodes the whole list after a change, deleting the value once the list is empty. The first
 * failed write of a run waits in failurePending_ until FailureToTell takes it.
 */
#include "hiding/HiddenList.h"

#include <algorithm>
#include <utility>

namespace drovaly {

int HiddenList::IndexOf(Hwnd32 window) const {
    for (int i = 0; i < count_; ++i) {
        if (entries_[i].window == window) return i;
    }
    return -1;
}

std::vector<Hwnd32> HiddenList::Windows() const {
    std::vector<Hwnd32> windows;
    windows.reserve(static_cast<std::size_t>(count_));
    for (const HiddenRecordEntry& entry : *this) windows.push_back(entry.window);
    return windows;
}

bool HiddenList::Add(const HiddenRecordEntry& entry) {
    if (Full()) return false;
    entries_[count_++] = entry;
    return true;
}

// One pass with a cursor d into indexes, so they must be ascending: count 5 and indexes {1,3} move
// entries 0, 2, 4 into slots 0 to 2 and leave count 3.
void HiddenList::Drop(const std::vector<int>& indexes) {
    int kept = 0;
    std::size_t d = 0;
    for (int i = 0; i < count_; ++i) {
        if (d < indexes.size() && indexes[d] == i) {
            ++d;
            continue;
        }
        entries_[kept++] = entries_[i];
    }
    count_ = kept;
}

const std::u16string& HiddenList::RecordName() {
    if (!recordName_) {
        std::u16string path;
        // A failed lookup is cached too, so the path is asked at most once a run.
        if (!module_.ExecutablePath(path)) path.clear();
        recordName_ = std::move(path);
    }
    return *recordName_;
}

bool HiddenList::Record() {
    if (count_ == 0) {
        DeleteRecord();
        return true;
    }
    HiddenRecord record;
    record.passwordRequired = passwordRequired_;
    record.entries.assign(begin(), end());
    // One value replaced in one step: a crash at any moment leaves the last
    // whole record.
    if (registry_.WriteSessionValue(RecordName(), EncodeHiddenRecord(record))) return true;
    // Only the first failure of a run raises the pending flag, so the user hears of it at most
    // once.
    if (!failureTold_) {
        failureTold_ = true;
        failurePending_ = true;
    }
    return false;
}

void HiddenList::DeleteRecord() { registry_.DeleteSessionValue(RecordName()); }

bool HiddenList::FailureToTell() {
    const bool tell = failurePending_;
    failurePending_ = false;
    return tell;
}

std::vector<WindowIdentity> HiddenPrograms(const HiddenList& list, std::uint32_t self) {
    std::vector<WindowIdentity> programs;
    for (const HiddenRecordEntry& entry : list) {
        const WindowIdentity& owner = entry.identity;
        if ((entry.flags & kEntryHidden) == 0 || owner.processId == self ||
            owner.processCreated == 0) {
            continue;
        }
        // A linear search on the whole identity: each owner keeps the place of its first hidden
        // entry.
        if (std::find(programs.begin(), programs.end(), owner) == programs.end()) {
            programs.push_back(owner);
        }
    }
    return programs;
}

}  // namespace drovaly
