// OCSP certificate identifiers, requests and the extension values they carry.
#include "CertStructures.h"

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/OCSP/OCSP.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxCrypt/Algorithms/Random.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/Exception.h>

#include <vector>

namespace HxCrypt {

namespace {

constexpr const char* kFile = "OCSP";

// Wraps the bytes in a data source, which is the form digest() reads.
HxUtil::CMemBlob Digest(const CAlgorithmID& algorithm, const HxUtil::IConstMem& bytes) {
    HxUtil::CDataSource source(bytes);
    return digest(algorithm, source);
}

} // namespace

// --- the certificate identifier ---

OCSPCertIDImpl::OCSPCertIDImpl() : subject(std::make_unique<CCert>()) {}

// The subject is held by pointer and cloned, so the two identifiers do not share a certificate
// object.
OCSPCertIDImpl::OCSPCertIDImpl(const OCSPCertIDImpl& other)
    : HxUtil::CBase(), OCSP::ICertID(), algorithm(other.algorithm), nameHash(other.nameHash),
      keyHash(other.keyHash), serial(other.serial), subject(other.subject->clone()),
      issuer(other.issuer) {}

OCSPCertID::OCSPCertID() : impl_(HxUtil::HostNew<OCSPCertIDImpl>()) {}
OCSPCertID::OCSPCertID(const OCSPCertID& other)
    : HxUtil::CBase(), impl_(HxUtil::HostNew<OCSPCertIDImpl>(*other.impl_)) {}
OCSPCertID& OCSPCertID::operator=(const OCSPCertID& other) {
    // The new copy is complete before reset() drops the old one, so a throwing copy leaves this
    // identifier unchanged.
    if (this != &other) impl_.reset(HxUtil::HostNew<OCSPCertIDImpl>(*other.impl_));
    return *this;
}
OCSPCertID::~OCSPCertID() = default;

// Names a certificate the way OCSP does: a hash of its issuer's name, a hash of the issuer's key,
// and its serial number. The name comes from the subject's issuer field and the key from the
// issuer's own certificate, so the caller must pass the certificate that really issued `subject`.
OCSPCertID OCSPCertID::create(const IBaseCert& subject, const CCert& issuer,
                              const CAlgorithmID& algorithm) {
    OCSPCertID id;
    OCSPCertIDImpl& i = *id.impl_;
    i.algorithm = algorithm;
    i.nameHash = Digest(algorithm, EncodeToBlob(subject.getIssuer()));
    i.keyHash = issuer.getPublicKey().computeKeyIdentifier(algorithm);
    i.serial = subject.getSerialNumber();
    // Both certificates are kept beside the hashes, but operator== does not look at them.
    i.subject.reset(subject.clone());
    i.issuer = issuer;
    return id;
}

// Two identifiers for one certificate made with different digest algorithms are unequal, because
// the algorithm and the hashes are compared, not the certificates.
bool OCSPCertID::operator==(const OCSPCertID& other) const {
    const OCSPCertIDImpl& a = *impl_;
    const OCSPCertIDImpl& b = *other.impl_;
    return a.algorithm == b.algorithm && HxUtil::EqualMem(a.nameHash, b.nameHash) &&
           HxUtil::EqualMem(a.keyHash, b.keyHash) && HxUtil::EqualMem(a.serial, b.serial);
}

// --- extension values ---

OCSPNonce::OCSPNonce(uint32_t length) : HxUtil::CMemBlob(length, 64) {
    SetLength(length);
    // A zero length draws no random bytes and leaves an empty nonce, which decode() can fill.
    if (length) generateRandom(MakeUnique(), length);
}

BER::CEncoderRef OCSPNonce::encode() const {
    return BER::newOctetStringEncoder(*this);
}

void OCSPNonce::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    // Replaces only the bytes of the base blob. The octet string is read first, so malformed DER
    // leaves the old nonce in place.
    HxUtil::CMemBlob::operator=(d.readOctetString());
}

OCSPAcceptableResponse::OCSPAcceptableResponse() : HxUtil::CPtrList<COID>(true) {
    // By default the list names one response type, the basic OCSP response.
    push_back(HxUtil::HostNew<COID>(OIDRow::kIdPkixOcspBasic));
}

OCSPAcceptableResponse::OCSPAcceptableResponse(const HxUtil::IConstMem& der)
    : HxUtil::CPtrList<COID>(true) {
    decode(der);
}

BER::CEncoderRef OCSPAcceptableResponse::encode() const {
    BER::CSequenceEncoder seq;
    BER::newSequenceEncoder(seq);
    for (const COID* oid : *this)
        BER::addToConstructed(seq, BER::newOIDEncoder(*oid));
    BER::CEncoderRef out;
    BER::flattenEncoder(out, seq);
    return out;
}

