/*
 * Turns a record of mutes into bytes and back: the encoder sizes the whole string up front and
 * writes a fixed head, one block per entry and a trailing FNV-1a checksum. The decoder checks the
 * magic, version, checksum, count and each entry's bounds, and writes into the caller's record
 * only when every check passes.
 */
#include "hiding/SoundRecord.h"

#include <cstring>
#include <utility>

#include "hiding/HiddenRecord.h"
#include "platform/LittleEndian.h"

namespace drovaly {
namespace {

constexpr char kMagic[4] = {'D', 'V', 'S', 'D'};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kOurs = 1;
// Magic 4 + version 4 + hiddenAt 8 + count 4 = 20 bytes; an entry head is id 4 + creation time 8 +
// flags 4 + length 4 = 20.
constexpr std::size_t kHeadSize = 20;
constexpr std::size_t kEntryHeadSize = 20;
constexpr std::size_t kChecksumSize = 4;

}  // namespace

// A name exactly equal to the suffix also matches.
bool IsSoundRecordName(const std::u16string& name) {
    const std::u16string suffix = kSoundRecordSuffix;
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string EncodeSoundRecord(const SoundRecord& record) {
    std::size_t body = kHeadSize;
    // Each UTF-16 unit takes two bytes: one entry of 3 units gives 20 + 20 + 6 = 46 body bytes,
    // and 50 bytes with the checksum.
    for (const SoundRecordEntry& e : record.entries) body += kEntryHeadSize + 2 * e.session.size();
    std::string out(body + kChecksumSize, '\0');
    auto* p = reinterpret_cast<unsigned char*>(&out[0]);
    std::memcpy(p, kMagic, 4);
    PutLe32(p + 4, kVersion);
    PutLe64(p + 8, record.hiddenAt);
    PutLe32(p + 16, static_cast<std::uint32_t>(record.entries.size()));
    unsigned char* entry = p + kHeadSize;
    for (const SoundRecordEntry& e : record.entries) {
        PutLe32(entry, e.identity.processId);
        PutLe64(entry + 4, e.identity.processCreated);
        PutLe32(entry + 12, e.ours ? kOurs : 0);
        PutLe32(entry + 16, static_cast<std::uint32_t>(e.session.size()));
        entry += kEntryHeadSize;
        for (char16_t unit : e.session) {
            entry[0] = static_cast<unsigned char>(unit & 0xFF);
            entry[1] = static_cast<unsigned char>(unit >> 8);
            entry += 2;
        }
    }
    PutLe32(p + body, Fnv1a(p, body));
    return out;
}

bool DecodeSoundRecord(const std::string& bytes, int capacity, SoundRecord& record) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size < kHeadSize + kChecksumSize) return false;
    if (std::memcmp(p, kMagic, 4) != 0 || GetLe32(p + 4) != kVersion) return false;
    const std::size_t body = size - kChecksumSize;
    // The checksum is checked before any count or length is trusted, so a damaged string fails
    // here.
    if (GetLe32(p + body) != Fnv1a(p, body)) return false;
    const std::uint32_t count = GetLe32(p + 16);
    if (count > static_cast<std::uint32_t>(capacity)) return false;

    std::vector<SoundRecordEntry> entries;
    std::size_t at = kHeadSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        // at never passes body, because each advance is checked first, so this subtraction cannot
        // wrap.
        if (body - at < kEntryHeadSize) return false;
        const unsigned char* entry = p + at;
        const std::uint32_t flags = GetLe32(entry + 12);
        const std::uint32_t length = GetLe32(entry + 16);
        if ((flags & ~kOurs) != 0 || length == 0 || length > kSessionIdLimit) return false;
        at += kEntryHeadSize;
        // Halving the remainder avoids the product 2 * length and rejects a lone odd byte.
        if ((body - at) / 2 < length) return false;
        std::u16string session(length, u'\0');
        for (std::size_t k = 0; k < length; ++k) {
            session[k] = static_cast<char16_t>(p[at + 2 * k] | (p[at + 2 * k + 1] << 8));
        }
        at += 2 * static_cast<std::size_t>(length);
        entries.push_back(SoundRecordEntry{std::move(session),
                                           WindowIdentity{GetLe32(entry), GetLe64(entry + 4)},
                                           (flags & kOurs) != 0});
    }
    // Bytes left between the last entry and the checksum make the record invalid.
    if (at != body) return false;
    // Filled only once the whole record has passed.
    record.hiddenAt = GetLe64(p + 8);
    record.entries = std::move(entries);
    return true;
}

}  // namespace drovaly
