// Verification evidence of signatures and of a document, and the time of a time-stamp token.
#include <HxPKI/Errors.h>
#include <HxPKI/SigVerInfo.h>

#include "Internal.h"

#include <HxCrypt/Extensions/CertExtensionList.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/TSP/Structures.h>
#include <HxUtil/DataSource.h>

namespace HxPKI {

using HxUtil::CCab;
using HxUtil::CMemBlob;

namespace {
// Keeps the evidence gathered while checking signatures: OCSP responses, CRLs and a time or time
// stamp. A CSigVerInfo collects these for one signature in a cabinet, and a CDocVerInfo files
// copies of such objects under a hash of the signature value. Evidence handed out by the getters
// is interned in the document's store, where equal bytes share one blob in the pool, so those
// pointers depend on the store staying alive. Separately, getTimeStampTime reads the generation
// time out of a time-stamp token.
constexpr const char* kFile = "SigVerInfo";
constexpr const char* kOCSP = "OCSP";
constexpr const char* kCRL = "CRL";
constexpr const char* kTime = "Time";
constexpr const char* kTimeStamp = "TimeStamp";
constexpr const char* kOrigTimeStamp = "OrigTimeStamp";

using InfoEntry = CCab::CustomCabEntry<CSigVerInfo>;
} // namespace

CSigVerInfoVerificationTime::CSigVerInfoVerificationTime(const HxUtil::CTime& time)
    : CMemBlob(time.ToBytes(24)) {}

// --- evidence holders ---

CVerInfoEvidence::CVerInfoEvidence(const HxUtil::IConstMem& bytes)
    : owns_(1), pooled_(0), bytes_(new CMemBlob(bytes)) {}
// The holder borrows a blob from the document's pool, so it must not outlive that pool.
CVerInfoEvidence::CVerInfoEvidence(const CMemBlob* pooled) : owns_(0), pooled_(1), bytes_(pooled) {}
CVerInfoEvidence::~CVerInfoEvidence() {
    // Bytes copied by the first constructor belong to the holder; a pooled blob is shared with
    // other holders and is freed with its pool.
    if (owns_) delete bytes_;
}

// --- one signature ---

CSigVerInfo::CSigVerInfo(CDocVerInfo* store) : store_(store) {}

uint32_t CSigVerInfo::count(const char* key) const {
    // An entry of another type counts as an empty list, so entry can rely on the count before it
    // opens the cabinet.
    if (!cab_.KnownKey(key) || cab_.GetType(key) != CCab::kCab) return 0;
    return cab_.GetCab(key).NumKeys();
}
uint32_t CSigVerInfo::ocspCount() const {
    return count(kOCSP);
}
uint32_t CSigVerInfo::crlCount() const {
    return count(kCRL);
}

void CSigVerInfo::add(const char* key, const HxUtil::IConstMem& der) {
    if (!cab_.KnownKey(key)) cab_.PutCab(key, CCab());
    CCab list = cab_.GetCab(key); // a view: writes land in the signature's cabinet
    // Adding the same bytes again changes nothing, and the earlier entry keeps its index.
    for (auto it = list.Begin(); !(it == list.End()); ++it)
        if (it->second == CCab::kBinary && HxUtil::EqualMem(list.GetBinary(it->first), der)) return;
    // The entry count serves as the next key: with 0 and 1 present the new entry goes under 2.
    // entry reads by these keys, so the numbering must stay free of gaps.
    list.PutBinary(HxUtil::CCabKey(static_cast<unsigned long>(list.NumKeys())), der);
}
void CSigVerInfo::addOCSPResponse(const HxUtil::IConstMem& der) {
    add(kOCSP, der);
}
void CSigVerInfo::addCRL(const HxUtil::IConstMem& der) {
    add(kCRL, der);
}

// found tells a bad index apart from an entry whose bytes are empty, which the returned blob alone
// could not do.
CMemBlob CSigVerInfo::entry(const char* key, int32_t index, bool& found) const {
    found = false;
    const uint32_t n = count(key);
    // Negative values are rejected before the cast, which would turn them into large numbers. This
    // test also precedes the one for a store, so a bad index yields nothing even without a store,
    // while a good index without one throws.
    if (n == 0 || index < 0 || static_cast<uint32_t>(index) >= n) return CMemBlob();
    if (!store_) Throw(kErrInternal, kFile, __LINE__);
    found = true;
    return cab_.GetCab(key).GetBinary(HxUtil::CCabKey(index));
}

CSigVerInfoOCSPResponse* CSigVerInfo::getOCSPResponse(int32_t index) const {
    bool found;
    const CMemBlob bytes = entry(kOCSP, index, found);
    // The holder built here is a temporary; the store answers with its own holder for the same
    // bytes. Repeated calls therefore return the same pointer, and the caller must not delete it.
    return found ? store_->internOCSPResponse(CSigVerInfoOCSPResponse(bytes)) : nullptr;
}

CSigVerInfoCRList* CSigVerInfo::getCRL(int32_t index) const {
    bool found;
    const CMemBlob bytes = entry(kCRL, index, found);
    return found ? store_->internCRL(CSigVerInfoCRList(bytes)) : nullptr;
}

void CSigVerInfo::setVerificationTime(const CSigVerInfoVerificationTime& time) {
    // A time stamp outranks a plain time: once one is present, this call has no effect.
    if (!cab_.KnownKey(kTimeStamp)) cab_.PutBinary(kTime, time);
}

void CSigVerInfo::setVerificationTimeStamp(const CSigVerInfoVerificationTimeStamp& token) {
    cab_.PutBinary(kTimeStamp, token);
    // Keeps at most one of the two entries, so that a reader never meets a plain time beside a
    // time stamp.
    if (cab_.KnownKey(kTime)) cab_.Remove(kTime);
}

bool CSigVerInfo::hasTimeStamp() const {
    return cab_.KnownKey(kTimeStamp);
}

CSigVerInfoVerificationTimeStamp CSigVerInfo::getVerificationTimeStamp() {
    // Asking when there is no stamp puts an empty one in the cabinet, which hasTimeStamp then
    // reports as present. Ask hasTimeStamp first where the difference matters.
    if (!cab_.KnownKey(kTimeStamp)) cab_.PutBinary(kTimeStamp, CMemBlob());
    return CSigVerInfoVerificationTimeStamp(cab_.GetBinary(kTimeStamp));
}

void CSigVerInfo::copyOriginalTimeStamp(const CCab* other) {
    // With no cabinet or no original stamp the present time stays. Otherwise the setter is used,
    // so a plain time is dropped as well.
    if (other && other->KnownKey(kOrigTimeStamp))
        setVerificationTimeStamp(
            CSigVerInfoVerificationTimeStamp(other->GetBinary(kOrigTimeStamp)));
}

void CSigVerInfo::registerInStore(const HxUtil::IConstMem& signature) const {
    // The store files a copy, so later additions to this object do not reach it until it is
    // registered again.
    if (store_) store_->putInformation(signature, this);
}

CDocVerInfoRawCert* CSigVerInfo::internCertificate(const CDocVerInfoRawCert& cert) const {
    return store_ ? store_->internCertificate(cert) : nullptr;
}

// --- the document's store ---

CDocVerInfo::CDocVerInfo(BlobPool* pool)
    : pool_(pool ? pool : new BlobPool(true)), ownsPool_(pool == nullptr) {}

CDocVerInfo::~CDocVerInfo() {
    // The index points at objects in the cabinet and the holders at blobs in the pool, so these go
    // before the pool does. A pool supplied by the caller is left alone.
    index_.clear();
    certs_.clear();
    crls_.clear();
    ocsps_.clear();
    if (ownsPool_) deleteBlobPool(pool_);
}

void CDocVerInfo::deleteBlobPool(BlobPool* pool) {
    if (!pool) return;
    // A pool that owns its blobs frees them when it is deleted; for one that does not, they have
    // to be freed here first.
    if (!pool->Owns())
        for (CMemBlob* blob : *pool)
            delete blob;
    delete pool;
}

// Hashing gives keys of one length whatever the size of the signature, and equal signature values
// meet under the same key.
HxUtil::STLBasicString CDocVerInfo::signatureKey(const HxUtil::IConstMem& signature) {
    HxUtil::CDataSource source(signature);
    return HexText(HxCrypt::digest(HxCrypt::SHA1AlgorithmID(), source));
}

namespace {
// The pointer is borrowed from the cabinet and ends with its entry. A missing key, another entry
// type and another custom class all give null.
CSigVerInfo* Stored(const CCab& cab, const HxUtil::STLBasicString& key) {
    if (!cab.KnownKey(key) || cab.GetType(key) != CCab::kCustom) return nullptr;
    auto* entry = dynamic_cast<InfoEntry*>(cab.GetCustom(key));
    return entry ? entry->Object() : nullptr;
}
} // namespace

CSigVerInfo* CDocVerInfo::findInformation(const HxUtil::IConstMem& signature) const {
    return Stored(cab_, signatureKey(signature));
}

CSigVerInfo* CDocVerInfo::putInformation(const HxUtil::STLBasicString& key,
                                         const CSigVerInfo* info) {
    CSigVerInfo* stored = Stored(cab_, key);
    // A null info makes this a plain lookup. Passing the stored object itself must stop here too,
    // because going on would remove the entry it lives in.
    if (!info || info == stored) return stored;
    // The copy is complete before the old entry is removed, so a failed copy leaves the old
    // information in place.
    auto* entry = new InfoEntry(new CSigVerInfo(*info));
    CSigVerInfo* copy = entry->Object();
    if (cab_.KnownKey(key)) cab_.Remove(key);
    cab_.PutCustom(key, entry);
    // The entry it replaced is gone: an index entry of the key follows the new one.
    if (auto it = index_.find(key); it != index_.end()) it->second = copy;
    return copy;
}

CSigVerInfo* CDocVerInfo::putInformation(const HxUtil::IConstMem& signature,
                                         const CSigVerInfo* info) {
    return putInformation(signatureKey(signature), info);
}

// The copy goes into the store that info names, which can be a different CDocVerInfo, and this
// object's index just points at it. That entry must stay in place for as long as it is indexed
// here.
void CDocVerInfo::recordInformation(const HxUtil::IConstMem& signature, const CSigVerInfo& info) {
    if (!info.Store()) Throw(kErrInternal, kFile, __LINE__);
    const HxUtil::STLBasicString key = signatureKey(signature);
    // Erased first, so that a failure while storing cannot leave the index pointing at a replaced
    // object.
    index_.erase(key);
    CSigVerInfo* stored = info.Store()->putInformation(key, &info);
    index_[key] = stored;
}

void CDocVerInfo::removeInformation(const HxUtil::IConstMem& signature) {
    const HxUtil::STLBasicString key = signatureKey(signature);
    // The index entry may point into the cabinet entry removed next, so it goes first.
    index_.erase(key);
    if (cab_.KnownKey(key)) cab_.Remove(key);
}

// Finds just what recordInformation has indexed here, whereas findInformation searches this
// object's own cabinet.
CSigVerInfo* CDocVerInfo::indexed(const HxUtil::IConstMem& signature) const {
    auto it = index_.find(signatureKey(signature));
    return it == index_.end() ? nullptr : it->second;
}

// The pool stores pointers, so a returned blob keeps its address while the pool grows. The search
// is linear and compares contents.
const CMemBlob* CDocVerInfo::internBlob(const HxUtil::IConstMem& bytes) {
    for (const CMemBlob* blob : *pool_)
        if (HxUtil::EqualMem(*blob, bytes)) return blob;
    pool_->push_back(new CMemBlob(bytes));
    return pool_->back();
}

template <class H>
H* CDocVerInfo::intern(HxUtil::CPtrList<H>& list, const CVerInfoEvidence& holder) {
    for (H* h : list)
        if (HxUtil::EqualMem(h->Bytes(), holder.Bytes())) return h;
    // The new holder refers to the pooled copy and not to the caller's bytes, so the holder passed
    // in may go away afterwards.
    list.push_back(new H(internBlob(holder.Bytes())));
    return list.back();
}

CDocVerInfoRawCert* CDocVerInfo::internCertificate(const CVerInfoEvidence& holder) {
    return intern(certs_, holder);
}
CSigVerInfoCRList* CDocVerInfo::internCRL(const CVerInfoEvidence& holder) {
    return intern(crls_, holder);
}
CSigVerInfoOCSPResponse* CDocVerInfo::internOCSPResponse(const CVerInfoEvidence& holder) {
    return intern(ocsps_, holder);
}

} // namespace HxPKI