void OCSPAcceptableResponse::decode(const HxUtil::IConstMem& der) {
    // The identifiers are gathered here and the list is cleared only after the SEQUENCE was read
    // to its end, so a decoding error keeps the previous list.
    std::vector<COID> read;
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    while (d.hasMore())
        read.push_back(d.readOID());
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    clear();
    for (const COID& oid : read)
        push_back(HxUtil::HostNew<COID>(oid));
}

// Takes the issuer's name and, if the certificate has one, its authority information access value.
// Without that extension locator_ stays as default-constructed.
OCSPServiceLocator::OCSPServiceLocator(const CCert& cert) : issuer_(cert.getIssuer()) {
    if (CAuthorityInfoAccess* aia = getAuthorityInfoAccess(cert.getExtensions())) {
        // Encoding and decoding again gives a separate value, so the swap does not empty the one
        // inside the certificate.
        CAuthorityInfoAccess copy(EncodeToBlob(*aia));
        locator_.swap(copy);
    }
}

BER::CEncoderRef OCSPServiceLocator::encode() const {
    return BER::newFlatSequence({issuer_.encode(), locator_.encode()});
}

void OCSPServiceLocator::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    // Both parts are read into locals, and the members change only after the SEQUENCE was closed.
    CCertName issuer(d.readEncoded());
    CAuthorityInfoAccess locator(d.readEncoded());
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    issuer_ = issuer;
    locator_.swap(locator);
}

// The hash covers the certificate's full encoding, its signature included.
CCertHash::CCertHash(const IBaseCert& cert, const CAlgorithmID& algorithm)
    : algorithm_(algorithm), hash_(Digest(algorithm, cert.getEncoded())) {}

BER::CEncoderRef CCertHash::encode() const {
    return BER::newFlatSequence({algorithm_.encode(), BER::newOctetStringEncoder(hash_)});
}

void CCertHash::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    CAlgorithmID algorithm(d.readEncoded());
    HxUtil::CMemBlob hash = d.readOctetString();
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    // Assigned last, so that algorithm and hash are replaced together or, on malformed DER, not at
    // all.
    algorithm_ = algorithm;
    hash_ = hash;
}

// Hashes of one certificate under SHA-1 and SHA-256 are unequal.
bool CCertHash::operator==(const CCertHash& other) const {
    return algorithm_ == other.algorithm_ && HxUtil::EqualMem(hash_, other.hash_);
}

OCSPNonce* getOCSPNonce(IExtensions& extensions) {
    return getExtensionValue<OCSPNonce>(extensions);
}

CAuthorityInfoAccess* getAuthorityInfoAccess(IExtensions& extensions) {
    return getExtensionValue<CAuthorityInfoAccess>(extensions, OIDRow::kIdPeAuthorityInfoAccess);
}

// --- requests ---

OCSPSignatureInfo::OCSPSignatureInfo(const OCSPSignatureInfo& other)
    : HxUtil::CBase(), OCSP::ISignature(), algorithm(other.algorithm), value(other.value),
      certificates(other.certificates) {}

OCSPRequestImpl::OCSPRequestImpl() = default;

// The optional signature and name are copied only when present, the name from its DER. The cached
// encoding comes along, so signing the copy covers the same bytes.
OCSPRequestImpl::OCSPRequestImpl(const OCSPRequestImpl& other)
    : HxUtil::CBase(), OCSP::IOCSPRequest(), OCSP::ITBSRequest(), tbsCache(other.tbsCache),
      signature_(other.signature_ ? std::make_unique<OCSPSignatureInfo>(*other.signature_)
                                  : nullptr),
      name_(other.name_ ? std::make_unique<CRawName>(other.name_->der) : nullptr),
      requests_(other.requests_), extensions_(other.extensions_) {}

OCSPRequestImpl::~OCSPRequestImpl() = default;

// Replaces an earlier signature. The request keeps ownership, and the pointer is valid until the
// next call here or to sign().
OCSP::ISignature* OCSPRequestImpl::createOptionalSignature() {
    signature_ = std::make_unique<OCSPSignatureInfo>();
    return signature_.get();
}

// Null when the request names no requestor.
X509::IName* OCSPRequestImpl::requestorName() const {
    return name_.get();
}

X509::IName* OCSPRequestImpl::createRequestorName() {
    name_ = std::make_unique<CRawName>();
    return name_.get();
}

OCSPRequest::OCSPRequest() : HxUtil::PImpl<OCSPRequestImpl>(HxUtil::HostNew<OCSPRequestImpl>()) {}
OCSPRequest::OCSPRequest(const OCSPRequest& other)
    : HxUtil::CBase(), HxUtil::PImpl<OCSPRequestImpl>(HxUtil::HostNew<OCSPRequestImpl>(*other)),
      ICodec() {}
OCSPRequest::~OCSPRequest() = default;

