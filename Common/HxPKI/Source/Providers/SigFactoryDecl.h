// The signature factory, as the file provider calls it: a new creator of the kind for the
// signer's certificate and key (taken over), signing with the digest algorithm; the caller
// owns it.  A kind without a creator deletes the key and fails with 0x30000181.
#pragma once
#include <HxPKI/SigCreator.h>

#include <cstdint>

namespace HxCrypt {
class CAlgorithmID;
class CCert;
class IPrivateKey;
} // namespace HxCrypt

namespace HxPKI {

class SigFactory {
public:
    static ISigCreator* Create(int32_t kind, const HxCrypt::CCert& certificate,
                               HxCrypt::IPrivateKey* privateKey,
                               const HxCrypt::CAlgorithmID& digestAlgorithm);
};

} // namespace HxPKI
