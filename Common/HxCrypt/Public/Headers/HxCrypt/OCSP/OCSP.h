// OCSP (RFC 2560) as values: the certificate identifier, requests that are built, signed and
// written, the extension values a request and a response exchange, and responses, which are
// only read and keep the bytes received (their signature is checked over the received
// ResponseData, never over a re-encoding).
//
// Lists read from DER put each new element in front, so a decoded SEQUENCE OF runs from its
// last element to its first; a request's single requests run newest first and are written in
// that order.
#pragma once
#include <HxCrypt/Extensions/AIA.h>
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensionList.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxCrypt/OCSP/Structures.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/PtrList.h>
#include <HxUtil/Time.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace HxCrypt {

class CRawName;

// Failures of checking a response (signature, key or certificate), chained to the cause.
constexpr uint32_t kOCSPVerifyError = 0x21000030u;

// Dereferences a pointer-list position holding an Impl as a U (a base of Impl).
template <class Impl> struct ImplDereference {
    template <class U, class It> static U& Get(const It& it) {
        return static_cast<U&>(*static_cast<Impl*>(*it));
    }
};

// The owning SEQUENCE OF behind the OCSP structures: add puts a new element in front.
template <class Impl, class Iface>
class CFrontCollectionOf : public HxUtil::CPtrList<Impl>, public ASN1::ICollectionOf<Iface> {
public:
    using Raw = typename HxUtil::CPtrList<Impl>::List::const_iterator;
    CFrontCollectionOf() : HxUtil::CPtrList<Impl>(true) {}
    // Clones every element, in order.
    CFrontCollectionOf(const CFrontCollectionOf& other) : HxUtil::CPtrList<Impl>(other) {}
    CFrontCollectionOf& operator=(const CFrontCollectionOf&) = delete;

    HxUtil::IIterator<const Iface>* begin() const override { return at<const Iface>(first()); }
    HxUtil::IIterator<const Iface>* end() const override { return at<const Iface>(last()); }
    Iface* add() override {
        Impl* element = HxUtil::HostNew<Impl>();
        this->push_front(element);
        return element;
    }
    // The elements, for range loops.
    const HxUtil::CPtrList<Impl>& elements() const { return *this; }
    // The elements as U (a base of Impl).
    template <class U> HxUtil::CIterator<U> elementsBegin() const {
        return HxUtil::CIterator<U>(at<U>(first()));
    }
    template <class U> HxUtil::CIterator<U> elementsEnd() const {
        return HxUtil::CIterator<U>(at<U>(last()));
    }

private:
    Raw first() const { return HxUtil::CPtrList<Impl>::begin().raw(); }
    Raw last() const { return HxUtil::CPtrList<Impl>::end().raw(); }
    template <class U> static HxUtil::IIterator<U>* at(Raw position) {
        return new HxUtil::CSTLIterator<U, Raw, ImplDereference<Impl>>(position);
    }
};

// A certificate standing in a SEQUENCE OF ANY: written as its DER, read as one element.
class CCertAsAnything : public CCert, public ASN1::IAnything {
public:
    CCertAsAnything() = default;
    explicit CCertAsAnything(const CCert& cert) : CCert(cert) {}
    CCertAsAnything(const CCertAsAnything& other) = default;
    BER::CEncoderRef encode() const override { return CCert::encode(); }
    using CCert::decode;
    void decode(BER::CDecoder& decoder) override { CCert::decode(decoder.readEncoded()); }
    CCertAsAnything* clone() const override { return new CCertAsAnything(*this); }
};

// --- the certificate identifier ---

class OCSPCertIDImpl : public HxUtil::CBase, public OCSP::ICertID {
public:
    OCSPCertIDImpl();
    OCSPCertIDImpl(const OCSPCertIDImpl& other);
    OCSPCertIDImpl& operator=(const OCSPCertIDImpl&) = delete;

    ICodec* hashAlgorithm() const override { return &algorithm; }
    HxUtil::CMemBlob issuerNameHash() const override { return nameHash; }
    void setIssuerNameHash(const HxUtil::IConstMem& hash) override { nameHash = hash; }
    HxUtil::CMemBlob issuerKeyHash() const override { return keyHash; }
    void setIssuerKeyHash(const HxUtil::IConstMem& hash) override { keyHash = hash; }
    HxUtil::CMemBlob serialNumber() const override { return serial; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = s; }

    mutable CAlgorithmID algorithm;
    HxUtil::CMemBlob nameHash, keyHash, serial;
    std::unique_ptr<IBaseCert> subject; // never null
    CCert issuer;
};

