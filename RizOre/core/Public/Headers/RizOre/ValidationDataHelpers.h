// Helpers of the document security store: enumerators over the certificates, CRLs and OCSP
// responses to write, writers that add revocation data to a signature's verification-info
// cabinet, and the accessors of such a cabinet ("CRL" and "OCSP" lists of DER under "0",
// "1", ..., "Time", "TimeStamp").
#pragma once
#include <HxPKI/SigVerInfo.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <vector>

// The enumerator the store walks: rewind, then next until null; for revocation kinds the
// encoded items of each element's property cabinet in index order.
class ISaveToCos {
public:
    virtual ~ISaveToCos() = default;
    // The encoded item at index of the property cabinet's list; empty for none.
    virtual HxUtil::CMemBlob ItemAt(const HxUtil::CCab& properties, int32_t index) const = 0;
    virtual int32_t ItemCount(const HxUtil::CCab& properties) const = 0;
    virtual uint32_t Count() const = 0;
    virtual const void* Next() = 0;
    virtual void Rewind() = 0;
};

// The number of entries of the cabinet's list under key, and the one at index.
int32_t VerInfoListCount(const HxUtil::CCab& properties, const char* key);
HxUtil::CMemBlob VerInfoListItem(const HxUtil::CCab& properties, const char* key, int32_t index);

// Count, next and rewind over a list of pointers it refers to; items only for a list key.
template <class T> class CSaveToCos : public ISaveToCos {
public:
    CSaveToCos(const std::vector<T*>& list, const char* listKey = nullptr)
        : list_(list), key_(listKey) {}

    HxUtil::CMemBlob ItemAt(const HxUtil::CCab& properties, int32_t index) const override {
        return key_ ? VerInfoListItem(properties, key_, index) : HxUtil::CMemBlob();
    }
    int32_t ItemCount(const HxUtil::CCab& properties) const override {
        return key_ ? VerInfoListCount(properties, key_) : 0;
    }
    uint32_t Count() const override { return static_cast<uint32_t>(list_.size()); }
    const void* Next() override { return position_ < Count() ? list_[position_++] : nullptr; }
    void Rewind() override { position_ = 0; }

private:
    const std::vector<T*>& list_;
    const char* key_;
    uint32_t position_ = 0;
};

class SaveCertsToCos : public CSaveToCos<HxPKI::CDocVerInfoRawCert> {
public:
    explicit SaveCertsToCos(const std::vector<HxPKI::CDocVerInfoRawCert*>& list)
        : CSaveToCos(list) {}
};
class SaveCRLsToCos : public CSaveToCos<HxPKI::CSigVerInfoCRList> {
public:
    explicit SaveCRLsToCos(const std::vector<HxPKI::CSigVerInfoCRList*>& list)
        : CSaveToCos(list, "CRL") {}
};
class SaveOCSPsToCos : public CSaveToCos<HxPKI::CSigVerInfoOCSPResponse> {
public:
    explicit SaveOCSPsToCos(const std::vector<HxPKI::CSigVerInfoOCSPResponse*>& list)
        : CSaveToCos(list, "OCSP") {}
};

// The per-signature record writer; opening and closing belong to the store.
class IPutInVRI {
public:
    virtual ~IPutInVRI() = default;
    virtual void Open(HxUtil::CCab&) {}
    // Adds the encoded item to the property cabinet; answers it.
    virtual HxUtil::CCab& Put(HxUtil::CCab& properties, const HxUtil::IConstMem& item) = 0;
    virtual void Close(HxUtil::CCab&) {}
};
class PutCertInVRI : public IPutInVRI {
public:
    HxUtil::CCab& Put(HxUtil::CCab& properties, const HxUtil::IConstMem&) override {
        return properties;
    }
};
class PutCRLInVRI : public IPutInVRI {
public:
    HxUtil::CCab& Put(HxUtil::CCab& properties, const HxUtil::IConstMem& item) override;
};
class PutOCSPInVRI : public IPutInVRI {
public:
    HxUtil::CCab& Put(HxUtil::CCab& properties, const HxUtil::IConstMem& item) override;
};

// Accessors of a verification-info property cabinet.
bool HasTimeStampTime(const HxUtil::CCab& properties);
// From "Time" when present, else empty.
HxPKI::CSigVerInfoVerificationTime VerificationTime(const HxUtil::CCab& properties);
// The custom entry's value under key, or null.
void* TypedEntry(const HxUtil::CCab& properties, const char* key);
// Appends the item under the next index of the cabinet under key (an empty cabinet replaces a
// value of another type); answers that cabinet.
HxUtil::CCab AppendToList(HxUtil::CCab& properties, const char* key, const HxUtil::IConstMem& item);
