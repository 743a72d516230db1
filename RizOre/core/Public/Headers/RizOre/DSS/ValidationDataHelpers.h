// Helpers of the document security store: the enumerators its saving walks, the inserters
// its loading puts items with, and the accessors of a signature's verification-info cabinet
// ("CRL" and "OCSP" lists of DER under "0", "1", ..., "Time", "TimeStamp").
#pragma once
#include "CQelDoc.h"
#include "CQelObj.h"

#include <HxPKI/SigVerInfo.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The object-layer streams that hold the store's items in the document, by item.
using StoreStreams = std::map<const HxPKI::CVerInfoEvidence*, CQelObj>;

// The store's saving walks one kind of item with one of these: the items of that kind in a
// signature's record, and the items of the store in store order (null after the last, until
// rewound).
class ISaveToCos {
public:
    virtual const HxPKI::CVerInfoEvidence* RecordItem(const HxPKI::CSigVerInfo& record,
                                                      int32_t index) const = 0;
    virtual uint32_t RecordCount(const HxPKI::CSigVerInfo& record) const = 0;
    virtual uint32_t Count() const = 0;
    virtual const HxPKI::CVerInfoEvidence* Next() = 0;
    virtual void Rewind() = 0;
    virtual ~ISaveToCos() = default;
};

template <class T> class CSaveToCos : public ISaveToCos {
public:
    CSaveToCos(const CQelDoc& doc, const HxUtil::CPtrList<T>& list)
        : doc_(doc), list_(list), position_(list.begin()) {}

    uint32_t Count() const override { return static_cast<uint32_t>(list_.size()); }
    const HxPKI::CVerInfoEvidence* Next() override {
        return position_ == list_.end() ? nullptr : *position_++;
    }
    void Rewind() override { position_ = list_.begin(); }
    const CQelDoc& Document() const { return doc_; }

private:
    CQelDoc doc_;
    const HxUtil::CPtrList<T>& list_;
    typename HxUtil::CPtrList<T>::const_iterator position_;
};

// A record names no certificates.
class SaveCertsToCos : public CSaveToCos<HxPKI::CDocVerInfoRawCert> {
public:
    SaveCertsToCos(const CQelDoc& doc, const HxPKI::CDocVerInfo& store)
        : CSaveToCos(doc, store.Certificates()) {}
    const HxPKI::CVerInfoEvidence* RecordItem(const HxPKI::CSigVerInfo&, int32_t) const override {
        return nullptr;
    }
    uint32_t RecordCount(const HxPKI::CSigVerInfo&) const override { return 0; }
};
class SaveCRLsToCos : public CSaveToCos<HxPKI::CSigVerInfoCRList> {
public:
    SaveCRLsToCos(const CQelDoc& doc, const HxPKI::CDocVerInfo& store)
        : CSaveToCos(doc, store.CRLs()) {}
    const HxPKI::CVerInfoEvidence* RecordItem(const HxPKI::CSigVerInfo& record,
                                              int32_t index) const override;
    uint32_t RecordCount(const HxPKI::CSigVerInfo& record) const override;
};
class SaveOCSPsToCos : public CSaveToCos<HxPKI::CSigVerInfoOCSPResponse> {
public:
    SaveOCSPsToCos(const CQelDoc& doc, const HxPKI::CDocVerInfo& store)
        : CSaveToCos(doc, store.OCSPResponses()) {}
    const HxPKI::CVerInfoEvidence* RecordItem(const HxPKI::CSigVerInfo& record,
                                              int32_t index) const override;
    uint32_t RecordCount(const HxPKI::CSigVerInfo& record) const override;
};

// The store's loading puts one kind of item with one of these: into the store (the equal
// item already there, or a new one), into a signature's record, and, for every non-empty
// stream of a dictionary's array entry, into both (record may be null), remembering the
// item's stream unless it has one.
class IPutInVRI {
public:
    virtual const HxPKI::CVerInfoEvidence* PutInStore(HxPKI::CDocVerInfo& store,
                                                      const HxUtil::IConstMem& der) const = 0;
    virtual void PutInRecord(HxPKI::CSigVerInfo& record, const HxUtil::IConstMem& der) const = 0;
    // The user's word for the kind ("certificate", "CRL", "OCSP response").
    virtual const char* Kind() const = 0;
    virtual void PutArray(HxPKI::CDocVerInfo& store, HxPKI::CSigVerInfo* record,
                          const CQelObj& dictionary, const char* key, StoreStreams& streams) const;
    virtual ~IPutInVRI() = default;
};
class PutCertInVRI : public IPutInVRI {
public:
    const HxPKI::CVerInfoEvidence* PutInStore(HxPKI::CDocVerInfo& store,
                                              const HxUtil::IConstMem& der) const override;
    void PutInRecord(HxPKI::CSigVerInfo&, const HxUtil::IConstMem&) const override {}
    const char* Kind() const override { return "certificate"; }
};
class PutCRLInVRI : public IPutInVRI {
public:
    const HxPKI::CVerInfoEvidence* PutInStore(HxPKI::CDocVerInfo& store,
                                              const HxUtil::IConstMem& der) const override;
    void PutInRecord(HxPKI::CSigVerInfo& record, const HxUtil::IConstMem& der) const override;
    const char* Kind() const override { return "CRL"; }
};
class PutOCSPInVRI : public IPutInVRI {
public:
    const HxPKI::CVerInfoEvidence* PutInStore(HxPKI::CDocVerInfo& store,
                                              const HxUtil::IConstMem& der) const override;
    void PutInRecord(HxPKI::CSigVerInfo& record, const HxUtil::IConstMem& der) const override;
    const char* Kind() const override { return "OCSP response"; }
};

// The decoded data of a stream, empty when it has none.
HxUtil::CMemBlob StreamBytes(const CQelObj& stream);
// Where an item of the document's security store stands, for the user: "the document security
// store of NAME (item)", NAME its file's name (left out when the document has no file).
std::string StoreWhere(const CQelObj& object, const std::string& item);
// Whether the stream's decoded data is within the one bound of an object read whole
// (kTarvMaxObjectSize); a larger one (or one past the host's bound of a decoded stream) is
// logged to the revocation log, naming the kind of item and where it stands, and is not read.
// Its length is counted by the host without holding the decoded data.
bool WithinSizeCap(const CQelObj& stream, const std::string& kind, const std::string& where);

// Accessors of a verification-info property cabinet.
bool HasTimeStampTime(const HxUtil::CCab& properties);
// From "Time" when present, else empty.
HxPKI::CSigVerInfoVerificationTime VerificationTime(const HxUtil::CCab& properties);
// The custom entry's value under key, or null.
void* TypedEntry(const HxUtil::CCab& properties, const char* key);
// Appends the item under the next index of the cabinet under key (an empty cabinet replaces a
// value of another type); answers that cabinet.
HxUtil::CCab AppendToList(HxUtil::CCab& properties, const char* key, const HxUtil::IConstMem& item);
