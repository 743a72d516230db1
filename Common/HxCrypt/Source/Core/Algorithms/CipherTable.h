// The cipher table: the algorithms a symmetric cipher run accepts, with their key lengths.
#pragma once
#include "BSafe/KitCipher.h"
#include "BSafe/KitDigest.h"

#include <cstdint>

namespace HxCrypt {

class COID;

enum class CipherKind {
    Plain,       // the key is the cipher key; the parameters carry the IV
    PasswordPBE, // PKCS#5 v1.5: the key is a password; the parameters carry salt and iterations
};

struct CipherRow {
    uint32_t oidRow;
    uint32_t minKey, maxKey, defaultKey; // bytes
    CipherKind kind;
    BSafe::KitCipherType cipher;
    uint32_t pbeDigestRow; // PKCS#5 rows: the digest of the key derivation
};

// Null when the identifier has no row.
const CipherRow* FindCipherRow(const COID& algorithm);

} // namespace HxCrypt
