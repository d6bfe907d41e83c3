#pragma once

namespace drovaly {

// Whether the byte starts a double-byte character of code page 932; the byte
// after it belongs to the same character, whatever its value.
inline bool IsCp932LeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace drovaly
