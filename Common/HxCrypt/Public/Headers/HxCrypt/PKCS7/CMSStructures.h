// CMS (PKCS#7) structures as structure interfaces: SignedData, SignerInfo,
// IssuerAndSerialNumber, EnvelopedData, RecipientInfo, EncryptedContentInfo and EncryptedData.
// Each writes DER from its accessors and reads BER into them; the accessors hand out field
// objects owned by the implementation.  ContentInfo is an ASN1::ITypeValuePair.
#pragma once
#include <HxCrypt/ASN1/Anything.h>
#include <HxCrypt/ASN1/Collection.h>
#include <HxCrypt/ASN1/TypeValuePair.h>
#include <HxCrypt/ASN1/Version.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/X509/Name.h>
#include <HxUtil/MemBlob.h>

namespace PKCS7 {

constexpr uint32_t kEncodeError = 0x21000008u;
constexpr uint32_t kDecodeError = 0x21000009u;

// IssuerAndSerialNumber ::= SEQUENCE { issuer Name, serialNumber INTEGER }
class IIssuerAndSerialNumber {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IIssuerAndSerialNumber() = default;
    virtual X509::IName* getIssuer() const = 0;
    // INTEGER contents octets, as read or given.
    virtual HxUtil::CMemBlob getSerialNumber() const = 0;
    virtual void setSerialNumber(const HxUtil::IConstMem& serial) = 0;
};

// SignerInfo ::= SEQUENCE { version 1, issuerAndSerialNumber, digestAlgorithm,
//   authenticatedAttributes [0] IMPLICIT SET OF Attribute OPTIONAL, digestEncryptionAlgorithm,
//   encryptedDigest OCTET STRING, unauthenticatedAttributes [1] IMPLICIT SET OF OPTIONAL }
class ISignerInfo : public ASN1::IVersionDefault<1l> {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ISignerInfo() = default;
    virtual IIssuerAndSerialNumber* getIssuerAndSerialNumber() const = 0;
    virtual HxCrypt::ICodec* getDigestAlgorithm() const = 0;
    virtual ASN1::ITypeValuePairSet* getAuthenticatedAttributes() const = 0;
    virtual HxCrypt::ICodec* getDigestEncryptionAlgorithm() const = 0;
    virtual HxUtil::CMemBlob getEncryptedDigest() const = 0;
    virtual void setEncryptedDigest(const HxUtil::IConstMem& digest) = 0;
    virtual ASN1::ITypeValuePairSet* getUnauthenticatedAttributes() const = 0;
};

// RecipientInfo ::= SEQUENCE { version 0, issuerAndSerialNumber, keyEncryptionAlgorithm,
//   encryptedKey OCTET STRING }
class IRecipientInfo : public ASN1::IVersionDefault<0l> {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IRecipientInfo() = default;
    virtual IIssuerAndSerialNumber* getIssuerAndSerialNumber() const = 0;
    virtual HxCrypt::ICodec* getKeyEncryptionAlgorithm() const = 0;
    virtual HxUtil::CMemBlob getEncryptedKey() const = 0;
    virtual void setEncryptedKey(const HxUtil::IConstMem& key) = 0;
};

// EncryptedContentInfo ::= SEQUENCE { contentType OBJECT IDENTIFIER,
//   contentEncryptionAlgorithm, encryptedContent [0] IMPLICIT OCTET STRING OPTIONAL }
class IEncryptedContentInfo {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IEncryptedContentInfo() = default;
    virtual HxCrypt::COID getContentType() const = 0;
    virtual void setContentType(const HxCrypt::COID& type) = 0;
    virtual HxCrypt::ICodec* getContentEncryptionAlgorithm() const = 0;
    virtual HxUtil::CMemBlob getEncryptedContent() const = 0;
    virtual void setEncryptedContent(const HxUtil::IConstMem& content) = 0;
};

// SignedData ::= SEQUENCE { version 1..3, digestAlgorithms SET OF AlgorithmIdentifier,
//   contentInfo ContentInfo, certificates [0] IMPLICIT SET OF ANY OPTIONAL,
//   crls [1] IMPLICIT SET OF ANY OPTIONAL, signerInfos SET OF SignerInfo }
class ISignedData : public ASN1::IVersionRange<1l, 3l> {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ISignedData() = default;
    virtual ASN1::ICollectionOf<ASN1::ITypeValuePair>* getDigestAlgorithms() const = 0;
    virtual ASN1::ITypeValuePair* getContentInfo() const = 0;
    virtual ASN1::ICollectionOf<ASN1::IAnything>* getCertificates() const = 0;
    virtual ASN1::ICollectionOf<ASN1::IAnything>* getCRLs() const = 0;
    virtual ASN1::ICollectionOf<ISignerInfo>* getSignerInfos() const = 0;
};

// EnvelopedData ::= SEQUENCE { version 0, recipientInfos SET OF RecipientInfo,
//   encryptedContentInfo }
class IEnvelopedData : public ASN1::IVersionDefault<0l> {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IEnvelopedData() = default;
    virtual ASN1::ICollectionOf<IRecipientInfo>* getRecipientInfos() const = 0;
    virtual IEncryptedContentInfo* getEncryptedContentInfo() const = 0;
};

// EncryptedData ::= SEQUENCE { version 0, encryptedContentInfo }
class IEncryptedData : public ASN1::IVersionDefault<0l> {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IEncryptedData() = default;
    virtual IEncryptedContentInfo* getEncryptedContentInfo() const = 0;
};

} // namespace PKCS7
