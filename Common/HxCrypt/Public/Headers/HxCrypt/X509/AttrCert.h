// Attribute certificates (the version 1 form of the 1997 edition and the version 2 form of
// RFC 3281) as decode-only structure interfaces.  Nothing is written: an attribute
// certificate value keeps the bytes it was built from.
#pragma once
#include <HxCrypt/ASN1/Collection.h>
#include <HxCrypt/ASN1/TypeValuePair.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/X509/Certificate.h>
#include <HxUtil/Time.h>

namespace X509 {

constexpr uint32_t kAttrCertDecodeError = 0x21000050u;
constexpr uint32_t kAttrCertMissingIssuer = 0x22000012u;
constexpr uint32_t kAttrCertBothSubjects = 0x22000054u;

class IGeneralName {
public:
    // Nothing: these structures are never written.
    virtual BER::CEncoderRef encode() const { return BER::newEncoderRef(); }
    // The complete current element, as the name getGeneralName() returns.
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IGeneralName() = default;
    virtual HxCrypt::CGeneralName& getGeneralName() = 0;
};

using IGeneralNames = ASN1::ICollectionOf<IGeneralName>;

// IssuerSerial ::= SEQUENCE { issuer GeneralNames, serial INTEGER, issuerUID BIT STRING OPT }
class IIssuerSerial {
public:
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IIssuerSerial() = default;
    virtual IGeneralNames* getIssuer() const = 0;
    virtual void setSerialNumber(const HxUtil::IConstMem& serial) = 0;
    virtual void setIssuerUID(const HxUtil::IConstMem& uid) = 0;
};

// The holder (version 2) or subject (version 1).
class IBaseName {
public:
    // subject CHOICE { baseCertificateID [0] EXPLICIT IssuerSerial,
    //                  subjectName [1] EXPLICIT GeneralNames }, read in place.
    virtual void decodeV1Subject(BER::CDecoder& decoder);
    // Holder ::= SEQUENCE { baseCertificateID [0] IMPLICIT IssuerSerial OPTIONAL,
    //   entityName [1] IMPLICIT GeneralNames OPTIONAL, objectDigestInfo [2] OPTIONAL }
    virtual void decodeHolder(BER::CDecoder& decoder);
    virtual ~IBaseName() = default;
    virtual IIssuerSerial* getBaseCertificateID() const = 0;
    virtual IGeneralNames* getEntityName() const = 0;
};

class IAttrCertInfo {
public:
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IAttrCertInfo() = default;
    // The DER of the whole info, as read.
    virtual void setEncoding(const HxUtil::IConstMem& der) = 0;
    // 1 or 2.
    virtual void setVersion(uint8_t version) = 0;
    virtual IBaseName* getHolder() const = 0;
    virtual IGeneralNames* getIssuer() const = 0;
    virtual HxCrypt::ICodec* getSignature() const = 0;
    virtual void setSerialNumber(const HxUtil::IConstMem& serial) = 0;
    virtual void setNotBefore(const HxUtil::CTime& time) = 0;
    virtual void setNotAfter(const HxUtil::CTime& time) = 0;
    virtual ASN1::ICollectionOf<ASN1::ITypeValuePair>* getAttributes() const = 0;
    virtual void setIssuerUniqueID(const HxUtil::IConstMem& id) = 0;
    virtual IExtensionCollection* getExtensions() const = 0;
};

// AttributeCertificate ::= SEQUENCE { acinfo, signatureAlgorithm, signatureValue BIT STRING }
class IAttrCert {
public:
    // Does not wrap failures: the info's own code or the reader's reaches the caller.
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IAttrCert() = default;
    virtual IAttrCertInfo* getInfo() const = 0;
    virtual HxCrypt::ICodec* getSignatureAlgorithm() const = 0;
    virtual void setSignatureValue(const HxUtil::IConstMem& bits) = 0;
};

} // namespace X509
