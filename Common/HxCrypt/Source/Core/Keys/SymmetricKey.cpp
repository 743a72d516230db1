/*
 * Stores symmetric key bytes in a CSecData and generates random keys that fit a cipher's table
 * row.
 */
#include <HxCrypt/Keys/SymmetricKey.h>

#include "BSafe/OperationGuard.h"
#include "BSafe/SecureBuffer.h"
#include "CipherTable.h"
#include "CryptRows.h"

#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/PKCS12/PKCS12KDF.h>
#include <HxCrypt/Algorithms/Random.h>

namespace HxCrypt {

CSymmetricKey::CSymmetricKey() = default;

CSymmetricKey::CSymmetricKey(const HxUtil::IConstMem& bytes) : secret_(bytes) {}

CSymmetricKey::CSymmetricKey(const CSymmetricKey& other) = default;

CSymmetricKey& CSymmetricKey::operator=(const CSymmetricKey& other) {
    // Copying into a local first keeps the old secret if the copy throws, and makes
    // self-assignment harmless.
    CSecData copy(other.secret_);
    secret_ = copy;
    return *this;
}

CSymmetricKey::~CSymmetricKey() = default;

CSymmetricKey makeSymmetricKey(const COID& algorithm, uint32_t n) {
    const CipherRow* row = FindCipherRow(algorithm);
    BSafe::RequireLayer(row != nullptr, 0x22000005, __LINE__);
    // Zero asks for the cipher's default length and is replaced before the range check.
    if (n == 0) n = row->defaultKey;
    BSafe::RequireLayer(n >= row->minKey && n <= row->maxKey, 0x22000007, __LINE__);
    BSafe::SecureBuffer bytes(n);
    const bool des = row->oidRow == OIDRow::kDesCBC || row->oidRow == OIDRow::kDesEde3Cbc;
    // For DES and triple DES, fresh bytes are drawn until setDESKeyParity() accepts them.
    do {
        generateRandom(bytes.data(), n);
    } while (des && !setDESKeyParity(bytes.data(), n));
    return CSymmetricKey(HxUtil::CConstMem(bytes.data(), n));
}

} // namespace HxCrypt
