#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hiding/OpenProcesses.h"
#include "platform/Types.h"

namespace drovaly {

// The record of the hide in progress, so that a run that ends while windows
// are hidden (an exit, a crash, a kill, a logoff) leaves them to the next run
// instead of losing them. Unlike the journal it holds one hide only, and with
// each handle the identity of its owner and what the hide did with it. It
// lives in a value of the user's session (handles mean nothing after a
// restart). Earlier versions kept it in this file next to the executable,
// which a start still reads once; today's record is never written there.
inline constexpr char kEarlierRecordFile[] = "hidden.dat";

// What a listed window is to the hide.
enum : std::uint32_t {
    kEntryHidden = 1,        // asked to hide: the restore shows it again
    kEntryFocus = 2,         // had the keyboard focus at the trigger
    kEntryAfterTrigger = 4,  // found after the trigger: by a follow-up pass or the watch
};

struct HiddenRecordEntry {
    Hwnd32 window = 0;
    WindowIdentity identity;
    std::uint32_t flags = kEntryHidden;
    bool operator==(const HiddenRecordEntry& other) const {
        return window == other.window && identity == other.identity && flags == other.flags;
    }
};

struct HiddenRecord {
    bool passwordRequired = false;  // the restore must ask for the password
    std::vector<HiddenRecordEntry> entries;
};

// The records' checksum: FNV-1a, 32 bits.
std::uint32_t Fnv1a(const unsigned char* bytes, std::size_t size);

// Layout, little-endian: "DVHD", version 2, flags (bit 0: password), count,
// count entries of handle (4), process id (4), process creation time (8) and
// the entry's flags (4), then an FNV-1a checksum of every byte before it.
// Version 1, which had no entry flags, is still read: its entries were all
// hidden or visible windows of listed programs, told apart by the start.
std::string EncodeHiddenRecord(const HiddenRecord& record);

// False for anything but a whole, undamaged record of 1 to capacity entries.
bool DecodeHiddenRecord(const std::string& bytes, int capacity, HiddenRecord& record);

}  // namespace drovaly
