// OCSP responses as received: decoding, the responder test, the signature and time check
// and the match with the request they answer.
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/OCSP/OCSP.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxCrypt/TSP/TimeOffset.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

namespace {

constexpr const char* kFile = "OCSP";
constexpr uint32_t kCancel = 0x10000014u;

bool IsCancel(const HxUtil::ChainedException& e) {
    auto* s = dynamic_cast<const HxUtil::SimpleException*>(&e);
    return s && s->Code() == kCancel;
}

// body's answer; a cancel answers false, any other failure raises 0x21000030 over it.
template <class Body> bool Checking(int line, Body&& body) {
    // line is a number the caller passes in for the raised error. The last handler takes
    // exceptions not derived from ChainedException, which give no cause to chain.
    try {
        return body();
    } catch (const HxUtil::ChainedException& e) {
        if (IsCancel(e)) return false;
        HxUtil::ThrowChained(kOCSPVerifyError, kFile, line, e);
    } catch (...) {
        throw HxUtil::SimpleException(kOCSPVerifyError, kFile, line);
    }
}

bool KnownCriticalExtension(const COID& type) {
    return type.is(OIDRow::kIdPkixOcspNonce) || type.is(OIDRow::kIdPkixOcspResponse) ||
           type.is(OIDRow::kIdPkixOcspServiceLocator);
}

} // namespace

// --- single responses ---

OCSPSingleResponseImpl::OCSPSingleResponseImpl(const OCSPSingleResponseImpl& other)
    : HxUtil::CBase(), OCSPSingleResponse(), OCSP::ISingleResponse(), OCSP::ICertStatus(),
      OCSP::IRevokedInfo(), id_(other.id_), status_(other.status_),
      revocationTime_(other.revocationTime_), reason_(other.reason_),
      thisUpdate_(other.thisUpdate_), nextUpdate_(other.nextUpdate_),
      extensions_(other.extensions_) {}

HxUtil::CTime OCSPSingleResponseImpl::getRevocationTime() const {
    return revocationTime_ ? *revocationTime_ : HxUtil::CTime();
}

HxUtil::CTime OCSPSingleResponseImpl::getThisUpdate() const {
    return thisUpdate_ ? *thisUpdate_ : HxUtil::CTime();
}

// out is written only when the answer is true; a missing next update leaves the caller's value in
// place.
bool OCSPSingleResponseImpl::getNextUpdate(HxUtil::CTime& out) const {
    if (!nextUpdate_) return false;
    out = *nextUpdate_;
    return true;
}

// --- basic responses ---

// The ResponseData reader: keeps the element as received, then reads its fields.
class OCSPBasicResponseImpl::ResponseData : public OCSP::IResponseData {
public:
    explicit ResponseData(OCSPBasicResponseImpl& owner) : owner_(owner) {}
    void decode(BER::CDecoder& d) override {
        // The signature covers the ResponseData bytes as the responder sent them, so the whole
        // element goes into tbs_ before parsing; encoding the parsed fields again could give
        // different bytes. The base class then reads the fields from tbs_ and delivers them
        // through the setters and collections below.
        owner_.tbs_ = d.readEncoded();
        BER::CDecoder inner(owner_.tbs_);
        OCSP::IResponseData::decode(inner);
    }
    void setResponderName(const HxUtil::IConstMem& name) override {
        owner_.name_ = std::make_unique<CCertName>(name);
    }
    void setResponderKeyHash(const HxUtil::IConstMem& hash) override {
        owner_.keyHash_ = std::make_unique<HxUtil::CMemBlob>(hash);
    }
    void setProducedAt(const HxUtil::CTime& time) override { owner_.producedAt_ = time; }
    ASN1::ICollectionOf<OCSP::ISingleResponse>* responses() override {
        return &owner_.responses_;
    }
    OCSP::Extensions* responseExtensions() override {
        return &owner_.extensions_.asCollection();
    }

private:
    OCSPBasicResponseImpl& owner_;
};