class OCSPCertID : public HxUtil::CBase {
public:
    // An empty identifier (no algorithm, empty hashes and certificates), for decoding.
    OCSPCertID();
    OCSPCertID(const OCSPCertID& other);
    OCSPCertID& operator=(const OCSPCertID& other);
    ~OCSPCertID();

    // The identifier of subject as issued by issuer, its hashes made with algorithm.
    static OCSPCertID create(const IBaseCert& subject, const CCert& issuer,
                             const CAlgorithmID& algorithm);

    CAlgorithmID getHashAlgorithm() const { return impl_->algorithm; }
    HxUtil::CMemBlob getIssuerNameHash() const { return impl_->nameHash; }
    HxUtil::CMemBlob getIssuerKeyHash() const { return impl_->keyHash; }
    HxUtil::CMemBlob getSerialNumber() const { return impl_->serial; }
    // The certificates create kept; empty certificates otherwise.
    const IBaseCert& getCertificate() const { return *impl_->subject; }
    const CCert& getIssuerCertificate() const { return impl_->issuer; }

    // Equal algorithms, and the same hash and serial bytes.
    bool operator==(const OCSPCertID& other) const;

    OCSPCertIDImpl& impl() const { return *impl_; }

private:
    HxUtil::PImpl<OCSPCertIDImpl> impl_;
};

// --- request extension values ---

// id-pkix-ocsp-nonce: an OCTET STRING of the nonce bytes.
class OCSPNonce : public HxUtil::CMemBlob, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kIdPkixOcspNonce;
    // length random bytes.
    explicit OCSPNonce(uint32_t length);
    explicit OCSPNonce(const HxUtil::IConstMem& der) { decode(der); }
    OCSPNonce(const OCSPNonce& other) = default;
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new OCSPNonce(*this); }
};

// id-pkix-ocsp-response: SEQUENCE OF OBJECT IDENTIFIER, by default id-pkix-ocsp-basic alone.
class OCSPAcceptableResponse : public HxUtil::CPtrList<COID>, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kIdPkixOcspResponse;
    OCSPAcceptableResponse();
    explicit OCSPAcceptableResponse(const HxUtil::IConstMem& der);
    OCSPAcceptableResponse(const OCSPAcceptableResponse& other) = default;
    BER::CEncoderRef encode() const override;
    // The list read replaces the list held.
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new OCSPAcceptableResponse(*this); }
};

// id-pkix-ocsp-service-locator: SEQUENCE { issuer Name, locator AuthorityInfoAccessSyntax }.
class OCSPServiceLocator : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kIdPkixOcspServiceLocator;
    // The certificate's issuer and its authorityInfoAccess (empty when it has none).
    explicit OCSPServiceLocator(const CCert& cert);
    explicit OCSPServiceLocator(const HxUtil::IConstMem& der) { decode(der); }
    OCSPServiceLocator(const OCSPServiceLocator& other) = default;
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new OCSPServiceLocator(*this); }
    const CCertName& getIssuer() const { return issuer_; }
    const CAuthorityInfoAccess& getLocator() const { return locator_; }

private:
    CCertName issuer_;
    CAuthorityInfoAccess locator_;
};

// certHash (1.3.36.8.3.13): SEQUENCE { hashAlgorithm, certificateHash OCTET STRING }.
class CCertHash : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kCertHash;
    // The digest of the certificate's whole DER.
    CCertHash(const IBaseCert& cert, const CAlgorithmID& algorithm);
    explicit CCertHash(const HxUtil::IConstMem& der) { decode(der); }
    CCertHash(const CCertHash& other) = default;
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CCertHash(*this); }
    const CAlgorithmID& getHashAlgorithm() const { return algorithm_; }
    const HxUtil::CMemBlob& getHash() const { return hash_; }
    bool operator==(const CCertHash& other) const;

private:
    CAlgorithmID algorithm_;
    HxUtil::CMemBlob hash_;
};

// The typed values of an extension list, decoded once and kept in the list; null when the
// list has no such extension.
OCSPNonce* getOCSPNonce(IExtensions& extensions);
CAuthorityInfoAccess* getAuthorityInfoAccess(IExtensions& extensions);

// --- requests ---

class OCSPSingleRequest {
public:
    virtual const OCSPCertID& getCertID() const = 0;
    virtual const IExtensions& getExtensions() const = 0;
    virtual IExtensions& getExtensions() = 0;
    virtual ~OCSPSingleRequest() = default;
};