namespace HxCrypt {
namespace {

// Reads a token far enough to keep its generation time.
class TokenTime : public TSP::ITimeStampToken {
public:
    long getVersion() const override { return version_; }
    void setVersion(long v) override { version_ = v; }
    COID getHashAlgorithm() const override { return COID(); }
    HxUtil::CMemBlob getHashedMessage() const override { return HxUtil::CMemBlob(); }
    void setHashAlgorithm(const COID&) override {}
    void setHashedMessage(const HxUtil::IConstMem&) override {}
    // The accessor is const but hands out a collection that can be changed, which is why
    // extensions_ is mutable.
    X509::IExtensionCollection* extensions() const override { return &extensions_.asCollection(); }
    COID getType() const override { return type_; }
    void setType(const COID& type) override { type_ = type; }
    BER::CEncoderRef getValue() const override { return BER::newEncodedEncoder(content_); }
    void decodeValue(BER::CDecoder& d) override { content_ = d.readEncoded(); }
    void setPolicy(const COID&) override {}
    void setSerialNumber(const HxUtil::IConstMem&) override {}
    // This is the field the class exists for; the setters with empty bodies let decodeToken pass
    // the remaining values without keeping them.
    void setGenTime(const HxUtil::CTime& time) override { genTime_ = time; }
    void setAccuracy(uint32_t, uint32_t, uint32_t) override {}
    void setOrdering(bool) override {}
    void setNonce(const HxUtil::IConstMem&) override {}
    void setTSA(const CGeneralName&) override {}

    const HxUtil::CTime& genTime() const { return genTime_; }

private:
    long version_ = 1;
    COID type_;
    HxUtil::CMemBlob content_;
    HxUtil::CTime genTime_;
    mutable ExtensionsImpl extensions_;
};

} // namespace

HxUtil::CTime getTimeStampTime(const HxUtil::IConstMem& token) {
    TokenTime reader;
    BER::CDecoder decoder(token);
    // Decoding calls the setters above, genTime among them. This function just reads the time and
    // does not verify the token's signature, which remains a separate step.
    reader.decodeToken(decoder);
    return reader.genTime();
}

} // namespace HxCrypt
