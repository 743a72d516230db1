// A public key held as the DER of an X.509 SubjectPublicKeyInfo; RSA (PKCS#1 v1.5) and DSA
// (with SHA-1) operations run in the crypto back end.
#pragma once
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxUtil/PImpl.h>

#include <cstdint>
#include <memory>

namespace HxCrypt {

class COID;
class CPublicKeyImpl;

class CPublicKey : public HxUtil::CBase, public IPublicKey {
public:
    // Keeps a copy of the DER; nothing is decoded or checked yet.
    explicit CPublicKey(const HxUtil::IConstMem& subjectPublicKeyInfo);
    CPublicKey(const CPublicKey& other);
    CPublicKey& operator=(const CPublicKey& other);
    ~CPublicKey() override;
    void swap(CPublicKey& other);

    HxUtil::CMemBlob getEncoded() const;
    CAlgorithmID getAlgorithmID() const override;
    COID getKeyAlgorithmOID() const;
    // Replaces the algorithm identifier (DSA domain parameters inherited from an issuer).
    void setAlgorithmID(const CAlgorithmID& algorithm);
    uint32_t getKeySizeInBits() const;
    // The digest of the subjectPublicKey bits (with SHA-1: the RFC 5280 key identifier).
    HxUtil::CMemBlob computeKeyIdentifier(const CAlgorithmID& digestAlgorithm) const;

    HxUtil::CMemBlob encrypt(const HxUtil::IConstMem& bytes) override;
    std::unique_ptr<IPublicKeyVerificationContext>
    createVerificationContext(const CAlgorithmID& algorithm) override;

    CPublicKeyImpl& impl() const { return *impl_; }

private:
    HxUtil::PImpl<CPublicKeyImpl> impl_;
};

// The RSA public-key operation that opens a PKCS#1 v1.5 signature block (code 0x21000014).
HxUtil::CMemBlob publicKeyDecrypt(const CPublicKey& key, const HxUtil::IConstMem& signature);
// The digest and the digest algorithm named in the DigestInfo of an RSA signature.
HxUtil::CMemBlob recoverDigest(const HxUtil::IConstMem& signature, const CPublicKey& key);
CAlgorithmID recoverDigestAlgorithm(const HxUtil::IConstMem& signature, const CPublicKey& key);

} // namespace HxCrypt
