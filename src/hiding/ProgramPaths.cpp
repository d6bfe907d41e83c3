// Program paths compared as the excluded list compares them: code page 932
// text, the case of single-byte letters ignored.
#include "hiding/ProgramPaths.h"

#include <cstring>

#include "platform/Cp932.h"

namespace drovaly {
namespace {

constexpr int kPathBufferSize = 260;

}  // namespace

void LowerSingleByteLetters(char* text, std::size_t length) {
    // The trail byte belongs to its character, whatever its value.
    for (std::size_t i = 0; i < length; i += Cp932CharWidth(text, i, length)) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 'A' && byte <= 'Z') text[i] = static_cast<char>(byte + 0x20);
    }
}

namespace {

// Whether the part of path from `from` on equals the same part of one of the
// entries, ignoring the case of single-byte letters; part gives where each
// text's part begins.
template <typename Part>
bool PartMatchesAny(const char* path, const std::vector<std::string>& entries, Part part) {
    const std::size_t length = std::strlen(path);
    const std::size_t from = part(path, length);
    const std::size_t size = length - from;
    char lowered[kPathBufferSize];
    if (size >= sizeof lowered) return false;
    std::memcpy(lowered, path + from, size);
    LowerSingleByteLetters(lowered, size);

    char entry[kPathBufferSize];
    for (const std::string& candidate : entries) {
        const std::size_t start = part(candidate.c_str(), candidate.size());
        // An entry part of another length can never be equal.
        if (candidate.size() - start != size) continue;
        std::memcpy(entry, candidate.data() + start, size);
        LowerSingleByteLetters(entry, size);
        if (std::memcmp(entry, lowered, size) == 0) return true;
    }
    return false;
}

}  // namespace

bool PathMatchesAny(const char* path, const std::vector<std::string>& entries) {
    return PartMatchesAny(path, entries, [](const char*, std::size_t) { return std::size_t{0}; });
}

std::size_t FileNameStart(const char* path, std::size_t length) {
    std::size_t start = 0;
    // A trail byte of 0x5C is no backslash.
    for (std::size_t i = 0; i < length; i += Cp932CharWidth(path, i, length)) {
        if (path[i] == '\\') start = i + 1;
    }
    return start;
}

bool FileNameMatchesAny(const char* path, const std::vector<std::string>& entries) {
    return PartMatchesAny(path, entries, &FileNameStart);
}

}  // namespace drovaly
