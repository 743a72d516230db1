// Signature verification information: the evidence used to validate one signature (OCSP
// responses, CRLs, the verification time or the time-stamp token that fixed it) and the
// document's store of it, which the document layer writes into the document's "VRI"
// dictionary under each signature's key.
//
// Cabinet of one signature: "OCSP" and "CRL" (sub-cabinets of DER byte strings under "0",
// "1", ... in the order added, no two equal), "Time" (GeneralizedTime text, only while there
// is no "TimeStamp") and "TimeStamp" (the DER of a time-stamp token, possibly empty).
#pragma once
#include <HxUtil/Allocator.h>
#include <HxUtil/Base.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/PtrList.h>
#include <HxUtil/Time.h>

namespace HxPKI {

class CDocVerInfo;

// The "Time" bytes: a moment as GeneralizedTime text.
class CSigVerInfoVerificationTime : public HxUtil::CMemBlob {
public:
    explicit CSigVerInfoVerificationTime(const HxUtil::CTime& time);
    explicit CSigVerInfoVerificationTime(const HxUtil::IConstMem& bytes) : CMemBlob(bytes) {}
};

// The "TimeStamp" bytes.
class CSigVerInfoVerificationTimeStamp : public HxUtil::CMemBlob {
public:
    CSigVerInfoVerificationTimeStamp() = default;
    explicit CSigVerInfoVerificationTimeStamp(const HxUtil::IConstMem& bytes) : CMemBlob(bytes) {}
};

// The DER of one certificate, CRL or OCSP response: an owned copy, or a view of a buffer in
// a store's blob pool.
class CVerInfoEvidence : public HxUtil::CBase {
public:
    // An owned copy.
    explicit CVerInfoEvidence(const HxUtil::IConstMem& bytes);
    // A view of a pooled buffer.
    explicit CVerInfoEvidence(const HxUtil::CMemBlob* pooled);
    CVerInfoEvidence(const CVerInfoEvidence&) = delete;
    CVerInfoEvidence& operator=(const CVerInfoEvidence&) = delete;
    virtual ~CVerInfoEvidence();

    const HxUtil::CMemBlob& Bytes() const { return *bytes_; }
    bool Owns() const { return owns_ != 0; }
    bool Pooled() const { return pooled_ != 0; }

private:
    uint32_t owns_;
    uint32_t pooled_;
    const HxUtil::CMemBlob* bytes_;
};

class CDocVerInfoRawCert : public CVerInfoEvidence {
public:
    using CVerInfoEvidence::CVerInfoEvidence;
};
class CSigVerInfoCRList : public CVerInfoEvidence {
public:
    using CVerInfoEvidence::CVerInfoEvidence;
};
class CSigVerInfoOCSPResponse : public CVerInfoEvidence {
public:
    using CVerInfoEvidence::CVerInfoEvidence;
};

using BlobPool = HxUtil::CPtrList<HxUtil::CMemBlob>;

class CSigVerInfo : public HxUtil::CBase {
public:
    // An empty cabinet belonging to store (may be null).
    explicit CSigVerInfo(CDocVerInfo* store = nullptr);
    CSigVerInfo(const HxUtil::CCab& cab, CDocVerInfo* store) : cab_(cab), store_(store) {}
    CSigVerInfo(const CSigVerInfo& other) = default;
    CSigVerInfo& operator=(const CSigVerInfo& other) = default;

    HxUtil::CCab& Cab() { return cab_; }
    const HxUtil::CCab& Cab() const { return cab_; }
    CDocVerInfo* Store() const { return store_; }

