/*
 * Runs one digest context through the whole chain and wipes each intermediate digest once its
 * successor exists.
 */
#include "PBKDF1.h"

#include "BlobWipe.h"
#include "CryptRows.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/PKCS12/PasswordIterations.h>

#include <cstring>

namespace HxCrypt {

BSafe::SecureBuffer DerivePBKDF1(uint32_t digestRow, const HxUtil::IConstMem& password,
                                 const HxUtil::IConstMem& salt, uint32_t iterations) {
    requireIterationCount(iterations);
    CDigestContext digest(MakeAlgorithmWithNull(digestRow));
    digest.update(password);
    digest.update(salt);
    HxUtil::CMemBlob t = digest.final();
    // The digest above counts as the first iteration, so a count of 3 runs this loop twice.
    for (uint32_t i = 1; i < iterations; ++i) {
        digest.update(t);
        HxUtil::CMemBlob next = digest.final();
        t.Swap(next);
        WipeBlob(next);
    }
    // Exactly 16 bytes are read, so the digest must be at least that long.
    BSafe::SecureBuffer derived(static_cast<const uint8_t*>(t.Data()), 16);
    WipeBlob(t);
    return derived;
}

} // namespace HxCrypt
