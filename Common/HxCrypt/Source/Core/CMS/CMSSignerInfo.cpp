// Signer infos: signing with and without signed attributes, verification, re-signing.
#include "CMSSignedIterators.h"

#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxCrypt/CMS/TypeValue.h>
#include <HxUtil/Exception.h>
#include <HxUtil/ObjectTraits.h>

namespace HxCrypt {

// The value of a messageDigest attribute is read from the DER of its value set.
template <> struct TypedValueTraits<CMessageDigestAttr> {
    static CMessageDigestAttr* fromDER(const HxUtil::CMemBlob& der) {
        return new CMessageDigestAttr(der, true);
    }
};

namespace {
constexpr const char* kFile = "CMSSignerInfoImpl";

// The typed value of the attribute of that row; null when the set has none.
template <class T> const T* typedAttribute(const CTVPairSet& set, uint32_t row) {
    CTVPairSet& writable = const_cast<CTVPairSet&>(set);
    HxUtil::CIterator<ITVPair> it = writable.find(COID(row));
    if (it == writable.end()) return nullptr;
    return getTypedValue<T>(*it, row);
}

bool hasAttribute(const CTVPairSet& set, uint32_t row) {
    return !(set.find(COID(row)) == set.end());
}
} // namespace

// --- issuer and serial ---

CMSIssuerSerial::CMSIssuerSerial(const ICertID& id)
    : issuer_(std::make_unique<CCertNameImpl>(EncodeToBlob(id.getIssuer()))),
      serial_(id.getSerialNumber()) {}

CMSIssuerSerial::CMSIssuerSerial(const CMSIssuerSerial& other)
    : PKCS7::IIssuerAndSerialNumber(),
      issuer_(std::make_unique<CCertNameImpl>(BER::encodeToBlob(other.issuer_->encode()))),
      serial_(other.serial_) {}

void CMSIssuerSerial::setSerialNumber(const HxUtil::IConstMem& serial) {
    serial_ = HxUtil::CMemBlob(serial);
}

void CMSIssuerSerial::assign(const ICertID& id) {
    issuer_ = std::make_unique<CCertNameImpl>(EncodeToBlob(id.getIssuer()));
    serial_ = id.getSerialNumber();
}

CCertName CMSIssuerSerial::issuerName() const {
    return CCertName(BER::encodeToBlob(issuer_->encode()));
}

// --- signer info ---

CMSSignerInfoImpl::CMSSignerInfoImpl(const CMSSignerInfoImpl& other)
    : HxUtil::CBase(), CMSSignerInfo(), HxUtil::CValidity(other), signerID_(other.signerID_),
      digestAlgorithm_(other.digestAlgorithm_), signatureAlgorithm_(other.signatureAlgorithm_),
      signature_(other.signature_),
      contentType_(other.contentType_ ? std::make_unique<COID>(*other.contentType_) : nullptr),
      unsignedAttributes_(other.unsignedAttributes_),
      signedAttributes_(std::make_unique<CTVPairSetWithEncodingCaching>(*other.signedAttributes_)) {
}

CCertName CMSSignerInfoImpl::getIssuer() const {
    requireValid();
    return signerID_.issuerName();
}

HxUtil::CMemBlob CMSSignerInfoImpl::getSerialNumber() const {
    requireValid();
    return signerID_.getSerialNumber();
}

CAlgorithmID CMSSignerInfoImpl::getDigestAlgorithm() const {
    requireValid();
    return digestAlgorithm_;
}

CAlgorithmID CMSSignerInfoImpl::getSignatureAlgorithm() const {
    requireValid();
    return signatureAlgorithm_;
}

HxUtil::CMemBlob CMSSignerInfoImpl::getSignature() const {
    requireValid();
    return signature_;
}

CTVPairSet& CMSSignerInfoImpl::getUnsignedAttributes() {
    requireValid();
    return unsignedAttributes_;
}

const CTVPairSetWithEncodingCaching& CMSSignerInfoImpl::getSignedAttributes() const {
    requireValid();
    return *signedAttributes_;
}

CTVPairSetWithEncodingCaching& CMSSignerInfoImpl::getSignedAttributes() {
    requireValid();
    return *signedAttributes_;
}

bool CMSSignerInfoImpl::hasSigningTime() const {
    requireValid();
    return hasAttribute(*signedAttributes_, OIDRow::kSigningTime);
}

HxUtil::CTime CMSSignerInfoImpl::getSigningTime() const {
    requireValid();
    const CSigningTimeAttr* time =
        typedAttribute<CSigningTimeAttr>(*signedAttributes_, OIDRow::kSigningTime);
    return time ? HxUtil::CTime(*time) : HxUtil::CTime();
}

void CMSSignerInfoImpl::sign(const CCert& cert, const IPrivateKey& key,
                             HxUtil::IDataSource& content, const CAlgorithmID& digestAlgorithm,
                             const COID* contentType, const CMSAttributeIterator& begin,
                             const CMSAttributeIterator& end) {
    signerID_.assign(cert);
    digestAlgorithm_ = digestAlgorithm;
    signatureAlgorithm_ = key.getAlgorithmID();
    contentType_ = contentType ? std::make_unique<COID>(*contentType) : nullptr;
    setValid(true);
    if (begin == end) {
        signature_ = signData(key, content, digestAlgorithm);
        return;
    }
    for (CMSAttributeIterator it = begin; !(it == end); ++it) {
        const ICodec* value = it->getValue();
        signedAttributes_->set(it->getType(), value ? value->clone() : nullptr);
    }
    if (contentType_)
        signedAttributes_->set(COID(OIDRow::kContentType), new CContentTypeAttr(*contentType_));
    signedAttributes_->set(COID(OIDRow::kMessageDigest),
                           new CMessageDigestAttr(digestRanges(digestAlgorithm, content), false));
    signature_ = signMemory(key, BER::encodeToBlob(signedAttributes_->encode()), digestAlgorithm);
}

bool CMSSignerInfoImpl::verifyWithAttributes(IPublicKey& key, const COID* expectedType,
                                             const HxUtil::IConstMem& digest) const {
    if (expectedType) {
        const CContentTypeAttr* type =
            typedAttribute<CContentTypeAttr>(*signedAttributes_, OIDRow::kContentType);
        if (!type || !(static_cast<const COID&>(*type) == *expectedType)) return false;
    }
    const CMessageDigestAttr* recorded =
        typedAttribute<CMessageDigestAttr>(*signedAttributes_, OIDRow::kMessageDigest);
    if (!recorded || !HxUtil::EqualMem(*recorded, digest)) return false;
    const HxUtil::CMemBlob signedBytes = BER::encodeToBlob(signedAttributes_->encode());
    HxUtil::CDataSource source(signedBytes);
    return verifySignature(signature_, source, digestAlgorithm_, key);
}

bool CMSSignerInfoImpl::verify(IPublicKey& key, const CMSContentInfo& content) const {
    requireValid();
    const HxUtil::CMemBlob octets = content.impl().getContentOctets();
    HxUtil::CDataSource source(octets);
    if (signedAttributes_->empty())
        return verifySignature(signature_, source, digestAlgorithm_, key);
    const COID type = content.getContentType();
    return verifyWithAttributes(key, &type, HxCrypt::digest(digestAlgorithm_, source));
}

bool CMSSignerInfoImpl::verify(IPublicKey& key, HxUtil::IDataSource& content) const {
    requireValid();
    if (signedAttributes_->empty())
        return verifyRangesSignature(signature_, content, digestAlgorithm_, key);
    const COID data(OIDRow::kData);
    return verifyWithAttributes(key, &data, digestRanges(digestAlgorithm_, content));
}

bool CMSSignerInfoImpl::verify(IPublicKey& key, const CMSSignerInfo& countersigned) const {
    requireValid();
    const HxUtil::CMemBlob signature = countersigned.getSignature();
    HxUtil::CDataSource source(signature);
    if (signedAttributes_->empty())
        return verifySignature(signature_, source, digestAlgorithm_, key);
    return verifyWithAttributes(key, nullptr, HxCrypt::digest(digestAlgorithm_, source));
}

// --- countersignatures ---

CCountersignatureAttr* CMSSignerInfoImpl::countersignatures() const {
    return const_cast<CCountersignatureAttr*>(
        typedAttribute<CCountersignatureAttr>(unsignedAttributes_, OIDRow::kCountersignature));
}

namespace {
// The begin or end of the attribute's list; empty handles without an attribute.
template <class U> HxUtil::CIterator<U> CountersignatureAt(CCountersignatureAttr* attr, bool end) {
    if (!attr) return HxUtil::CIterator<U>();
    return cmsiter::SignerAt<U>(end ? attr->signers().RawEnd() : attr->signers().RawBegin());
}

template <class U>
HxUtil::CIterator<U> FindCountersignature(CCountersignatureAttr* attr, const ICertID& id) {
    if (!attr) return HxUtil::CIterator<U>();
    return cmsiter::FindSigner<U>(attr->signers(), id);
}
} // namespace

CMSConstSignerIterator CMSSignerInfoImpl::getCountersignaturesBegin() const {
    requireValid();
    return CountersignatureAt<const CMSSignerInfo>(countersignatures(), false);
}
CMSConstSignerIterator CMSSignerInfoImpl::getCountersignaturesEnd() const {
    requireValid();
    return CountersignatureAt<const CMSSignerInfo>(countersignatures(), true);
}
CMSConstSignerIterator CMSSignerInfoImpl::findCountersignature(const ICertID& id) const {
    requireValid();
    return FindCountersignature<const CMSSignerInfo>(countersignatures(), id);
}
CMSSignerIterator CMSSignerInfoImpl::getCountersignaturesBegin() {
    requireValid();
    return CountersignatureAt<CMSSignerInfo>(countersignatures(), false);
}
CMSSignerIterator CMSSignerInfoImpl::getCountersignaturesEnd() {
    requireValid();
    return CountersignatureAt<CMSSignerInfo>(countersignatures(), true);
}
CMSSignerIterator CMSSignerInfoImpl::findCountersignature(const ICertID& id) {
    requireValid();
    return FindCountersignature<CMSSignerInfo>(countersignatures(), id);
}

CMSSignerInfo& CMSSignerInfoImpl::addCountersignature(const CCert& cert, const IPrivateKey& key,
                                                      const CAlgorithmID& digestAlgorithm,
                                                      bool withSigningTime) {
    CTVPairSet attributes;
    if (withSigningTime)
        attributes.set(COID(OIDRow::kSigningTime), new CSigningTimeAttr(HxUtil::CTime()));
    const CTVPairSet& range = attributes;
    return addCountersignature(cert, key, digestAlgorithm, range.begin(), range.end());
}

CMSSignerInfo& CMSSignerInfoImpl::addCountersignature(const CCert& cert, const IPrivateKey& key,
                                                      const CAlgorithmID& digestAlgorithm,
                                                      const CMSAttributeIterator& begin,
                                                      const CMSAttributeIterator& end) {
    requireValid();
    CMSSignerEntry* entry = HxUtil::HostNew<CMSSignerEntry>();
    try {
        HxUtil::CDataSource source(signature_);
        entry->info().sign(cert, key, source, digestAlgorithm, nullptr, begin, end);
    } catch (...) {
        HxUtil::Destroy(entry);
        throw;
    }
    CCountersignatureAttr* attr = countersignatures();
    if (!attr) {
        attr = new CCountersignatureAttr();
        unsignedAttributes_.set(COID(OIDRow::kCountersignature), attr);
    }
    attr->signers().push_back(entry);
    return entry->info();
}

void CMSSignerInfoImpl::resign(const COID& type, ICodec* value, const IPublicKey* publicKey,
                               const IPrivateKey& key, int line) {
    std::unique_ptr<ICodec> owned(value);
    requireValid();
    // A new signature value would orphan every countersignature made over the old one.
    if (hasAttribute(*signedAttributes_, OIDRow::kCountersignature) ||
        hasAttribute(unsignedAttributes_, OIDRow::kCountersignature))
        throw HxUtil::SimpleException(kCountersignedResign, kFile, line);
    // Built on a copy, so a failure leaves this signer info as it was.
    auto next = std::make_unique<CTVPairSetWithEncodingCaching>(*signedAttributes_);
    next->set(type, owned.release());
    if (contentType_ && !hasAttribute(*next, OIDRow::kContentType))
        next->set(COID(OIDRow::kContentType), new CContentTypeAttr(*contentType_));
    if (!hasAttribute(*next, OIDRow::kMessageDigest)) {
        const CPublicKey* rsa = dynamic_cast<const CPublicKey*>(publicKey);
        if (!rsa) throw HxUtil::SimpleException(0x10000001u, kFile, 372);
        next->set(COID(OIDRow::kMessageDigest),
                  new CMessageDigestAttr(recoverDigest(signature_, *rsa), false));
    }
    HxUtil::CMemBlob signature =
        signMemory(key, BER::encodeToBlob(next->encode()), digestAlgorithm_);
    signedAttributes_ = std::move(next);
    signature_ = signature;
}

void CMSSignerInfoImpl::addSigningTime(const HxUtil::CTime& time, const IPublicKey* publicKey,
                                       const IPrivateKey& key) {
    resign(COID(OIDRow::kSigningTime), new CSigningTimeAttr(time), publicKey, key, 177);
}

void CMSSignerInfoImpl::addSignedAttribute(const COID& type, const HxUtil::IConstMem& valueSetDer,
                                           const IPublicKey* publicKey, const IPrivateKey& key) {
    resign(type, new CDumbCodec(valueSetDer), publicKey, key, 294);
}

// --- the codec faces ---

PKCS7::IIssuerAndSerialNumber* CMSSignerInfoImpl::Face::getIssuerAndSerialNumber() const {
    return &owner_.signerID_;
}
ASN1::ITypeValuePairSet* CMSSignerInfoImpl::Face::getAuthenticatedAttributes() const {
    return &owner_.signedAttributes_->asTypeValuePairSet();
}
ICodec* CMSSignerInfoImpl::Face::getDigestEncryptionAlgorithm() const {
    return &owner_.signatureAlgorithm_;
}
void CMSSignerInfoImpl::Face::setEncryptedDigest(const HxUtil::IConstMem& digest) {
    owner_.signature_ = HxUtil::CMemBlob(digest);
}
ASN1::ITypeValuePairSet* CMSSignerInfoImpl::Face::getUnauthenticatedAttributes() const {
    return &owner_.unsignedAttributes_.asTypeValuePairSet();
}

void CCountersignatureAttr::decode(const HxUtil::IConstMem& der) {
    CCountersignatureAttr read;
    BER::CDecoder decoder(der);
    read.face_.decodeSet(decoder);
    signers_.swap(read.signers_);
}

void CMSSignerEntry::decode(BER::CDecoder& decoder) {
    info_.setValid(false);
    info_.asSignerInfo().decode(decoder);
    info_.setValid(true);
}
PKCS7::IIssuerAndSerialNumber* CMSSignerEntry::getIssuerAndSerialNumber() const {
    return info_.asSignerInfo().getIssuerAndSerialNumber();
}
ICodec* CMSSignerEntry::getDigestAlgorithm() const {
    return info_.asSignerInfo().getDigestAlgorithm();
}
ASN1::ITypeValuePairSet* CMSSignerEntry::getAuthenticatedAttributes() const {
    return info_.asSignerInfo().getAuthenticatedAttributes();
}
ICodec* CMSSignerEntry::getDigestEncryptionAlgorithm() const {
    return info_.asSignerInfo().getDigestEncryptionAlgorithm();
}
HxUtil::CMemBlob CMSSignerEntry::getEncryptedDigest() const {
    return info_.asSignerInfo().getEncryptedDigest();
}
void CMSSignerEntry::setEncryptedDigest(const HxUtil::IConstMem& digest) {
    info_.asSignerInfo().setEncryptedDigest(digest);
}
ASN1::ITypeValuePairSet* CMSSignerEntry::getUnauthenticatedAttributes() const {
    return info_.asSignerInfo().getUnauthenticatedAttributes();
}

} // namespace HxCrypt
