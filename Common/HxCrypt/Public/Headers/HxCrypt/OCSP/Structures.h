// OCSP messages (RFC 2560) as structure interfaces: each writes DER from its accessors and
// reads BER into them.  Requests are written and read; responses are only read (their
// encoders write nothing).
#pragma once
#include <HxCrypt/ASN1/Anything.h>
#include <HxCrypt/ASN1/Collection.h>
#include <HxCrypt/ASN1/Version.h>
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/X509/Certificate.h>
#include <HxCrypt/X509/Name.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Time.h>

namespace OCSP {

constexpr uint32_t kRequestEncodeError = 0x2100002cu;
constexpr uint32_t kRequestDecodeError = 0x2100002du;
constexpr uint32_t kResponseDecodeError = 0x2100002fu;
constexpr uint32_t kBadResponseType = 0x22000026u;
constexpr uint32_t kBadResponseStatus = 0x22000027u;

using Extensions = X509::IExtensionCollection;
// Certificates, each kept as its DER.
using Certificates = ASN1::ICollectionOf<ASN1::IAnything>;

// CertID ::= SEQUENCE { hashAlgorithm, issuerNameHash OCTET STRING, issuerKeyHash OCTET
// STRING, serialNumber INTEGER }
class ICertID {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ICertID() = default;
    virtual HxCrypt::ICodec* hashAlgorithm() const = 0;
    virtual HxUtil::CMemBlob issuerNameHash() const = 0;
    virtual void setIssuerNameHash(const HxUtil::IConstMem& hash) = 0;
    virtual HxUtil::CMemBlob issuerKeyHash() const = 0;
    virtual void setIssuerKeyHash(const HxUtil::IConstMem& hash) = 0;
    // Two's-complement contents; written in the minimal form.
    virtual HxUtil::CMemBlob serialNumber() const = 0;
    virtual void setSerialNumber(const HxUtil::IConstMem& serial) = 0;
};

// Request ::= SEQUENCE { reqCert CertID, singleRequestExtensions [0] EXPLICIT OPTIONAL }
class IRequest {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IRequest() = default;
    virtual ICertID* reqCert() const = 0;
    virtual Extensions* singleRequestExtensions() const = 0;
};

// Signature ::= SEQUENCE { signatureAlgorithm, signature BIT STRING, certs [0] EXPLICIT
// SEQUENCE OF Certificate OPTIONAL }
class ISignature {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ISignature() = default;
    virtual HxCrypt::ICodec* signatureAlgorithm() const = 0;
    virtual BER::CBitString signature() const = 0;
    virtual void setSignature(const BER::CBitString& signature) = 0;
    virtual Certificates* certs() const = 0;
};

// TBSRequest ::= SEQUENCE { version [0] EXPLICIT DEFAULT v1, requestorName [1] EXPLICIT
// GeneralName OPTIONAL (directoryName only), requestList SEQUENCE OF Request,
// requestExtensions [2] EXPLICIT OPTIONAL }; the version is always written.
class ITBSRequest : public ASN1::IVersionDefault<0l> {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ITBSRequest() = default;
    // The name to write, or none.
    virtual X509::IName* requestorName() const { return nullptr; }
    // A new empty name replacing any earlier one, for the reader.
    virtual X509::IName* createRequestorName() = 0;
    virtual ASN1::ICollectionOf<IRequest>* requestList() const = 0;
    virtual Extensions* requestExtensions() const = 0;
};

// OCSPRequest ::= SEQUENCE { tbsRequest, optionalSignature [0] EXPLICIT OPTIONAL }
class IOCSPRequest {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IOCSPRequest() = default;
    virtual ITBSRequest* tbsRequest() const = 0;
    virtual ISignature* optionalSignature() const { return nullptr; }
    virtual ISignature* createOptionalSignature() = 0;
};

// RevokedInfo ::= SEQUENCE { revocationTime, revocationReason [0] EXPLICIT CRLReason OPTIONAL }
class IRevokedInfo {
public:
    virtual BER::CEncoderRef encode() const { return BER::newEncoderRef(); }
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IRevokedInfo() = default;
    virtual void setRevocationTime(const HxUtil::CTime& time) = 0;
    virtual void setRevocationReason(uint32_t reason) = 0;
};

// CertStatus ::= CHOICE { good [0] NULL, revoked [1] RevokedInfo, unknown [2] NULL }
class ICertStatus {
public:
    virtual BER::CEncoderRef encode() const { return BER::newEncoderRef(); }
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ICertStatus() = default;
    // 0 good, 1 revoked, 2 unknown.
    virtual void setStatus(uint32_t status) = 0;
    virtual IRevokedInfo* revokedInfo() = 0;
};

// SingleResponse ::= SEQUENCE { certID, certStatus, thisUpdate, nextUpdate [0] EXPLICIT
// OPTIONAL, singleExtensions [1] EXPLICIT OPTIONAL }
class ISingleResponse {
public:
    virtual BER::CEncoderRef encode() const { return BER::newEncoderRef(); }
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ISingleResponse() = default;
    virtual ICertID* certID() = 0;
    virtual ICertStatus* certStatus() = 0;
    virtual void setThisUpdate(const HxUtil::CTime& time) = 0;
    virtual void setNextUpdate(const HxUtil::CTime& time) = 0;
    virtual Extensions* singleExtensions() = 0;
};

// ResponseData ::= SEQUENCE { version [0] EXPLICIT DEFAULT v1, responderID CHOICE { byName
// [1] Name, byKey [2] OCTET STRING }, producedAt, responses SEQUENCE OF SingleResponse,
// responseExtensions [1] EXPLICIT OPTIONAL }
class IResponseData : public ASN1::IVersionDefault<0l> {
public:
    virtual BER::CEncoderRef encode() const { return BER::newEncoderRef(); }
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IResponseData() = default;
    // The Name's complete DER.
    virtual void setResponderName(const HxUtil::IConstMem& name) = 0;
    virtual void setResponderKeyHash(const HxUtil::IConstMem& hash) = 0;
    virtual void setProducedAt(const HxUtil::CTime& time) = 0;
    virtual ASN1::ICollectionOf<ISingleResponse>* responses() = 0;
    virtual Extensions* responseExtensions() = 0;
};

// BasicOCSPResponse ::= SEQUENCE { tbsResponseData, signatureAlgorithm, signature BIT STRING,
// certs [0] EXPLICIT SEQUENCE OF Certificate OPTIONAL }
class IBasicOCSPResponse {
public:
    virtual BER::CEncoderRef encode() const { return BER::newEncoderRef(); }
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IBasicOCSPResponse() = default;
    virtual IResponseData* tbsResponseData() = 0;
    virtual HxCrypt::ICodec* signatureAlgorithm() = 0;
    virtual void setSignature(const BER::CBitString& signature) = 0;
    virtual Certificates* certs() = 0;
};

// OCSPResponse ::= SEQUENCE { responseStatus ENUMERATED, responseBytes [0] EXPLICIT SEQUENCE
// { responseType (id-pkix-ocsp-basic only), response OCTET STRING } OPTIONAL }
class IOCSPResponse {
public:
    virtual BER::CEncoderRef encode() const { return BER::newEncoderRef(); }
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IOCSPResponse() = default;
    virtual void setResponseStatus(uint32_t status) = 0;
    virtual IBasicOCSPResponse* basicResponse() = 0;
};

} // namespace OCSP
