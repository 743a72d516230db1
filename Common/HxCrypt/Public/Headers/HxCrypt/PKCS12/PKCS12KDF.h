// The PKCS#12 key derivation (RFC 7292 appendix B.2, SHA-1) and DES key parity.
#pragma once
#include <HxUtil/MemBlob.h>

#include <cstdint>

namespace HxCrypt {

// Purpose identifiers of the derivation.
constexpr uint8_t kPKCS12KeyID = 1;
constexpr uint8_t kPKCS12IVID = 2;
constexpr uint8_t kPKCS12MacID = 3;

// n bytes derived from the salt and the password bytes (used exactly as given) with the given
// iteration count (0 counts as 1; above kMaxPasswordIterations it raises kIterationCountTooLarge)
// and purpose identifier.
HxUtil::CMemBlob pkcs12DeriveKey(const HxUtil::IConstMem& salt, const HxUtil::IConstMem& password,
                                 uint32_t iterations, uint32_t n, uint8_t id);

// Sets every byte to odd parity in place; true when no 8-byte block is one of the 4 weak and
// 12 semi-weak DES keys.  The length is a multiple of 8.
bool setDESKeyParity(uint8_t* key, uint32_t length);
inline bool setDESParityAndCheckWeak(uint8_t* key, uint32_t length) {
    return setDESKeyParity(key, length);
}

} // namespace HxCrypt
