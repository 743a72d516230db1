// Four bytes of a byte string read as a big-endian number, as file formats store them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarv::host {

// The caller makes sure that at + 4 bytes are there.
inline uint32_t BigEndian32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = at; i < at + 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    return v;
}

} // namespace tarv::host
