// X.509 attribute certificates (version 1 and the RFC 3281 version 2), read only.  They share
// the certificate interface with public-key certificates: their subject and public key are
// empty, their issuer is the first directory name among the issuer's general names.
#pragma once
#include <HxCrypt/Cert.h>

#include <memory>

namespace HxCrypt {

class CAttrCertImpl;

class CAttrCert : public HxUtil::CBase, public IBaseCert {
public:
    CAttrCert();
    // Reads the whole certificate at once (0x21000050 and the codes of the reader).
    explicit CAttrCert(const HxUtil::IConstMem& der);
    CAttrCert(const CAttrCert& other);
    CAttrCert& operator=(const CAttrCert& other);
    ~CAttrCert() override;

    CAttrCert* clone() const override { return new CAttrCert(*this); }
    bool isAttributeCert() const override { return true; }
    HxUtil::CMemBlob getEncoded() const override;
    CCertName getSubject() const override;
    NameIterator getIssuerNamesBegin() const override;
    NameIterator getIssuerNamesEnd() const override;
    HxUtil::CMemBlob getIssuerUniqueID() const override;
    HxUtil::CTime getNotBefore() const override;
    HxUtil::CTime getNotAfter() const override;
    bool isPublicKeyCert() const override { return false; }
    CPublicKey getPublicKey() const override;
    CAlgorithmID getSignatureAlgorithm() const override;
    HxUtil::CMemBlob getSignatureValue() const override;
    HxUtil::CMemBlob getTBSEncoding() const override;
    IExtensions& getExtensions() const override;
    CCertName getIssuer() const override;
    HxUtil::CMemBlob getSerialNumber() const override;

    // 1 or 2.
    int getVersion() const;
    // Whether the public-key certificate is this certificate's holder: by its issuer and
    // serial number when the holder names a base certificate, else by its subject (or, for
    // an empty subject, its subject alternative names) among the holder's entity names.
    bool isHolder(const IBaseCert& candidate) const;
    // The attributes: type and the DER of the value set.
    size_t attributeCount() const;
    COID getAttributeType(size_t index) const;
    HxUtil::CMemBlob getAttributeValues(size_t index) const;

private:
    std::unique_ptr<CAttrCertImpl> impl_;
};

} // namespace HxCrypt
