/*
 * Moves validation data, that is certificates, CRLs and OCSP responses, between a document's
 * security store, the in-memory records and property cabinets. Reading runs from an array in the
 * store through a size check to the decoded bytes, which go into the signature's record and the
 * document-wide store; the stream each came from is remembered so that it is not written twice.
 * One base routine does this walk, and small subclasses supply the step for each kind of data. The
 * cabinet helpers treat a cabinet with keys 0, 1, 2 and so on as a list.
 */
#include "RizOre/DSS/ValidationDataHelpers.h"

#include <HxPKI/ServerNotice.h>
#include <TarvLimits.h>
#include "CaughtFailure.h"
#include <TarvQelHFT.h>
#include "CPDDoc.h"
#include "CQelDoc.h"
#include "HostFrame.h"

#include <string>

// Counts up from key 0 and stops at the first gap, so keys 0, 1 and 3 give 2. An entry that is no
// cabinet counts as an empty list.
int32_t VerInfoListCount(const HxUtil::CCab& properties, const char* key) {
    if (!properties.KnownKey(key) || properties.GetType(key) != HxUtil::CCab::kCab) return 0;
    HxUtil::CCab list = properties.GetCab(key);
    int32_t n = 0;
    while (list.KnownKey(n))
        ++n;
    return n;
}

HxUtil::CMemBlob VerInfoListItem(const HxUtil::CCab& properties, const char* key, int32_t index) {
    // An index out of range gives an empty blob instead of an error. The list is counted again at
    // each call, so a loop over a long list costs more than it seems.
    if (index < 0 || index >= VerInfoListCount(properties, key)) return HxUtil::CMemBlob();
    return properties.GetCab(key).GetBinary(index);
}

HxUtil::CCab AppendToList(HxUtil::CCab& properties, const char* key,
                          const HxUtil::IConstMem& item) {
    HxUtil::CCab list;
    if (properties.KnownKey(key) && properties.GetType(key) == HxUtil::CCab::kCab)
        list = properties.GetCab(key);
    // The number of keys serves as the next index: a list with keys 0 to 2 gets key 3. This holds
    // only while the keys run from 0 without a gap and the cabinet has no other keys.
    int32_t next = static_cast<int32_t>(list.NumKeys());
    // The byte holder: a copy of the bytes, released when the call ends.
    HxUtil::CMemBlob holder(item.Size(), 64);
    holder.Append(item);
    list.PutBinary(next, holder);
    // The list has to be put back because it may be new: a missing entry, or one of another type,
    // is replaced by it.
    properties.PutCab(key, list);
    return list;
}

const HxPKI::CVerInfoEvidence* SaveCRLsToCos::RecordItem(const HxPKI::CSigVerInfo& record,
                                                         int32_t index) const {
    return index >= 0 && static_cast<uint32_t>(index) < record.crlCount() ? record.getCRL(index)
                                                                          : nullptr;
}
uint32_t SaveCRLsToCos::RecordCount(const HxPKI::CSigVerInfo& record) const {
    return record.crlCount();
}
const HxPKI::CVerInfoEvidence* SaveOCSPsToCos::RecordItem(const HxPKI::CSigVerInfo& record,
                                                          int32_t index) const {
    return index >= 0 && static_cast<uint32_t>(index) < record.ocspCount()
               ? record.getOCSPResponse(index)
               : nullptr;
}
uint32_t SaveOCSPsToCos::RecordCount(const HxPKI::CSigVerInfo& record) const {
    return record.ocspCount();
}

// Reads one array of the store. The record may be null, and then the data goes into the
// document-wide store alone. Failures are caught for each entry, so one broken stream is logged
// and the rest are still read, but an error in fetching the list itself reaches the caller.
void IPutInVRI::PutArray(HxPKI::CDocVerInfo& store, HxPKI::CSigVerInfo* record,
                         const CQelObj& dictionary, const char* key,
                         StoreStreams& streams) const {
    CQelObj list = dictionary.DictGet(QelAtom(key));
    if (list.GetType() != 7) return;
    for (int32_t i = 0, n = list.ArrayLength(); i < n; ++i) {
        try {
            CQelObj stream = list.ArrayGet(i);
            if (stream.GetType() != 8) continue;
            // The size is checked before the bytes are read, so an oversized stream is never
            // loaded. The message counts from one: index 0 is named as entry 1.
            if (!WithinSizeCap(stream, Kind(),
                               StoreWhere(dictionary, "\"" + std::string(key) + "\" entry " +
                                                          std::to_string(i + 1))))
                continue;
            HxUtil::CMemBlob der = StreamBytes(stream);
            if (der.Size() == 0) continue;
            if (record) PutInRecord(*record, der);
            // Read from the document: never written again.
            streams.emplace(PutInStore(store, der), stream);
        } catch (...) {
            LogCaughtFailure("ValidationData", __LINE__, "reading a validation data stream");
        }
    }
}

