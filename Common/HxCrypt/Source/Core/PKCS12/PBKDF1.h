// PKCS#5 v1.5 key derivation (PBKDF1): the digest of password and salt, digested again for
// every further iteration.
#pragma once
#include "BSafe/SecureBuffer.h"

#include <HxUtil/MemBlob.h>

#include <cstdint>

namespace HxCrypt {

// The first 16 bytes of the derived key (the DES or RC2 key, then the IV); a count above
// kMaxPasswordIterations raises kIterationCountTooLarge before anything is hashed.
BSafe::SecureBuffer DerivePBKDF1(uint32_t digestRow, const HxUtil::IConstMem& password,
                                 const HxUtil::IConstMem& salt, uint32_t iterations);

} // namespace HxCrypt