OCSPBasicResponseImpl::OCSPBasicResponseImpl() = default;

// reader_ is left out because a ResponseData refers to its owner, and a shared one would write
// into the other object. The copy makes its own when tbsResponseData is called.
OCSPBasicResponseImpl::OCSPBasicResponseImpl(const OCSPBasicResponseImpl& other)
    : HxUtil::CBase(), OCSPBasicResponse(), OCSP::IBasicOCSPResponse(), tbs_(other.tbs_),
      algorithm_(other.algorithm_), signature_(other.signature_), certs_(other.certs_),
      name_(other.name_ ? std::make_unique<CCertName>(*other.name_) : nullptr),
      keyHash_(other.keyHash_ ? std::make_unique<HxUtil::CMemBlob>(*other.keyHash_) : nullptr),
      producedAt_(other.producedAt_), responses_(other.responses_),
      extensions_(other.extensions_) {}

OCSPBasicResponseImpl::~OCSPBasicResponseImpl() = default;

OCSP::IResponseData* OCSPBasicResponseImpl::tbsResponseData() {
    if (!reader_) reader_ = std::make_unique<ResponseData>(*this);
    return reader_.get();
}

void OCSPBasicResponseImpl::setSignature(const BER::CBitString& signature) {
    signature_ = signature.bytes();
}

// The name decides alone when it is set. Otherwise the key hash is compared with a SHA-1
// identifier computed from the certificate's public key, and with neither identifier set no
// certificate matches.
bool OCSPBasicResponseImpl::isResponder(const IBaseCert& cert) const {
    if (name_) return cert.getSubject() == *name_;
    if (keyHash_ && cert.isPublicKeyCert()) {
        const HxUtil::CMemBlob id =
            cert.getPublicKey().computeKeyIdentifier(CAlgorithmID(SHA1Params()));
        return HxUtil::EqualMem(id, *keyHash_);
    }
    return false;
}

HxUtil::CTime OCSPBasicResponseImpl::getProducedAt() const {
    return producedAt_ ? *producedAt_ : HxUtil::CTime();
}

OCSPBasicResponse::ResponseIterator OCSPBasicResponseImpl::responsesBegin() const {
    return responses_.elementsBegin<const OCSPSingleResponse>();
}

OCSPBasicResponse::ResponseIterator OCSPBasicResponseImpl::responsesEnd() const {
    return responses_.elementsEnd<const OCSPSingleResponse>();
}

bool OCSPBasicResponseImpl::verify() const {
    return verify(HxUtil::CMemBlob(), HxUtil::CTime(), 0, 0);
}

bool OCSPBasicResponseImpl::verify(const HxUtil::IConstMem& responderCert,
                                   const HxUtil::CTime& time, int64_t freshness,
                                   int64_t skew) const {
    return Checking(166, [&] {
        if (!responderCert.Size()) return false;
        CCert cert(responderCert);
        CPublicKey key = cert.getPublicKey();
        HxUtil::CDataSource data(tbs_);
        // The signature comes first because the times and extensions below mean something only
        // once the bytes are known to be signed by this key.
        if (!verifySignature(signature_, data, algorithm_, key)) return false;

        // With time 1000, skew 60 and freshness 300, t is 1060. thisUpdate may be at most 1060 and
        // must be at least 760, and a next update must be at least 940, since twice the skew is
        // added to it. One single response outside these bounds fails the whole answer.
        const HxUtil::CTime t = AddSeconds(time, skew);
        for (const OCSPSingleResponseImpl* r : responses_.elements()) {
            const HxUtil::CTime thisUpdate = r->getThisUpdate();
            if (t < thisUpdate) return false;
            HxUtil::CTime next;
            r->getNextUpdate(next);
            if (AddSeconds(next, 2 * skew) < t) return false;
            if (AddSeconds(thisUpdate, freshness) < t) return false;
        }
        // A critical extension must be understood by whoever relies on the data, so an unknown one
        // rejects the response, while an unknown non-critical one is ignored.
        for (auto it = extensions_.begin(); !(it == extensions_.end()); ++it)
            if (it->isCritical() && !KnownCriticalExtension(it->getType())) return false;
        return true;
    });
}

