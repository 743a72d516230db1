// The stored form of the well-known identifier table.
#pragma once
#include <HxCrypt/Algorithms/OID.h>

#include <cstdint>

namespace HxCrypt {

struct OIDTableEntry {
    uint8_t size = 0;
    uint8_t bytes[15] = {};
};

// The row's contents octets; a row past the table has none.
const OIDTableEntry& OIDTableEntryAt(uint32_t row);

} // namespace HxCrypt
