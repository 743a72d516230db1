// X.509 public-key certificates: a copy-on-write handle over the bytes as received, decoded
// in stages as far as a caller needs (the outer structure, then the to-be-signed fields).
// The to-be-signed part is always written back byte for byte as received.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Extensions/CertExtensionList.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxUtil/Base.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/Time.h>
#include <HxUtil/VirtualDestructor.h>

namespace HxCrypt {

// Failure codes of certificates: building 0x2100000d, reading 0x2100000e.
constexpr uint32_t kCertBuildError = 0x2100000du;
constexpr uint32_t kCertReadError = 0x2100000eu;

// What names a certificate to CMS signers and recipients.
class ICertID {
public:
    virtual CCertName getIssuer() const = 0;
    // The serial number's INTEGER contents octets.
    virtual HxUtil::CMemBlob getSerialNumber() const = 0;
    virtual ~ICertID() = default;
};

// Public-key and attribute certificates.
class IBaseCert : public HxUtil::VirtualDestructor, public ICertID {
public:
    using NameIterator = HxUtil::CIterator<const CGeneralName>;

    virtual IBaseCert* clone() const = 0;
    virtual bool isAttributeCert() const = 0;
    virtual HxUtil::CMemBlob getEncoded() const = 0;
    virtual CCertName getSubject() const = 0;
    virtual NameIterator getIssuerNamesBegin() const = 0;
    virtual NameIterator getIssuerNamesEnd() const = 0;
    virtual HxUtil::CMemBlob getIssuerUniqueID() const = 0;
    virtual HxUtil::CTime getNotBefore() const = 0;
    virtual HxUtil::CTime getNotAfter() const = 0;
    virtual bool isPublicKeyCert() const = 0;
    virtual CPublicKey getPublicKey() const = 0;
    virtual CAlgorithmID getSignatureAlgorithm() const = 0;
    virtual HxUtil::CMemBlob getSignatureValue() const = 0;
    virtual HxUtil::CMemBlob getTBSEncoding() const = 0;
    // The list belongs to the certificate; typed lookups cache their values in it.
    virtual IExtensions& getExtensions() const = 0;
};

class CCertImpl;

class CCert : public HxUtil::CBase, public IBaseCert, public ICodec {
public:
    CCert();
    // DER, PEM or Base64 text; stored, not parsed.
    explicit CCert(const HxUtil::IConstMem& bytes);
    CCert(const CCert& other);
    CCert& operator=(const CCert& other);
    ~CCert() override;

    // IBaseCert.
    CCert* clone() const override { return new CCert(*this); }
    bool isAttributeCert() const override { return false; }
    HxUtil::CMemBlob getEncoded() const override;
    CCertName getSubject() const override;
    NameIterator getIssuerNamesBegin() const override;
    NameIterator getIssuerNamesEnd() const override;
    HxUtil::CMemBlob getIssuerUniqueID() const override;
    HxUtil::CTime getNotBefore() const override;
    HxUtil::CTime getNotAfter() const override;
    bool isPublicKeyCert() const override { return true; }
    CPublicKey getPublicKey() const override;
    CAlgorithmID getSignatureAlgorithm() const override;
    HxUtil::CMemBlob getSignatureValue() const override;
    HxUtil::CMemBlob getTBSEncoding() const override;
    IExtensions& getExtensions() const override;
    CCertName getIssuer() const override;
    HxUtil::CMemBlob getSerialNumber() const override;

    // ICodec.
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;

    // The version counted from 1 (3 for a version-3 certificate).
    long getVersion() const;
    HxUtil::CMemBlob getSubjectUniqueID() const;

    const CCertImpl& impl() const { return *impl_; }

private:
    HxUtil::COWPImpl<CCertImpl> impl_;
};

// The certificate's extension of that row as T (see getExtensionValue).
template <class T> T* getCertExtension(const IBaseCert& cert, uint32_t row = T::kRow) {
    return getExtensionValue<T>(cert.getExtensions(), row);
}

class CKeyIdentifier;
// Whether the key identifier names the certificate: its subject key identifier when it has
// one; otherwise, for a public-key certificate, the 20- or 8-octet identifier computed from
// its key.
bool certMatchesKeyIdentifier(const CKeyIdentifier& identifier, const IBaseCert& cert);
inline bool keyIdentifierMatches(const CKeyIdentifier& identifier, const IBaseCert& cert) {
    return certMatchesKeyIdentifier(identifier, cert);
}

// Equal serial number octets and equal issuer names.
bool sameCertID(const ICertID& a, const ICertID& b);
bool sameCertID(const HxUtil::IConstMem& certDer, const ICertID& id);

// Identical DER; empty bytes never match.
bool encodingEquals(const IBaseCert& a, const IBaseCert& b);
bool encodingEquals(const IBaseCert& cert, const HxUtil::IConstMem& der);
bool encodingEquals(const HxUtil::IConstMem& der, const IBaseCert& cert);
inline bool encodingEquals(const CCert& cert, const HxUtil::IConstMem& der) {
    return encodingEquals(static_cast<const IBaseCert&>(cert), der);
}
inline bool encodingEquals(const HxUtil::IConstMem& der, const CCert& cert) {
    return encodingEquals(static_cast<const IBaseCert&>(cert), der);
}

} // namespace HxCrypt
