// A software private key held as the DER of a PKCS#8 PrivateKeyInfo, masked in memory.
#pragma once
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxUtil/PImpl.h>

#include <memory>

namespace HxCrypt {

class CPrivateKeyImpl;

class CPrivateKey : public HxUtil::CBase, public IPrivateKey {
public:
    // Stores the DER masked; nothing is decoded or checked yet.
    explicit CPrivateKey(const HxUtil::IConstMem& privateKeyInfo);
    CPrivateKey(const CPrivateKey& other);
    CPrivateKey& operator=(const CPrivateKey& other);
    ~CPrivateKey() override;
    void swap(CPrivateKey& other);

    // The DER as given (attributes included), unmasked; the caller wipes it.
    HxUtil::CMemBlob getEncoded() const;
    CAlgorithmID getAlgorithmID() const override;

    HxUtil::CMemBlob decrypt(const HxUtil::IConstMem& bytes) override;
    HxUtil::CMemBlob sign(HxUtil::IDataSource& data,
                          const CAlgorithmID& digestAlgorithm) const override;

    CPrivateKeyImpl& impl() const { return *impl_; }

private:
    HxUtil::PImpl<CPrivateKeyImpl> impl_;
};

} // namespace HxCrypt
