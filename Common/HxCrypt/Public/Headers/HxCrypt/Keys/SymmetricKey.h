// A content-encryption key or a password, held masked in a CSecData.
#pragma once
#include <HxCrypt/Algorithms/SecData.h>

#include <cstdint>

namespace HxCrypt {

class COID;

class CSymmetricKey {
public:
    CSymmetricKey();
    explicit CSymmetricKey(const HxUtil::IConstMem& bytes);
    CSymmetricKey(const CSymmetricKey& other);
    CSymmetricKey& operator=(const CSymmetricKey& other);
    ~CSymmetricKey();

    uint32_t size() const { return secret_.size(); }
    // A plain copy of the key bytes; the caller wipes it.
    HxUtil::CMemBlob getData() const { return secret_.getData(); }
    const CSecData& secret() const { return secret_; }

private:
    CSecData secret_;
};

// A new key of random bytes for the algorithm (DES keys with odd parity and no weak block);
// n = 0 takes the algorithm's default length.  0x22000005 for an algorithm without a cipher,
// 0x22000007 for a length outside its range.
CSymmetricKey makeSymmetricKey(const COID& algorithm, uint32_t n);

} // namespace HxCrypt