bool OCSPBasicResponseImpl::matchesRequest(const OCSPRequest& request,
                                           const HxUtil::IConstMem& responderCert,
                                           const HxUtil::CTime& time, int64_t freshness,
                                           int64_t skew) const {
    // This call stays outside Checking because verify already turns its failures into
    // kOCSPVerifyError; a second wrapper would chain the same error twice.
    if (!verify(responderCert, time, freshness, skew)) return false;
    return Checking(196, [&] {
        auto q = request.requestsBegin();
        const auto qEnd = request.requestsEnd();
        auto r = responsesBegin();
        const auto rEnd = responsesEnd();
        // Answers are matched to questions by position: a request for A, B answered with B, A
        // fails at the first step. If only A is answered, the loop ends after one step with q
        // short of its end, and the test that follows rejects the response.
        for (; !(q == qEnd) && !(r == rEnd); ++q, ++r)
            if (!(q->getCertID() == r->getCertID())) return false;
        if (!(q == qEnd) || !(r == rEnd)) return false;

        const OCSPNonce* asked = getOCSPNonce(const_cast<OCSPRequest&>(request).getExtensions());
        // A request without a nonce accepts the response whether or not that carries one.
        // Otherwise the same bytes must come back, which ties the response to this request and not
        // to an earlier one.
        if (!asked) return true;
        const OCSPNonce* answered = getOCSPNonce(extensions_);
        return answered && HxUtil::EqualMem(*asked, *answered);
    });
}

// --- responses ---

OCSPResponseImpl::OCSPResponseImpl(const HxUtil::IConstMem& bytes) : bytes_(bytes, 64) {
    BER::CDecoder d(bytes_);
    OCSP::IOCSPResponse::decode(d);
}

OCSPResponseImpl::OCSPResponseImpl(const OCSPResponseImpl& other)
    : HxUtil::CBase(), OCSP::IOCSPResponse(), status_(other.status_),
      basic_(other.basic_ ? std::make_unique<OCSPBasicResponseImpl>(*other.basic_) : nullptr),
      bytes_(other.bytes_) {}

// Gives the decoder a fresh object to fill. Each call replaces the previous body, and basic_ stays
// null if no call is made.
OCSP::IBasicOCSPResponse* OCSPResponseImpl::basicResponse() {
    basic_ = std::make_unique<OCSPBasicResponseImpl>();
    return basic_.get();
}

OCSPResponse::OCSPResponse(const HxUtil::IConstMem& bytes)
    : HxUtil::PImpl<OCSPResponseImpl>(HxUtil::HostNew<OCSPResponseImpl>(bytes)) {}

OCSPResponse::OCSPResponse(const OCSPResponse& other)
    : HxUtil::CBase(), HxUtil::PImpl<OCSPResponseImpl>(HxUtil::HostNew<OCSPResponseImpl>(*other)),
      ICodec() {}

OCSPResponse::~OCSPResponse() = default;

BER::CEncoderRef OCSPResponse::encode() const {
    return BER::newVerbatimEncoder(get()->bytes_);
}

// The new state is decoded completely before it replaces the old one, so malformed input throws
// and leaves this response as it was.
void OCSPResponse::decode(const HxUtil::IConstMem& bytes) {
    HxUtil::PImpl<OCSPResponseImpl> fresh(HxUtil::HostNew<OCSPResponseImpl>(bytes));
    HxUtil::PImpl<OCSPResponseImpl>::operator=(std::move(fresh));
}

} // namespace HxCrypt
