/*
 * Turns a HiddenRecord into bytes and back: a 16-byte head, fixed-size entries, then a 32-bit
 * FNV-1a checksum of every byte before it. Encoding always writes version 2 with 20-byte entries.
 * Decoding also reads version 1's 16-byte entries, and it checks size, magic, version, flags,
 * count and checksum before it fills the output.
 */
#include "hiding/HiddenRecord.h"

#include <cstring>
#include <utility>

#include "platform/LittleEndian.h"

namespace drovaly {
namespace {

constexpr char kMagic[4] = {'D', 'V', 'H', 'D'};
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kVersionWithoutEntryFlags = 1;
constexpr std::uint32_t kPasswordFlag = 1;
constexpr std::uint32_t kEntryFlags = kEntryHidden | kEntryFocus | kEntryAfterTrigger;
constexpr std::size_t kHeadSize = 16;
constexpr std::size_t kEntrySize = 20;
constexpr std::size_t kEntrySizeWithoutFlags = 16;
constexpr std::size_t kChecksumSize = 4;

}  // namespace

// The offset basis, then for each byte an XOR followed by a multiply by the prime, wrapping modulo
// 2^32 in the unsigned type.
std::uint32_t Fnv1a(const unsigned char* bytes, std::size_t size) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    return hash;
}

std::string EncodeHiddenRecord(const HiddenRecord& record) {
    // Three entries give 16 + 60 = 76 body bytes and 80 in all. An empty record still encodes,
    // though decoding refuses a count of 0.
    const std::size_t body = kHeadSize + kEntrySize * record.entries.size();
    std::string out(body + kChecksumSize, '\0');
    auto* p = reinterpret_cast<unsigned char*>(&out[0]);
    std::memcpy(p, kMagic, 4);
    PutLe32(p + 4, kVersion);
    PutLe32(p + 8, record.passwordRequired ? kPasswordFlag : 0);
    PutLe32(p + 12, static_cast<std::uint32_t>(record.entries.size()));
    unsigned char* entry = p + kHeadSize;
    for (const HiddenRecordEntry& e : record.entries) {
        PutLe32(entry, e.window);
        PutLe32(entry + 4, e.identity.processId);
        PutLe64(entry + 8, e.identity.processCreated);
        PutLe32(entry + 16, e.flags);
        entry += kEntrySize;
    }
    PutLe32(p + body, Fnv1a(p, body));
    return out;
}

bool DecodeHiddenRecord(const std::string& bytes, int capacity, HiddenRecord& record) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // The length is checked before the head is read, so a short value is never read past its end.
    if (bytes.size() < kHeadSize + kChecksumSize) return false;
    if (std::memcmp(p, kMagic, 4) != 0) return false;
    const std::uint32_t version = GetLe32(p + 4);
    if (version != kVersion && version != kVersionWithoutEntryFlags) return false;
    const std::size_t entrySize = version == kVersion ? kEntrySize : kEntrySizeWithoutFlags;
    const std::uint32_t flags = GetLe32(p + 8);
    const std::uint32_t count = GetLe32(p + 12);
    if ((flags & ~kPasswordFlag) != 0) return false;
    // count is capped by capacity before it is multiplied, so body stays small. Then the size must
    // match exactly: a version 1 record of 2 entries takes 16 + 32 + 4 = 52 bytes.
    if (count == 0 || count > static_cast<std::uint32_t>(capacity)) return false;
    const std::size_t body = kHeadSize + entrySize * count;
    if (bytes.size() != body + kChecksumSize) return false;
    if (GetLe32(p + body) != Fnv1a(p, body)) return false;

    std::vector<HiddenRecordEntry> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* entry = p + kHeadSize + entrySize * i;
        // Version 1 has no entry flags, so each of its entries is taken as hidden. Any unknown bit
        // rejects the whole record.
        const std::uint32_t entryFlags = version == kVersion ? GetLe32(entry + 16) : kEntryHidden;
        if ((entryFlags & ~kEntryFlags) != 0) return false;
        entries.push_back(HiddenRecordEntry{
            GetLe32(entry), WindowIdentity{GetLe32(entry + 4), GetLe64(entry + 8)}, entryFlags});
    }
    // Filled only once the whole record has passed.
    record.passwordRequired = (flags & kPasswordFlag) != 0;
    // The output is moved in only after every entry has passed.
    record.entries = std::move(entries);
    return true;
}

}  // namespace drovaly