    uint32_t ocspCount() const;
    uint32_t crlCount() const;
    void addOCSPResponse(const HxUtil::IConstMem& der);
    void addCRL(const HxUtil::IConstMem& der);
    // The store's holder of entry index, or null when there is none.  Without a store:
    // 0x10000001.
    CSigVerInfoOCSPResponse* getOCSPResponse(int32_t index) const;
    CSigVerInfoCRList* getCRL(int32_t index) const;
    // Writes "Time" unless there is a "TimeStamp".
    void setVerificationTime(const CSigVerInfoVerificationTime& time);
    // Writes "TimeStamp" and removes "Time".
    void setVerificationTimeStamp(const CSigVerInfoVerificationTimeStamp& token);
    bool hasTimeStamp() const;
    // "TimeStamp", written empty first when absent.
    CSigVerInfoVerificationTimeStamp getVerificationTimeStamp();
    // Takes the "OrigTimeStamp" of other (may be null) as this signature's time stamp.
    void copyOriginalTimeStamp(const HxUtil::CCab* other);
    // Files this information in its store under the signature's key; no store: nothing.
    void registerInStore(const HxUtil::IConstMem& signature) const;
    // The store's holder for the certificate; null without a store.
    CDocVerInfoRawCert* internCertificate(const CDocVerInfoRawCert& cert) const;

private:
    uint32_t count(const char* key) const;
    void add(const char* key, const HxUtil::IConstMem& der);
    HxUtil::CMemBlob entry(const char* key, int32_t index, bool& found) const;

    HxUtil::CCab cab_;
    CDocVerInfo* store_;
};

class CDocVerInfo : public HxUtil::CBase {
public:
    // pool: the document's blob pool, not owned; null gives the store a pool of its own.
    explicit CDocVerInfo(BlobPool* pool = nullptr);
    CDocVerInfo(const CDocVerInfo&) = delete;
    CDocVerInfo& operator=(const CDocVerInfo&) = delete;
    ~CDocVerInfo();

    // The SHA-1 of the bytes in upper-case hexadecimal.
    static HxUtil::STLBasicString signatureKey(const HxUtil::IConstMem& signature);

    // The information filed under the signature's key, or null.
    CSigVerInfo* findInformation(const HxUtil::IConstMem& signature) const;
    // Files a copy of info under key (unless info is the stored object itself) and answers
    // the stored object; null info answers what is stored.  An index entry of the key
    // follows the stored object.
    CSigVerInfo* putInformation(const HxUtil::STLBasicString& key, const CSigVerInfo* info);
    CSigVerInfo* putInformation(const HxUtil::IConstMem& signature, const CSigVerInfo* info);
    // Files info in its own store and indexes the stored copy under the signature's key.
    void recordInformation(const HxUtil::IConstMem& signature, const CSigVerInfo& info);
    void removeInformation(const HxUtil::IConstMem& signature);
    void clearIndex() { index_.clear(); }
    // The indexed information of the signature, or null.
    CSigVerInfo* indexed(const HxUtil::IConstMem& signature) const;
    // The index: the information recorded for each signature key, by key.
    const HxUtil::STLMap<HxUtil::STLBasicString, CSigVerInfo*>& Index() const { return index_; }

    // The store's holder with the same bytes, made (over a pooled buffer) when needed.
    CDocVerInfoRawCert* internCertificate(const CVerInfoEvidence& holder);
    CSigVerInfoCRList* internCRL(const CVerInfoEvidence& holder);
    CSigVerInfoOCSPResponse* internOCSPResponse(const CVerInfoEvidence& holder);

    const HxUtil::CCab& Cab() const { return cab_; }
    const HxUtil::CPtrList<CDocVerInfoRawCert>& Certificates() const { return certs_; }
    const HxUtil::CPtrList<CSigVerInfoCRList>& CRLs() const { return crls_; }
    const HxUtil::CPtrList<CSigVerInfoOCSPResponse>& OCSPResponses() const { return ocsps_; }
    const BlobPool& Pool() const { return *pool_; }

    // Deletes every buffer of the pool and then the pool.
    static void deleteBlobPool(BlobPool* pool);

private:
    const HxUtil::CMemBlob* internBlob(const HxUtil::IConstMem& bytes);
    template <class H> H* intern(HxUtil::CPtrList<H>& list, const CVerInfoEvidence& holder);

    HxUtil::CCab cab_;
    HxUtil::STLMap<HxUtil::STLBasicString, CSigVerInfo*> index_;
    HxUtil::CPtrList<CDocVerInfoRawCert> certs_;
    HxUtil::CPtrList<CSigVerInfoCRList> crls_;
    HxUtil::CPtrList<CSigVerInfoOCSPResponse> ocsps_;
    BlobPool* pool_;
    bool ownsPool_;
};

} // namespace HxPKI

namespace HxCrypt {
// The genTime of a time-stamp token (the DER of its ContentInfo).
HxUtil::CTime getTimeStampTime(const HxUtil::IConstMem& token);
} // namespace HxCrypt
