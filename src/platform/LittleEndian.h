/*
 * Puts and reads unsigned 32- and 64-bit integers as little-endian bytes using shifts, so the
 * layout does not depend on the machine's byte order; a 64-bit value keeps its low half first.
 */
#pragma once
#include <cstdint>

namespace drovaly {

// The system's files hold little-endian integers, whatever the machine.
inline void PutLe32(unsigned char* out, std::uint32_t value) {
    // Byte i takes bits 8i to 8i+7: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline std::uint32_t GetLe32(const unsigned char* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

inline void PutLe64(unsigned char* out, std::uint64_t value) {
    PutLe32(out, static_cast<std::uint32_t>(value));
    PutLe32(out + 4, static_cast<std::uint32_t>(value >> 32));
}

inline std::uint64_t GetLe64(const unsigned char* in) {
    return static_cast<std::uint64_t>(GetLe32(in)) | static_cast<std::uint64_t>(GetLe32(in + 4))
                                                         << 32;
}

}  // namespace drovaly
