// RFC 3161 time-stamp structures as structure interfaces.  Requests are written and read;
// responses, tokens and TSTInfo are only read.  The parts are shared through virtual bases,
// so one response object holds one TSTInfo, one message imprint, one extension list and one
// version.
#pragma once
#include <HxCrypt/ASN1/Collection.h>
#include <HxCrypt/ASN1/TypeValuePair.h>
#include <HxCrypt/ASN1/Version.h>
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/X509/Certificate.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>

namespace TSP {

constexpr uint32_t kEncodeRequestError = 0x2100001eu;
constexpr uint32_t kEncodeImprintError = 0x2100001fu;
constexpr uint32_t kEncodeExtensionsError = 0x21000020u;
constexpr uint32_t kDecodeRequestError = 0x21000021u;
constexpr uint32_t kDecodeImprintError = 0x21000022u;
constexpr uint32_t kDecodeExtensionsError = 0x21000023u;
constexpr uint32_t kDecodeResponseError = 0x21000025u;
constexpr uint32_t kDecodeStatusError = 0x21000026u;
constexpr uint32_t kDecodeTSTInfoError = 0x21000027u;
constexpr uint32_t kDecodeTokenError = 0x21000028u;
constexpr uint32_t kNotTSTInfo = 0x22000021u;

// MessageImprint ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier, hashedMessage OCTET STRING };
// the parameters are written as NULL and read as anything.
class IMessageImprint {
public:
    virtual BER::CEncoderRef encodeMessageImprint() const;
    virtual void decodeMessageImprint(BER::CDecoder& decoder);
    virtual ~IMessageImprint() = default;
    virtual HxCrypt::COID getHashAlgorithm() const = 0;
    virtual HxUtil::CMemBlob getHashedMessage() const = 0;
    virtual void setHashAlgorithm(const HxCrypt::COID& algorithm) = 0;
    virtual void setHashedMessage(const HxUtil::IConstMem& hash) = 0;
};

// Extensions, untagged; the enclosing structure puts its own IMPLICIT tag.
class ITSPExtension {
public:
    virtual BER::CEncoderRef encodeExtensions() const;
    virtual void decodeExtensions(BER::CDecoder& decoder);
    virtual ~ITSPExtension() = default;
    virtual X509::IExtensionCollection* extensions() const = 0;
};

// TimeStampReq ::= SEQUENCE { version INTEGER (1), messageImprint, reqPolicy OPTIONAL,
// nonce INTEGER OPTIONAL, certReq BOOLEAN DEFAULT FALSE, extensions [0] IMPLICIT OPTIONAL }
class ITSPRequest : public virtual ASN1::IVersionRange<1l, 1l>,
                    public virtual IMessageImprint,
                    public virtual ITSPExtension {
public:
    virtual BER::CEncoderRef encodeRequest() const;
    virtual void decodeRequest(BER::CDecoder& decoder);
    virtual ~ITSPRequest() = default;
    // The empty identifier for none.
    virtual HxCrypt::COID getReqPolicy() const = 0;
    virtual void setReqPolicy(const HxCrypt::COID& policy) = 0;
    // Two's-complement contents; none when empty.
    virtual HxUtil::CMemBlob getNonce() const = 0;
    virtual void setNonce(const HxUtil::IConstMem& nonce) = 0;
    virtual bool getCertReq() const = 0;
    virtual void setCertReq(bool certReq) = 0;
};

// TSTInfo ::= SEQUENCE { version, policy, messageImprint, serialNumber, genTime, accuracy
// OPTIONAL, ordering DEFAULT FALSE, nonce OPTIONAL, tsa [0] EXPLICIT GeneralName OPTIONAL,
// extensions [1] IMPLICIT OPTIONAL }
class ITSTInfo : public virtual ASN1::IVersionRange<1l, 1l>,
                 public virtual IMessageImprint,
                 public virtual ITSPExtension {
public:
    virtual void decodeTSTInfo(BER::CDecoder& decoder);
    virtual ~ITSTInfo() = default;
    virtual void setPolicy(const HxCrypt::COID& policy) = 0;
    virtual void setSerialNumber(const HxUtil::IConstMem& serial) = 0;
    virtual void setGenTime(const HxUtil::CTime& time) = 0;
    // Absent parts are 0; no range test.
    virtual void setAccuracy(uint32_t seconds, uint32_t millis, uint32_t micros) = 0;
    // Called with false when the field is absent.
    virtual void setOrdering(bool ordering) = 0;
    virtual void setNonce(const HxUtil::IConstMem& nonce) = 0;
    virtual void setTSA(const HxCrypt::CGeneralName& tsa) = 0;
};

// TimeStampToken ::= ContentInfo (SignedData over an id-ct-TSTInfo eContent).  The pair base
// reads and writes the ContentInfo; decodeToken then parses it as a SignedData (a broken one
// fails) and reads the TSTInfo of its encapsulated content.
class ITimeStampToken : public virtual ASN1::ITypeValuePair, public virtual ITSTInfo {
public:
    virtual void decodeToken(BER::CDecoder& decoder);
    virtual ~ITimeStampToken() = default;
};

// PKIStatusInfo ::= SEQUENCE { status INTEGER, statusString OPTIONAL (dropped), failInfo BIT
// STRING OPTIONAL }
class IPKIStatusInfo {
public:
    virtual void decodeStatusInfo(BER::CDecoder& decoder);
    virtual ~IPKIStatusInfo() = default;
    virtual void setStatus(uint32_t status) = 0;
    virtual void setStatusString(const HxUtil::CText& text) = 0;
    virtual void setFailInfo(const BER::CBitString& failInfo) = 0;
};

// TimeStampResp ::= SEQUENCE { status PKIStatusInfo, timeStampToken OPTIONAL }
class ITSPResponse : public virtual IPKIStatusInfo, public virtual ITimeStampToken {
public:
    virtual void decodeResponse(BER::CDecoder& decoder);
    virtual ~ITSPResponse() = default;
};

} // namespace TSP
