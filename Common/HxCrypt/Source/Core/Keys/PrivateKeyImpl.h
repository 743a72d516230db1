// The implementation of a software private key: the PrivateKeyInfo DER, masked, and once
// needed its decoded form.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/PKCS8/PrivateKeyInfo.h>
#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/Base.h>

#include <memory>

namespace HxCrypt {

// An empty attribute set (SET OF Attribute).
std::unique_ptr<ICodec> NewAttributeSet();

// The decoded PrivateKeyInfo; the private key octets stay masked.
class PrivKeyDecodedInfo : public HxUtil::CBase, public PKCS8::IPrivateKeyInfo {
public:
    PrivKeyDecodedInfo();
    PrivKeyDecodedInfo(const PrivKeyDecodedInfo& other);
    ~PrivKeyDecodedInfo() override;

    ICodec& privateKeyAlgorithm() override { return algorithm; }
    HxUtil::CMemBlob privateKey() const override { return key.getData(); }
    void setPrivateKey(const HxUtil::IConstMem& bytes) override { key.assign(bytes); }
    ICodec& attributes() override { return *attributeSet; }

    CAlgorithmID algorithm;
    CSecData key;
    std::unique_ptr<ICodec> attributeSet;
};

class CPrivateKeyImpl : public HxUtil::CBase {
public:
    explicit CPrivateKeyImpl(const HxUtil::IConstMem& der) : encoded(der) {}
    CPrivateKeyImpl(const CPrivateKeyImpl& other);

    // The decoded form, made on first need; the unmasked copy is wiped, also on failure.
    PrivKeyDecodedInfo& decodedForm() const;
    // The DER, unmasked; re-encoded from the decoded form when `encoded` is empty.
    HxUtil::CMemBlob der() const;

    mutable CSecData encoded;
    mutable std::unique_ptr<PrivKeyDecodedInfo> decoded;
};

} // namespace HxCrypt