class OCSPSingleRequestImpl : public HxUtil::CBase,
                              public OCSPSingleRequest,
                              public OCSP::IRequest {
public:
    OCSPSingleRequestImpl() = default;
    explicit OCSPSingleRequestImpl(const OCSPCertID& id) : id_(id) {}
    OCSPSingleRequestImpl(const OCSPSingleRequestImpl& other)
        : HxUtil::CBase(), OCSPSingleRequest(), OCSP::IRequest(), id_(other.id_),
          extensions_(other.extensions_) {}

    const OCSPCertID& getCertID() const override { return id_; }
    const IExtensions& getExtensions() const override { return extensions_; }
    IExtensions& getExtensions() override { return extensions_; }
    OCSP::ICertID* reqCert() const override { return &id_.impl(); }
    OCSP::Extensions* singleRequestExtensions() const override {
        return &extensions_.asCollection();
    }

private:
    OCSPCertID id_;
    mutable ExtensionsImpl extensions_;
};

class OCSPSignatureInfo : public HxUtil::CBase, public OCSP::ISignature {
public:
    using Certs = CFrontCollectionOf<CCertAsAnything, ASN1::IAnything>;
    OCSPSignatureInfo() = default;
    OCSPSignatureInfo(const OCSPSignatureInfo& other);
    OCSPSignatureInfo& operator=(const OCSPSignatureInfo&) = delete;

    ICodec* signatureAlgorithm() const override { return &algorithm; }
    BER::CBitString signature() const override { return value; }
    void setSignature(const BER::CBitString& s) override { value = s; }
    OCSP::Certificates* certs() const override { return &certificates; }

    mutable CAlgorithmID algorithm;
    BER::CBitString value;
    mutable Certs certificates;
};

class OCSPRequestImpl : public HxUtil::CBase, public OCSP::IOCSPRequest, public OCSP::ITBSRequest {
public:
    using Requests = CFrontCollectionOf<OCSPSingleRequestImpl, OCSP::IRequest>;
    OCSPRequestImpl();
    OCSPRequestImpl(const OCSPRequestImpl& other);
    OCSPRequestImpl& operator=(const OCSPRequestImpl&) = delete;
    ~OCSPRequestImpl() override;

    // OCSP::IOCSPRequest.
    OCSP::ITBSRequest* tbsRequest() const override { return const_cast<OCSPRequestImpl*>(this); }
    OCSP::ISignature* optionalSignature() const override { return signature_.get(); }
    OCSP::ISignature* createOptionalSignature() override;
    // OCSP::ITBSRequest.
    X509::IName* requestorName() const override;
    X509::IName* createRequestorName() override;
    ASN1::ICollectionOf<OCSP::IRequest>* requestList() const override { return &requests_; }
    OCSP::Extensions* requestExtensions() const override { return &extensions_.asCollection(); }

    HxUtil::CMemBlob tbsCache;
    std::unique_ptr<OCSPSignatureInfo> signature_;
    std::unique_ptr<CRawName> name_;
    mutable Requests requests_;
    mutable ExtensionsImpl extensions_;
};

class OCSPRequest : public HxUtil::CBase, public HxUtil::PImpl<OCSPRequestImpl>, public ICodec {
public:
    using RequestIterator = HxUtil::CIterator<const OCSPSingleRequest>;
    using CertIterator = HxUtil::CIterator<const CCert>;

    // Unsigned, without requests, extensions or requestor name.
    OCSPRequest();
    OCSPRequest(const OCSPRequest& other);
    OCSPRequest& operator=(const OCSPRequest&) = delete;
    ~OCSPRequest() override;

    // A single request for a copy of id, in front; the iterator is at it.
    RequestIterator addRequest(const OCSPCertID& id);
    void setRequestorName(const CCertName& name);
    // The request extensions (nonce, acceptable responses).
    IExtensions& getExtensions();
    const IExtensions& getExtensions() const;
    RequestIterator requestsBegin() const;
    RequestIterator requestsEnd() const;
    // The single request at the front, for its extensions (0x10000001 when there is none).
    OCSPSingleRequest& frontRequest();

    // Signs the tbsRequest's DER with the key: an RSA key as sha1WithRSAEncryption, any
    // other key under its own algorithm identifier.  The new signature replaces the old one
    // and its certificates; a failure leaves the old one.
    void sign(const IPrivateKey& key);
    bool isSigned() const;
    // Appends the certificate to the signature's certificates; the request must be signed
    // (0x10000001 otherwise).  The certificates are not covered by the signature.
    void addSignatureCertificate(const CCert& cert);
    CertIterator signatureCertsBegin() const;
    CertIterator signatureCertsEnd() const;

