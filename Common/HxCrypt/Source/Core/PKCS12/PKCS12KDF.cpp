/*
 * Derives PKCS#12 bytes with SHA-1, leaving the iteration check and the work to
 * pkcs12DeriveKeyWith, which takes any digest.
 */
#include <HxCrypt/PKCS12/PKCS12KDF.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/PKCS12/PKCS12MacKey.h>

namespace HxCrypt {

HxUtil::CMemBlob pkcs12DeriveKey(const HxUtil::IConstMem& salt, const HxUtil::IConstMem& password,
                                 uint32_t iterations, uint32_t n, uint8_t id) {
    return pkcs12DeriveKeyWith(SHA1AlgorithmID(), salt, password, iterations, n, id);
}

} // namespace HxCrypt
