// The PKCS#1 v1.5 RSA operation shared by encryption, decryption, signing and signature
// recovery, and the back-end keys made for each operation.
#pragma once
#include "BSafe/KitKey.h"

#include <HxUtil/MemBlob.h>

namespace HxCrypt {

class CPublicKey;
class CPrivateKey;

// A back-end key made from the SubjectPublicKeyInfo: RSA from the modulus and exponent, DSA
// from the DER (parameters required, 0x2200000b).
BSafe::KitKey MakeKitPublicKey(const CPublicKey& key);
// A back-end key made from the PrivateKeyInfo without its attributes.
BSafe::KitKey MakeKitPrivateKey(const CPrivateKey& key);

enum class RSADirection { Encrypt, Decrypt };

// Encrypt: at most k - 11 bytes (0x22000009); decrypt: left-padded to k bytes, more is
// refused (0x22000009).  Bytes without storage fail with 0x10000009; no bytes give none.
HxUtil::CMemBlob RunRSA(const BSafe::KitKey& key, bool privateKey, RSADirection direction,
                        const HxUtil::IConstMem& bytes);

} // namespace HxCrypt
