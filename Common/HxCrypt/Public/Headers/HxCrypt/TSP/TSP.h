// RFC 3161 time-stamp values: requests built here (version 1, an imprint, an 8-byte random
// nonce), responses and tokens read from DER, and the checks a client owes a token: the
// authority's signature, its certificate's name and usage, unknown critical extensions and
// the match against the request that asked for it.
#pragma once
#include <HxCrypt/Extensions/CertExtensionList.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/TSP/Structures.h>
#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>

#include <cstdint>
#include <optional>

namespace TSP {

constexpr uint32_t kNoSignerCert = 0x22000015u;       // no certificate matches the signer
constexpr uint32_t kNotForTimeStamping = 0x22000016u; // extended key usage refused
constexpr uint32_t kImprintMismatch = 0x22000017u;    // imprint or policy differs
constexpr uint32_t kNonceMismatch = 0x22000018u;
constexpr uint32_t kBadPKIStatus = 0x2200001du;
constexpr uint32_t kBadSignerCount = 0x22000020u; // no signer, or more than one
constexpr uint32_t kNameMismatch = 0x22000022u;
constexpr uint32_t kCriticalExtension = 0x22000029u;
constexpr uint32_t kTokenCheckError = 0x21000029u; // wraps failures of the token checks

} // namespace TSP

namespace HxCrypt {

struct MessageImprint {
    HxUtil::CMemBlob hashedMessage;
    COID hashAlgorithm;
};

// The parts a request and a TSTInfo share: the version (always 1), the imprint and the
// extension list.
class CTSPCommonImpl : public virtual ASN1::IVersionRange<1l, 1l>,
                       public virtual TSP::IMessageImprint,
                       public virtual TSP::ITSPExtension {
public:
    CTSPCommonImpl() = default;
    CTSPCommonImpl(const CTSPCommonImpl& other);
    CTSPCommonImpl& operator=(const CTSPCommonImpl&) = delete;

    long getVersion() const override { return version; }
    // Only version 1 is accepted.
    void setVersion(long v) override;
    COID getHashAlgorithm() const override { return hashAlgorithm; }
    HxUtil::CMemBlob getHashedMessage() const override { return hashedMessage; }
    void setHashAlgorithm(const COID& a) override { hashAlgorithm = a; }
    void setHashedMessage(const HxUtil::IConstMem& h) override { hashedMessage = h; }
    X509::IExtensionCollection* extensions() const override { return &ext.asCollection(); }

    uint8_t version = 1;
    COID hashAlgorithm;
    HxUtil::CMemBlob hashedMessage;
    mutable ExtensionsImpl ext;
};

class CTSPRequestImpl : public HxUtil::CBase, public CTSPCommonImpl, public TSP::ITSPRequest {
public:
    CTSPRequestImpl() = default;
    CTSPRequestImpl(const CTSPRequestImpl& other) = default;

    COID getReqPolicy() const override { return reqPolicy; }
    void setReqPolicy(const COID& p) override { reqPolicy = p; }
    HxUtil::CMemBlob getNonce() const override { return nonce; }
    void setNonce(const HxUtil::IConstMem& n) override { nonce = n; }
    bool getCertReq() const override { return certReq; }
    void setCertReq(bool c) override { certReq = c; }

    uint8_t nonceLength = 8;
    COID reqPolicy;
    HxUtil::CMemBlob nonce;
    bool certReq = false;
};

class CPKIStatusInfoImpl : public virtual TSP::IPKIStatusInfo {
public:
    // A status above 5 (a negative or overlong INTEGER included) fails with 0x2200001d.
    void setStatus(uint32_t s) override;
    void setStatusString(const HxUtil::CText& text) override { statusText = text; }
    // The code of the first failInfo row whose bit is set (bad algorithm 0, bad request 1,
    // bad data format 2, time not available 3, unaccepted policy 4, unaccepted extension 5,
    // additional information not available 6, system failure 7).
    void setFailInfo(const BER::CBitString& failInfo) override;

    uint32_t status = 0;
    HxUtil::CText statusText;
    std::optional<uint32_t> failureCode;
};

class CTSTInfoImpl : public HxUtil::CBase, public CTSPCommonImpl, public virtual TSP::ITSTInfo {
public:
    CTSTInfoImpl() = default;
    CTSTInfoImpl(const CTSTInfoImpl& other) = default;

    void setPolicy(const COID& p) override { policy = p; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serialNumber = s; }
    void setGenTime(const HxUtil::CTime& t) override { genTime = t; }
    void setAccuracy(uint32_t s, uint32_t ms, uint32_t us) override;
    void setOrdering(bool o) override { ordering = o; }
    void setNonce(const HxUtil::IConstMem& n) override { nonce = n; }
    void setTSA(const CGeneralName& t) override { tsa = t; }

