// X.509 attribute certificates (version 1 and the RFC 3281 version 2), read only.  They share
// the certificate interface with public-key certificates: their subject and public key are
// empty, their issuer is the first directory name among the issuer's general names.
#pragma once
#include <HxCrypt/Certificates/Cert.h>

#include <memory>

namespace HxCrypt {

class CAttrCertImpl;
class CIssuerSerialImpl;
class CBaseNameImpl;

// IssuerSerial: the issuer names, serial number and issuer unique ID of a base certificate.
class CIssuerSerial : public HxUtil::CBase {
public:
    // The DER of an IssuerSerial (0x21000050 and the codes of the reader).
    explicit CIssuerSerial(const HxUtil::IConstMem& der);
    explicit CIssuerSerial(const CIssuerSerialImpl& impl);
    CIssuerSerial(const CIssuerSerial& other);
    CIssuerSerial& operator=(const CIssuerSerial&) = delete;
    ~CIssuerSerial();

    // INTEGER contents octets.
    HxUtil::CMemBlob getSerialNumber() const;
    // The BIT STRING bytes; empty when absent.
    HxUtil::CMemBlob getIssuerUID() const;
    IBaseCert::NameIterator getIssuerNamesBegin() const;
    IBaseCert::NameIterator getIssuerNamesEnd() const;

private:
    std::unique_ptr<CIssuerSerialImpl> impl_;
};

// The holder of an attribute certificate: a base certificate, entity names, or both.
class CBaseName : public HxUtil::CBase {
public:
    explicit CBaseName(const CBaseNameImpl& impl);
    CBaseName(const CBaseName& other);
    CBaseName& operator=(const CBaseName&) = delete;
    ~CBaseName();

    // The base certificate; none when its serial is empty or it names no issuer.
    std::unique_ptr<CIssuerSerial> getBaseCertificateID() const;
    IBaseCert::NameIterator getEntityNamesBegin() const;
    IBaseCert::NameIterator getEntityNamesEnd() const;
    // Whether the public-key certificate is the holder: by its issuer and serial number when
    // a base certificate is named, else by its subject (or, for an empty subject, its subject
    // alternative names) among the entity names.
    bool matches(const IBaseCert& candidate) const;

private:
    std::unique_ptr<CBaseNameImpl> impl_;
};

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
    CBaseName getHolder() const;
    // Whether the public-key certificate is this certificate's holder (CBaseName::matches).
    bool isHolder(const IBaseCert& candidate) const;
    // The attributes: type and the DER of the value set.
    size_t attributeCount() const;
    COID getAttributeType(size_t index) const;
    HxUtil::CMemBlob getAttributeValues(size_t index) const;

private:
    std::unique_ptr<CAttrCertImpl> impl_;
};

} // namespace HxCrypt
