#include "RizOre/ValidationDataHelpers.h"

#include <string>

int32_t VerInfoListCount(const HxUtil::CCab& properties, const char* key) {
    if (!properties.KnownKey(key) || properties.GetType(key) != HxUtil::CCab::kCab) return 0;
    HxUtil::CCab list = properties.GetCab(key);
    int32_t n = 0;
    while (list.KnownKey(n))
        ++n;
    return n;
}

HxUtil::CMemBlob VerInfoListItem(const HxUtil::CCab& properties, const char* key, int32_t index) {
    if (index < 0 || index >= VerInfoListCount(properties, key)) return HxUtil::CMemBlob();
    return properties.GetCab(key).GetBinary(index);
}

HxUtil::CCab AppendToList(HxUtil::CCab& properties, const char* key,
                          const HxUtil::IConstMem& item) {
    HxUtil::CCab list;
    if (properties.KnownKey(key) && properties.GetType(key) == HxUtil::CCab::kCab)
        list = properties.GetCab(key);
    int32_t next = static_cast<int32_t>(list.NumKeys());
    // The byte holder: a copy of the bytes, released when the call ends.
    HxUtil::CMemBlob holder(item.Size(), 64);
    holder.Append(item);
    list.PutBinary(next, holder);
    properties.PutCab(key, list);
    return list;
}

HxUtil::CCab& PutCRLInVRI::Put(HxUtil::CCab& properties, const HxUtil::IConstMem& item) {
    AppendToList(properties, "CRL", item);
    return properties;
}

HxUtil::CCab& PutOCSPInVRI::Put(HxUtil::CCab& properties, const HxUtil::IConstMem& item) {
    AppendToList(properties, "OCSP", item);
    return properties;
}

bool HasTimeStampTime(const HxUtil::CCab& properties) {
    return properties.KnownKey("TimeStamp");
}

HxPKI::CSigVerInfoVerificationTime VerificationTime(const HxUtil::CCab& properties) {
    if (properties.KnownKey("Time") && properties.GetType("Time") == HxUtil::CCab::kBinary)
        return HxPKI::CSigVerInfoVerificationTime(properties.GetBinary("Time"));
    return HxPKI::CSigVerInfoVerificationTime(HxUtil::CMemBlob());
}

void* TypedEntry(const HxUtil::CCab& properties, const char* key) {
    if (!key || !properties.KnownKey(key) || properties.GetType(key) != HxUtil::CCab::kCustom)
        return nullptr;
    HxUtil::ICustomCabEntry* entry = properties.GetCustom(key);
    return entry ? entry->Get() : nullptr;
}
