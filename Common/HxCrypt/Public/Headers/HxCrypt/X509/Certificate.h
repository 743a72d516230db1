// X.509 certificates as structure interfaces: each interface writes DER from its accessors
// and reads BER into them.  Versions cross the accessors counted from 1 (1 = v1 ... 3 = v3).
// Sub-structures are objects owned by the implementation, handed out by const accessors.
#pragma once
#include <HxCrypt/ASN1/Collection.h>
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/X509/Name.h>
#include <HxUtil/MemBlob.h>

#include <optional>

namespace HxUtil {
class CTime;
}

namespace X509 {

// SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier, subjectPublicKey BIT STRING }
class IPubKeyInfo {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IPubKeyInfo() = default;
    virtual HxCrypt::ICodec* getAlgorithm() const = 0;
    virtual BER::CBitString getPublicKey() const = 0;
    virtual void setPublicKey(const BER::CBitString& key) = 0;
};

// Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER, critical BOOLEAN DEFAULT FALSE,
//                          extnValue OCTET STRING }
class ICertExtension {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ICertExtension() = default;
    virtual HxCrypt::COID getExtnID() const = 0;
    virtual void setExtnID(const HxCrypt::COID& id) = 0;
    virtual bool isCritical() const = 0;
    virtual void setCritical(bool critical) = 0;
    // The value; the writer puts its DER inside the OCTET STRING.
    virtual BER::CEncoderRef getValue() const = 0;
    // Reads the value from a reader over the extnValue octets.
    virtual void setValue(BER::CDecoder& value) = 0;
};

using IExtensionCollection = ASN1::ICollectionOf<ICertExtension>;

class ITBSCertificate {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ITBSCertificate() = default;
    virtual long getVersion() const = 0;
    virtual void setVersion(long version) = 0;
    // INTEGER contents octets, as stored.
    virtual HxUtil::CMemBlob getSerialNumber() const = 0;
    virtual void setSerialNumber(const HxUtil::IConstMem& serial) = 0;
    virtual IName* getIssuer() const = 0;
    virtual IName* getSubject() const = 0;
    virtual HxUtil::CTime getNotBefore() const = 0;
    virtual void setNotBefore(const HxUtil::CTime& time) = 0;
    virtual HxUtil::CTime getNotAfter() const = 0;
    virtual void setNotAfter(const HxUtil::CTime& time) = 0;
    virtual HxCrypt::ICodec* getSignature() const = 0;
    virtual IPubKeyInfo* getSubjectPublicKeyInfo() const = 0;
    virtual void setIssuerUniqueID(const BER::CBitString& id) = 0;
    virtual void setSubjectUniqueID(const BER::CBitString& id) = 0;
    virtual IExtensionCollection* getExtensions() const = 0;
    // [1] and [2] IMPLICIT BIT STRING, absent unless set; only a v2 or v3 certificate may
    // carry them.
    virtual std::optional<BER::CBitString> getIssuerUniqueID() const = 0;
    virtual std::optional<BER::CBitString> getSubjectUniqueID() const = 0;
};

// Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue BIT STRING }
class ICertificate {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ICertificate() = default;
    virtual ITBSCertificate* getTBSCertificate() const = 0;
    virtual HxCrypt::ICodec* getSignatureAlgorithm() const = 0;
    virtual BER::CBitString getSignatureValue() const = 0;
    virtual void setSignatureValue(const BER::CBitString& value) = 0;
};

} // namespace X509
