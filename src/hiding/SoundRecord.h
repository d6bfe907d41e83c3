#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hiding/OpenProcesses.h"

namespace drovaly {

// The audio sessions a hide has met, at most this many at once.
inline constexpr int kSoundEntriesCapacity = 256;
// The longest session identifier kept, in UTF-16 units; a longer one is
// never muted.
inline constexpr std::size_t kSessionIdLimit = 1024;
// The record of what a hide muted is the value of the windows' record's name
// with this after it: a name no executable's path can have, and a record
// that no version's windows record reader takes for one of its own.
inline constexpr char16_t kSoundRecordSuffix[] = u"|sound";

// Whether a value of the session's key is a record of mutes.
bool IsSoundRecordName(const std::u16string& name);

// One audio session of a hidden program, as the hide met it.
struct SoundRecordEntry {
    std::u16string session;   // its instance identifier
    WindowIdentity identity;  // its process
    // Muted by Drovaly, which unmutes it at the restore. Otherwise it is the
    // user's: muted before the hide, or unmuted by hand while hidden, and
    // never touched.
    bool ours = false;
    bool operator==(const SoundRecordEntry& other) const {
        return session == other.session && identity == other.identity && ours == other.ours;
    }
};

struct SoundRecord {
    // When the desk was hidden, in the units of process creation times: a
    // process of a hidden program's executable that began later is not muted.
    std::uint64_t hiddenAt = 0;
    std::vector<SoundRecordEntry> entries;
};

// Layout, little-endian: "DVSD", version 1, hiddenAt (8), count (4), count
// entries of process id (4), process creation time (8), flags (4, bit 0:
// ours), identifier length (4) and the identifier in UTF-16, then an FNV-1a
// checksum of every byte before it.
std::string EncodeSoundRecord(const SoundRecord& record);

// False for anything but a whole, undamaged record of at most capacity
// entries.
bool DecodeSoundRecord(const std::string& bytes, int capacity, SoundRecord& record);

}  // namespace drovaly