    // The DER of the whole request.
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new OCSPRequest(*this); }
};

// --- responses ---

class OCSPSingleResponse {
public:
    virtual OCSPCertID getCertID() const = 0;
    // 0 good, 1 revoked, 2 unknown.
    virtual uint32_t getCertStatus() const = 0;
    virtual HxUtil::CTime getRevocationTime() const = 0;
    // Null without a reason.
    virtual const int32_t* getRevocationReason() const = 0;
    virtual HxUtil::CTime getThisUpdate() const = 0;
    // Writes nextUpdate into out and answers true; false without one (out untouched).
    virtual bool getNextUpdate(HxUtil::CTime& out) const = 0;
    virtual IExtensions& getExtensions() const = 0;
    virtual ~OCSPSingleResponse() = default;
};

class OCSPSingleResponseImpl : public HxUtil::CBase,
                               public OCSPSingleResponse,
                               public OCSP::ISingleResponse,
                               public OCSP::ICertStatus,
                               public OCSP::IRevokedInfo {
public:
    OCSPSingleResponseImpl() = default;
    OCSPSingleResponseImpl(const OCSPSingleResponseImpl& other);
    OCSPSingleResponseImpl& operator=(const OCSPSingleResponseImpl&) = delete;

    OCSPCertID getCertID() const override { return id_; }
    uint32_t getCertStatus() const override { return status_; }
    HxUtil::CTime getRevocationTime() const override;
    const int32_t* getRevocationReason() const override { return reason_ < 0 ? nullptr : &reason_; }
    HxUtil::CTime getThisUpdate() const override;
    bool getNextUpdate(HxUtil::CTime& out) const override;
    IExtensions& getExtensions() const override { return extensions_; }

    OCSP::ICertID* certID() override { return &id_.impl(); }
    OCSP::ICertStatus* certStatus() override { return this; }
    void setThisUpdate(const HxUtil::CTime& time) override { thisUpdate_ = time; }
    void setNextUpdate(const HxUtil::CTime& time) override { nextUpdate_ = time; }
    OCSP::Extensions* singleExtensions() override { return &extensions_.asCollection(); }
    void setStatus(uint32_t status) override { status_ = status; }
    OCSP::IRevokedInfo* revokedInfo() override { return this; }
    void setRevocationTime(const HxUtil::CTime& time) override { revocationTime_ = time; }
    void setRevocationReason(uint32_t reason) override { reason_ = static_cast<int32_t>(reason); }

private:
    OCSPCertID id_;
    uint32_t status_ = 0;
    std::optional<HxUtil::CTime> revocationTime_;
    int32_t reason_ = -1;
    std::optional<HxUtil::CTime> thisUpdate_, nextUpdate_;
    mutable ExtensionsImpl extensions_;
};

class OCSPRequest;

class OCSPBasicResponse {
public:
    using CertIterator = HxUtil::CIterator<const CCert>;
    using ResponseIterator = HxUtil::CIterator<const OCSPSingleResponse>;

    virtual HxUtil::CMemBlob getTBSResponseData() const = 0;
    virtual const CAlgorithmID& getSignatureAlgorithm() const = 0;
    virtual HxUtil::CMemBlob getSignature() const = 0;
    // Last received first.
    virtual CertIterator certsBegin() const = 0;
    virtual CertIterator certsEnd() const = 0;
    virtual const CCertName* getResponderName() const = 0;
    virtual const HxUtil::CMemBlob* getResponderKeyHash() const = 0;
    // Whether cert is the responder the responderID names.
    virtual bool isResponder(const IBaseCert& cert) const = 0;
    virtual HxUtil::CTime getProducedAt() const = 0;
    // Last received first.
    virtual ResponseIterator responsesBegin() const = 0;
    virtual ResponseIterator responsesEnd() const = 0;
    virtual IExtensions& getExtensions() const = 0;
    // Without a responder certificate: false.
    virtual bool verify() const = 0;
    // The signature over the received ResponseData with the certificate's key, then the time
    // window of every single response at time (freshness and skew in seconds), then the
    // critical response extensions.  Failures raise 0x21000030; a cancel answers false.
    virtual bool verify(const HxUtil::IConstMem& responderCert, const HxUtil::CTime& time,
                        int64_t freshness, int64_t skew) const = 0;
    // verify, then the single responses pair up with the request's single requests and the
    // request's nonce, when it has one, comes back.
    virtual bool matchesRequest(const OCSPRequest& request, const HxUtil::IConstMem& responderCert,
                                const HxUtil::CTime& time, int64_t freshness,
                                int64_t skew) const = 0;
    virtual ~OCSPBasicResponse() = default;
};

