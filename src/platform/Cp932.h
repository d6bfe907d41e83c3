#pragma once
#include <cstddef>

namespace drovaly {

// Whether the byte starts a double-byte character of code page 932; the byte
// after it belongs to the same character, whatever its value.
inline bool IsCp932LeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The width in bytes of the character that begins at text[i]: 2 for a lead
// byte with its trail byte, 1 otherwise. A lead byte at the very end of the
// text has no trail byte and stands alone. Every walk over code page 932
// text steps by this.
inline std::size_t Cp932CharWidth(const char* text, std::size_t i, std::size_t length) {
    return IsCp932LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < length ? 2 : 1;
}

}  // namespace drovaly
