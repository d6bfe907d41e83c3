#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "hiding/ProcessLooks.h"
#include "platform/Types.h"

namespace drovaly {

// The record of the hide in progress, next to the executable, so that a run
// that ends while windows are hidden (an exit, a crash, a kill, a logoff)
// leaves them to the next run instead of losing them. Unlike the journal it
// holds one hide only, and with each handle the identity of its owner.
inline constexpr char kHiddenRecordFile[] = "hidden.dat";
inline constexpr char kHiddenRecordTempFile[] = "hidden.dat.new";

struct HiddenRecordEntry {
    Hwnd32 window = 0;
    WindowIdentity identity;
    bool operator==(const HiddenRecordEntry& other) const {
        return window == other.window && identity == other.identity;
    }
};

struct HiddenRecord {
    bool passwordRequired = false;  // the restore must ask for the password
    std::vector<HiddenRecordEntry> entries;
};

// Layout, little-endian: "DVHD", version 1, flags (bit 0: password), count,
// count entries of handle (4), process id (4) and process creation time (8),
// then an FNV-1a checksum of every byte before it.
std::string EncodeHiddenRecord(const HiddenRecord& record);

// False for anything but a whole, undamaged record of 1 to capacity entries.
bool DecodeHiddenRecord(const std::string& bytes, int capacity, HiddenRecord& record);

}  // namespace drovaly