class OCSPBasicResponseImpl : public HxUtil::CBase,
                              public OCSPBasicResponse,
                              public OCSP::IBasicOCSPResponse {
public:
    using Certs = CFrontCollectionOf<CCertAsAnything, ASN1::IAnything>;
    using Responses = CFrontCollectionOf<OCSPSingleResponseImpl, OCSP::ISingleResponse>;

    OCSPBasicResponseImpl();
    OCSPBasicResponseImpl(const OCSPBasicResponseImpl& other);
    OCSPBasicResponseImpl& operator=(const OCSPBasicResponseImpl&) = delete;
    ~OCSPBasicResponseImpl() override;

    HxUtil::CMemBlob getTBSResponseData() const override { return tbs_; }
    const CAlgorithmID& getSignatureAlgorithm() const override { return algorithm_; }
    HxUtil::CMemBlob getSignature() const override { return signature_; }
    CertIterator certsBegin() const override { return certs_.elementsBegin<const CCert>(); }
    CertIterator certsEnd() const override { return certs_.elementsEnd<const CCert>(); }
    const CCertName* getResponderName() const override { return name_.get(); }
    const HxUtil::CMemBlob* getResponderKeyHash() const override { return keyHash_.get(); }
    bool isResponder(const IBaseCert& cert) const override;
    HxUtil::CTime getProducedAt() const override;
    ResponseIterator responsesBegin() const override;
    ResponseIterator responsesEnd() const override;
    IExtensions& getExtensions() const override { return extensions_; }
    bool verify() const override;
    bool verify(const HxUtil::IConstMem& responderCert, const HxUtil::CTime& time,
                int64_t freshness, int64_t skew) const override;
    bool matchesRequest(const OCSPRequest& request, const HxUtil::IConstMem& responderCert,
                        const HxUtil::CTime& time, int64_t freshness, int64_t skew) const override;

    // OCSP::IBasicOCSPResponse.
    OCSP::IResponseData* tbsResponseData() override;
    ICodec* signatureAlgorithm() override { return &algorithm_; }
    void setSignature(const BER::CBitString& signature) override;
    OCSP::Certificates* certs() override { return &certs_; }

private:
    class ResponseData;
    HxUtil::CMemBlob tbs_;
    CAlgorithmID algorithm_;
    HxUtil::CMemBlob signature_;
    Certs certs_;
    std::unique_ptr<CCertName> name_;
    std::unique_ptr<HxUtil::CMemBlob> keyHash_;
    std::optional<HxUtil::CTime> producedAt_;
    Responses responses_;
    mutable ExtensionsImpl extensions_;
    std::unique_ptr<ResponseData> reader_;
};

class OCSPResponseImpl : public HxUtil::CBase, public OCSP::IOCSPResponse {
public:
    // Keeps a copy of the bytes and decodes them.
    explicit OCSPResponseImpl(const HxUtil::IConstMem& bytes);
    OCSPResponseImpl(const OCSPResponseImpl& other);
    OCSPResponseImpl& operator=(const OCSPResponseImpl&) = delete;

    void setResponseStatus(uint32_t status) override { status_ = status; }
    OCSP::IBasicOCSPResponse* basicResponse() override;

    uint32_t status_ = 2;
    std::unique_ptr<OCSPBasicResponseImpl> basic_;
    HxUtil::CMemBlob bytes_;
};

class OCSPResponse : public HxUtil::CBase, public HxUtil::PImpl<OCSPResponseImpl>, public ICodec {
public:
    // Decodes at once: a malformed response raises 0x2100002F with the innermost cause.
    explicit OCSPResponse(const HxUtil::IConstMem& bytes);
    OCSPResponse(const OCSPResponse& other);
    OCSPResponse& operator=(const OCSPResponse&) = delete;
    ~OCSPResponse() override;

    // The bytes received, unchanged.
    BER::CEncoderRef encode() const override;
    // A response of the new bytes takes this one's place; a failure leaves this one.
    void decode(const HxUtil::IConstMem& bytes) override;
    ICodec* clone() const override { return new OCSPResponse(*this); }

    const HxUtil::CMemBlob& bytes() const { return get()->bytes_; }
    uint32_t getStatus() const { return get()->status_; }
    bool hasBasicResponse() const { return get()->basic_ != nullptr; }
    const OCSPBasicResponse* getBasicResponse() const { return get()->basic_.get(); }
};

} // namespace HxCrypt
