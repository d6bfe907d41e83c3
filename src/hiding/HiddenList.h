#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hiding/HiddenRecord.h"
#include "platform/System.h"
#include "platform/Types.h"

namespace drovaly {

inline constexpr int kHiddenWindowsCapacity = 1024;

// The windows a hide listed (the system's HiddenWindows, with HiddenCount as
// Count()): one entry each, with its owner's identity and what the hide did
// with it. It holds every window the walk took, also those of excluded
// programs, which are listed but never hidden (their entries lack
// kEntryHidden). The hide, the watch and the recovery add to it, the watch
// drops the entries of windows that are gone, the restore reads it; each
// change is recorded through Record(), which keeps the record of the hide in
// progress in the user's session.
class HiddenList {
public:
    HiddenList(IRegistry& registry, IModule& module) : registry_(registry), module_(module) {}

    int Count() const { return count_; }
    bool Full() const { return count_ >= kHiddenWindowsCapacity; }
    const HiddenRecordEntry& operator[](int index) const { return entries_[index]; }
    const HiddenRecordEntry* begin() const { return entries_.data(); }
    const HiddenRecordEntry* end() const { return entries_.data() + count_; }
    // The index of the window's entry; -1 when it is not listed.
    int IndexOf(Hwnd32 window) const;
    // The listed handles, in the list's order.
    std::vector<Hwnd32> Windows() const;

    // Adds an entry at the end; false (nothing added) when the list is full.
    bool Add(const HiddenRecordEntry& entry);
    // Drops the entries at the indexes (ascending), keeping the order of the
    // rest: the desk's windows bottom first at the restore, then the later ones.
    void Drop(const std::vector<int>& indexes);
    void Clear() { count_ = 0; }

    // Whether the restore asks for the password (the system's
    // PasswordRequired); the record keeps it.
    bool PasswordRequired() const { return passwordRequired_; }
    void SetPasswordRequired(bool required) { passwordRequired_ = required; }

    // Writes the record of the hide in progress as the list is now (an empty
    // list: no record). False when it could not be written: the failure is
    // kept for FailureToTell, once a run.
    bool Record();
    void DeleteRecord();
    // The name of this copy's record among the session's values: its
    // executable, so that copies in other folders keep records of their own.
    // Asked once a run.
    const std::u16string& RecordName();
    // True once after a write failed, the first time in this run: the
    // restore then tells the user, never while the desk is hidden.
    bool FailureToTell();

private:
    IRegistry& registry_;
    IModule& module_;
    std::array<HiddenRecordEntry, kHiddenWindowsCapacity> entries_{};
    int count_ = 0;
    bool passwordRequired_ = false;
    std::optional<std::u16string> recordName_;
    bool failureTold_ = false;
    bool failurePending_ = false;
};

// The hidden programs of the list: the owners of the windows it hid, each by
// its whole identity, in the list's order. A new process of the same
// executable, or one that got a hidden program's id, is not one of them; an
// owner known only by its id (it could not be opened) may be any process by
// now, and Drovaly's own process (self) is never one.
std::vector<WindowIdentity> HiddenPrograms(const HiddenList& list, std::uint32_t self);

}  // namespace drovaly