// The store's own object is returned, and PutArray uses that pointer as the key for the stream it
// was read from.
const HxPKI::CVerInfoEvidence* PutCertInVRI::PutInStore(HxPKI::CDocVerInfo& store,
                                                        const HxUtil::IConstMem& der) const {
    return store.internCertificate(HxPKI::CDocVerInfoRawCert(der));
}
const HxPKI::CVerInfoEvidence* PutCRLInVRI::PutInStore(HxPKI::CDocVerInfo& store,
                                                       const HxUtil::IConstMem& der) const {
    return store.internCRL(HxPKI::CSigVerInfoCRList(der));
}
void PutCRLInVRI::PutInRecord(HxPKI::CSigVerInfo& record, const HxUtil::IConstMem& der) const {
    record.addCRL(der);
}
const HxPKI::CVerInfoEvidence* PutOCSPInVRI::PutInStore(HxPKI::CDocVerInfo& store,
                                                        const HxUtil::IConstMem& der) const {
    return store.internOCSPResponse(HxPKI::CSigVerInfoOCSPResponse(der));
}
void PutOCSPInVRI::PutInRecord(HxPKI::CSigVerInfo& record, const HxUtil::IConstMem& der) const {
    record.addOCSPResponse(der);
}

// The buffer is first given the announced length so that the read can fill it, then cut to what
// arrived: 1000 announced and 940 read leave 940 bytes. A read that yields nothing gives an empty
// blob, which PutArray skips.
HxUtil::CMemBlob StreamBytes(const CQelObj& stream) {
    int32_t length = stream.StreamLength();
    if (length <= 0) return HxUtil::CMemBlob();
    HxUtil::CMemBlob out(static_cast<uint32_t>(length), 64);
    out.SetLength(static_cast<uint32_t>(length));
    CHxStm in = stream.OpenStream(kTarvQelStreamDecoded);
    int32_t got = 0;
    try {
        // The stream is closed by hand on both ways out, also when the read throws.
        got = in.Read(out.MakeUnique(), 1, length);
    } catch (...) {
        in.Close();
        throw;
    }
    in.Close();
    out.SetLength(got > 0 ? static_cast<uint32_t>(got) : 0);
    return out;
}

// The size cap below is tested with the host's constant but reported through HxPKI, so the build
// stops if only one of the two is changed.
static_assert(HxPKI::kMaxObjectSize == kTarvMaxObjectSize, "one bound, on both sides");

// Builds the place named in a size message, such as: the document security store of a.pdf ("X"
// entry 1). Failing to find the file name is logged and only drops that part, so it cannot stop
// the check.
std::string StoreWhere(const CQelObj& object, const std::string& item) {
    std::string file;
    try {
        if (TarvPDDoc pd = CQelDoc(object).GetPDDoc()) file = CPDDoc(pd).FileName();
    } catch (...) {
        LogCaughtFailure("ValidationData", __LINE__, "naming the document's file");
    }
    return "the document security store" + (file.empty() ? "" : " of " + file) + " (" + item +
           ")";
}

bool WithinSizeCap(const CQelObj& stream, const std::string& kind, const std::string& where) {
    int32_t length = 0;
    try {
        length = stream.StreamLength();
    } catch (const asraise_error& e) {
        // Past the host's own bound of a decoded stream: larger still than the cap.
        if (e.Code() != kTarvQelErrLimit) throw;
        HxPKI::SayDecodesTooLarge(kind, where, kTarvMaxObjectSize);
        return false;
    }
    // A length equal to the cap still passes. Zero and negative lengths pass as well and are
    // tested first, because the cast would turn -1 into a huge number; StreamBytes then returns
    // nothing for them.
    if (length <= 0 || static_cast<uint32_t>(length) <= kTarvMaxObjectSize) return true;
    HxPKI::SayFileTooLarge(kind, where, static_cast<uint64_t>(length), kTarvMaxObjectSize);
    return false;
}

bool HasTimeStampTime(const HxUtil::CCab& properties) {
    return properties.KnownKey("TimeStamp");
}

// A missing Time, or one that is not binary, gives a time object made from empty bytes rather than
// an error.
HxPKI::CSigVerInfoVerificationTime VerificationTime(const HxUtil::CCab& properties) {
    if (properties.KnownKey("Time") && properties.GetType("Time") == HxUtil::CCab::kBinary)
        return HxPKI::CSigVerInfoVerificationTime(properties.GetBinary("Time"));
    return HxPKI::CSigVerInfoVerificationTime(HxUtil::CMemBlob());
}

// The pointer carries no type, so the caller must know what was stored under the key. Null covers
// a missing key, an entry of another type and an empty holder.
void* TypedEntry(const HxUtil::CCab& properties, const char* key) {
    if (!key || !properties.KnownKey(key) || properties.GetType(key) != HxUtil::CCab::kCustom)
        return nullptr;
    HxUtil::ICustomCabEntry* entry = properties.GetCustom(key);
    return entry ? entry->Get() : nullptr;
}
