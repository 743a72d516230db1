// The bound on password-based iteration counts.  Every count taken from a file (the MAC of a
// PKCS#12 file, its encrypted contents and shrouded keys, PKCS#5 v1.5, PBES2 with PBKDF2 and
// the PKCS#12 encryption schemes) is checked against it before any key is derived, so that a
// crafted file cannot hold the caller in a derivation of minutes.
#pragma once
#include <cstdint>

namespace HxCrypt {

// The largest count accepted.
constexpr uint64_t kMaxPasswordIterations = 1000000;

// A count above kMaxPasswordIterations: the input is malformed.  Raised before any key is
// derived, as the cause of the reading or decryption code of the operation that met it.
constexpr uint32_t kIterationCountTooLarge = 0x2200002Au;

// Raises HxUtil::SimpleException kIterationCountTooLarge (source file `PBE`) when the count is
// above the bound.
void requireIterationCount(uint64_t count);

} // namespace HxCrypt
