#pragma once
#include <cstdint>
#include <string>

namespace drovaly::testbytes {

// A 32-bit little-endian integer as the system's files hold it.
inline std::string Le32(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return out;
}

// A text record of settings.dat: length with the terminator, text, zero.
inline std::string TextRecord(const std::string& t) {
    return Le32(static_cast<std::uint32_t>(t.size() + 1)) + t + '\0';
}

}  // namespace drovaly::testbytes
