// The PKCS#12 key derivation (RFC 7292 appendix B.2) under any digest the digest layer offers,
// as a MAC key is derived with the digest its MAC names.
#pragma once
#include <HxUtil/MemBlob.h>

#include <cstdint>

namespace HxCrypt {

class CAlgorithmID;

// n bytes for the purpose identifier (1 key, 2 IV, 3 MAC) from the salt and the password bytes,
// used exactly as given; an iteration count of 0 counts as 1, one above kMaxPasswordIterations
// raises kIterationCountTooLarge (HxCrypt/PasswordIterations.h) before anything is hashed.
HxUtil::CMemBlob pkcs12DeriveKeyWith(const CAlgorithmID& digest, const HxUtil::IConstMem& salt,
                                     const HxUtil::IConstMem& password, uint32_t iterations,
                                     uint32_t n, uint8_t id);

} // namespace HxCrypt
