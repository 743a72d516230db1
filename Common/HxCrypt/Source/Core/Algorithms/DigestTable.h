// The digest table: which digest runs for which identifier, with its sizes.
#pragma once
#include "BSafe/KitDigest.h"

#include <cstdint>

namespace HxCrypt {

class CAlgorithmID;

struct DigestRow {
    uint32_t oidRow;
    bool ownRipemd;                 // RIPEMD-160 runs in the library's own routine
    BSafe::KitDigestType kitDigest; // the back-end digest otherwise
    uint32_t hmacBlockSize;
    uint32_t digestSize;
};

// The row of a digest identifier (not mapped from a signature algorithm); null when none.
const DigestRow* FindDigestRow(const CAlgorithmID& digestAlgorithm);

} // namespace HxCrypt
