#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace drovaly {

// Lowers the letters A to Z of a code page 932 text in place, leaving both
// bytes of every double-byte character as they are.
void LowerSingleByteLetters(char* text, std::size_t length);

// Whether the executable path equals one of the entries, ignoring the case of
// single-byte letters.
bool PathMatchesAny(const char* path, const std::vector<std::string>& entries);

// Whether the file name of the path (after its last backslash) equals the
// file name of one of the entries, compared as PathMatchesAny compares.
bool FileNameMatchesAny(const char* path, const std::vector<std::string>& entries);

// Where the file name of a code page 932 path begins: after its last
// backslash that is not the second byte of a double-byte character.
std::size_t FileNameStart(const char* path, std::size_t length);

}  // namespace drovaly
