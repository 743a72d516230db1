// X.509 certificate revocation lists as structure interfaces.
#pragma once
#include <HxCrypt/ASN1/Collection.h>
#include <HxCrypt/ASN1/Version.h>
#include <HxCrypt/X509/Certificate.h>

#include <optional>

namespace X509 {

// SEQUENCE { userCertificate INTEGER, revocationDate Time, crlEntryExtensions OPTIONAL }
class ICRLEntry {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ICRLEntry() = default;
    virtual HxUtil::CMemBlob getSerialNumber() const = 0;
    virtual void setSerialNumber(const HxUtil::IConstMem& serial) = 0;
    virtual HxUtil::CTime getRevocationDate() const = 0;
    virtual void setRevocationDate(const HxUtil::CTime& time) = 0;
    virtual IExtensionCollection* getExtensions() const = 0;
};

// The collection holds the revoked certificates; version 2 (INTEGER 1) is always written.
class ITBSCertList : public ASN1::ISequenceOf<ICRLEntry>, public ASN1::IVersionDefault<1l> {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ITBSCertList() = default;
    virtual HxCrypt::ICodec* getSignature() const = 0;
    virtual IName* getIssuer() const = 0;
    virtual HxUtil::CTime getThisUpdate() const = 0;
    virtual void setThisUpdate(const HxUtil::CTime& time) = 0;
    // Absent when the list was read without one; then none is written.
    virtual std::optional<HxUtil::CTime> getNextUpdate() const = 0;
    virtual void setNextUpdate(const HxUtil::CTime& time) = 0;
    virtual IExtensionCollection* getExtensions() const = 0;
};

// CertificateList ::= SEQUENCE { tbsCertList, signatureAlgorithm, signatureValue BIT STRING }
class ICertList {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ICertList() = default;
    virtual ITBSCertList* getTBSCertList() const = 0;
    virtual HxCrypt::ICodec* getSignatureAlgorithm() const = 0;
    virtual BER::CBitString getSignatureValue() const = 0;
    virtual void setSignatureValue(const BER::CBitString& value) = 0;
};

} // namespace X509
