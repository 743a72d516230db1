// New RSA and DSA key pairs, and RSA and DSA public keys from their components.
#pragma once
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxCrypt/Keys/PublicKey.h>

#include <cstdint>

namespace HxCrypt {

struct CKeyPair {
    CPublicKey publicKey;
    CPrivateKey privateKey;
};

// A new key pair for rsaEncryption or id-dsa; bits 0 gives 1024.  RSA takes 512 to 2048 bits,
// DSA 512 to 2048 (0x22000007 otherwise); code 0x21000017 on failure.
CKeyPair generateKeyPair(const COID& keyAlgorithm, uint32_t bits);

// Components are unsigned big-endian integers.
CPublicKey makeRSAPublicKey(const HxUtil::IConstMem& modulus, const HxUtil::IConstMem& exponent);
CPublicKey makeDSAPublicKey(const HxUtil::IConstMem& p, const HxUtil::IConstMem& q,
                            const HxUtil::IConstMem& g, const HxUtil::IConstMem& y,
                            const HxUtil::IConstMem& seed, uint32_t counter);

} // namespace HxCrypt