    COID policy;
    HxUtil::CMemBlob serialNumber;
    HxUtil::CTime genTime;
    bool hasAccuracy = false;
    uint32_t accuracySeconds = 0, accuracyMillis = 0, accuracyMicros = 0;
    bool ordering = false;
    HxUtil::CMemBlob nonce;
    std::optional<CGeneralName> tsa;
};

class CTSPRequest;

// A ContentInfo holding a SignedData over a TSTInfo.
class CTimeStampTokenImpl : public CTSTInfoImpl, public virtual TSP::ITimeStampToken {
public:
    CTimeStampTokenImpl() = default;
    CTimeStampTokenImpl(const CTimeStampTokenImpl& other) = default;

    COID getType() const override { return contentType; }
    void setType(const COID& t) override { contentType = t; }
    BER::CEncoderRef getValue() const override { return BER::newEncodedEncoder(content); }
    void decodeValue(BER::CDecoder& d) override { content = d.readEncoded(); }

    // The DER of the ContentInfo.
    HxUtil::CMemBlob encoded() const;
    // Checks the token's signature with signerCert (DER), or, when it is empty, with the
    // certificate the token carries for its signer; false when the signature does not hold.
    // The authority's name and usage and the critical extensions are checked then (failures
    // raised under 0x21000029).
    bool verify(const HxUtil::IConstMem& signerCert);
    bool verify() { return verify(HxUtil::CMemBlob()); }
    HxUtil::CMemBlob getSignerCert();
    bool matchesRequest(const HxUtil::IConstMem& signerCert, const CTSPRequest& request);

    COID contentType;
    HxUtil::CMemBlob content;
    HxUtil::CMemBlob signerCert;
};

class CTSPResponseImpl : public CPKIStatusInfoImpl,
                         public CTimeStampTokenImpl,
                         public TSP::ITSPResponse {
public:
    bool hasToken = false;
};

class CTSPRequest : public HxUtil::CBase, public ICodec {
public:
    // Version 1, the imprint, no policy, 8 random bytes as the nonce, no extensions.
    CTSPRequest(const COID& hashAlgorithm, const HxUtil::IConstMem& digest, bool certReq);
    explicit CTSPRequest(const HxUtil::IConstMem& der);
    CTSPRequest(const CTSPRequest& other);
    CTSPRequest& operator=(const CTSPRequest&) = delete;

    BER::CEncoderRef encode() const override;
    // A failure leaves the request as it was.
    void decode(const HxUtil::IConstMem& der) override;
    CTSPRequest* clone() const override { return new CTSPRequest(*this); }

    MessageImprint getMessageImprint() const;
    COID getReqPolicy() const { return impl_->reqPolicy; }
    HxUtil::CMemBlob getNonce() const { return impl_->nonce; }
    bool getCertReq() const { return impl_->certReq; }
    CTSPRequestImpl& impl() const { return *impl_; }

private:
    CTSPRequest() = default;
    HxUtil::PImpl<CTSPRequestImpl> impl_;
};

class CTimeStampToken : public HxUtil::CBase, public ICodec {
public:
    // Decodes the ContentInfo and the TSTInfo inside it.
    explicit CTimeStampToken(const HxUtil::IConstMem& der);
    CTimeStampToken(const CTimeStampToken& other);
    CTimeStampToken& operator=(const CTimeStampToken&) = delete;

    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    CTimeStampToken* clone() const override { return new CTimeStampToken(*this); }

    // The DER of the ContentInfo as received.
    const HxUtil::CMemBlob& getEncoded() const { return der_; }
    bool verify() { return impl_->verify(); }
    bool verify(const HxUtil::IConstMem& signerCert) { return impl_->verify(signerCert); }
    MessageImprint getMessageImprint() const;
    COID getPolicy() const { return impl_->policy; }
    HxUtil::CTime getGenTime() const { return impl_->genTime; }
    HxUtil::CMemBlob getSignerCert() { return impl_->getSignerCert(); }
    bool matchesRequest(const HxUtil::IConstMem& signerCert, const CTSPRequest& request) {
        return impl_->matchesRequest(signerCert, request);
    }
    CTimeStampTokenImpl& impl() const { return *impl_; }

private:
    HxUtil::PImpl<CTimeStampTokenImpl> impl_;
    HxUtil::CMemBlob der_;
};

class CTSPResponse : public HxUtil::CBase {
public:
    explicit CTSPResponse(const HxUtil::IConstMem& der);
    CTSPResponse(const CTSPResponse&) = delete;
    CTSPResponse& operator=(const CTSPResponse&) = delete;

    uint32_t getStatus() const { return impl_->status; }
    std::optional<uint32_t> getFailureCode() const { return impl_->failureCode; }
    bool hasTimeStampToken() const { return impl_->hasToken; }
    // The token part, encoded again and read as a token (0x22000020 without one).
    CTimeStampToken getTimeStampToken() const;
    CTSPResponseImpl& impl() const { return *impl_; }

private:
    HxUtil::PImpl<CTSPResponseImpl> impl_;
};

// The INTEGER value of two's-complement octets in its shortest form (a leading 0x00 before an
// octet below 0x80, or 0xFF before one of 0x80 or more, dropped).
HxUtil::CMemBlob shortestInteger(const HxUtil::IConstMem& octets);

} // namespace HxCrypt