// New requests go to the front, so adding A and then B iterates as B, A. The cached encoding is
// dropped because it lacks the new entry. A signature already made is not touched, so sign()
// belongs after the last addRequest() and setRequestorName().
OCSPRequest::RequestIterator OCSPRequest::addRequest(const OCSPCertID& id) {
    get()->requests_.push_front(HxUtil::HostNew<OCSPSingleRequestImpl>(id));
    get()->tbsCache.Clear();
    // The first element is the request just added.
    return requestsBegin();
}

void OCSPRequest::setRequestorName(const CCertName& name) {
    get()->name_ = std::make_unique<CRawName>(EncodeToBlob(name));
    get()->tbsCache.Clear();
}

IExtensions& OCSPRequest::getExtensions() {
    return get()->extensions_;
}

const IExtensions& OCSPRequest::getExtensions() const {
    return get()->extensions_;
}

OCSPRequest::RequestIterator OCSPRequest::requestsBegin() const {
    return get()->requests_.elementsBegin<const OCSPSingleRequest>();
}

OCSPRequest::RequestIterator OCSPRequest::requestsEnd() const {
    return get()->requests_.elementsEnd<const OCSPSingleRequest>();
}

OCSPSingleRequest& OCSPRequest::frontRequest() {
    // After addRequest() the front is the newest request; an empty list throws 0x10000001.
    if (get()->requests_.empty()) throw HxUtil::SimpleException(0x10000001u, kFile, 231);
    return *get()->requests_.front();
}

// Signs the encoding of the inner request and attaches the result. The new signature starts
// without certificates, so addSignatureCertificate() has to be called afterwards, and again after
// signing anew.
void OCSPRequest::sign(const IPrivateKey& key) {
    auto fresh = std::make_unique<OCSPSignatureInfo>();
    CAlgorithmID digestAlgorithm = key.getAlgorithmID();
    fresh->algorithm = digestAlgorithm;
    // rsaEncryption names a key type and no digest, so RSA keys sign with SHA-1 and the signature
    // is labelled SHA-1 with RSA.
    if (digestAlgorithm.is(OIDRow::kRsaEncryption)) {
        fresh->algorithm = CAlgorithmID(SHA1WithRSAParams());
        digestAlgorithm = SHA1AlgorithmID();
    }
    OCSPRequestImpl& impl = *get();
    // An encoding that is already cached is reused, so the signature covers exactly those bytes.
    // The base class is named because the implementation is both the outer and the inner request.
    if (!impl.tbsCache.Size())
        impl.tbsCache = BER::encodeToBlob(impl.OCSP::ITBSRequest::encode());
    HxUtil::CDataSource data(impl.tbsCache);
    // Zero unused bits: a signature is whole octets.
    fresh->value = BER::CBitString(key.sign(data, digestAlgorithm), 0);
    // Attached last, so a key that fails to sign leaves the earlier signature in place.
    impl.signature_ = std::move(fresh);
}

bool OCSPRequest::isSigned() const {
    return get()->signature_ != nullptr;
}

void OCSPRequest::addSignatureCertificate(const CCert& cert) {
    // Certificates live inside the signature, so an unsigned request has nowhere to put them and
    // throws.
    if (!get()->signature_) throw HxUtil::SimpleException(0x10000001u, kFile, 259);
    get()->signature_->certificates.push_back(HxUtil::HostNew<CCertAsAnything>(cert));
}

// An unsigned request has no certificates: two empty handles, which compare equal.
OCSPRequest::CertIterator OCSPRequest::signatureCertsBegin() const {
    if (!get()->signature_) return CertIterator();
    return get()->signature_->certificates.elementsBegin<const CCert>();
}

OCSPRequest::CertIterator OCSPRequest::signatureCertsEnd() const {
    // Must test the same condition as signatureCertsBegin(), or a loop would compare an empty
    // handle with a real one.
    if (!get()->signature_) return CertIterator();
    return get()->signature_->certificates.elementsEnd<const CCert>();
}

BER::CEncoderRef OCSPRequest::encode() const {
    // The request is encoded to bytes at once, so the encoder returned does not follow later
    // changes to the request.
    return BER::newEncodedEncoder(BER::encodeToBlob(get()->OCSP::IOCSPRequest::encode()));
}

void OCSPRequest::decode(const HxUtil::IConstMem& der) {
    // Decodes into a new implementation and takes it over only on success. The old requests, name,
    // signature and cache are then dropped together, and a failure leaves them all as they were.
    auto fresh = HxUtil::PImpl<OCSPRequestImpl>(HxUtil::HostNew<OCSPRequestImpl>());
    BER::CDecoder d(der);
    fresh->OCSP::IOCSPRequest::decode(d);
    HxUtil::PImpl<OCSPRequestImpl>::operator=(std::move(fresh));
}

} // namespace HxCrypt
