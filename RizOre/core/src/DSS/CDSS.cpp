/*
 * Mirrors a PDF's DSS dictionary, which holds certificates, revocation lists, OCSP responses and
 * per-signature VRI records, in an in-memory store and writes additions back. Construction loads
 * the document's data, RecordSignature marks the records to be written, and Save writes the
 * evidence streams first and then the records that refer to them. The map streams_ links each
 * evidence object to its stream in the document, which keeps evidence from being written twice and
 * lets several records share one stream. RemoveSignature edits the document directly, without
 * waiting for Save.
 */
#include "RizOre/DSS/CDSS.h"

#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/State/SigLayerState.h"
#include "RizOre/DSS/ValidationDataHelpers.h"
#include "CaughtFailure.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/State/SigLayerState.h"
#include "RizOre/DSS/ValidationDataHelpers.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "Jq_MemImpl.h"
#include "Jq_TimeDate.h"

#include <HxCrypt/CRLs/CRL.h>
#include <HxCrypt/OCSP/OCSP.h>
#include <HxPKI/Context.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Providers/TSPSigProp.h>
#include <HxPKI/Sessions.h>
#include <HxPKI/SigCreator.h>
#include <HxUtil/DataSource.h>

#include <TarvDateHFT.h>
#include <TarvQelHFT.h>

#include <vector>

namespace {

const char* const kSource = "CDSS";
const char* const kTimeStampTokenOID = "1.2.840.113549.1.9.16.2.14";

using HxPKI::CDocVerInfo;
using HxPKI::CSigVerInfo;
using HxUtil::CMemBlob;

TarvAtom A(const char* name) {
    return QelAtom(name);
}

std::string AtomText(TarvAtom atom) {
    const char* s = HX_HOST_CALL(
        kSource, HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(atom));
    return s ? s : "";
}

// The DER of an OCTET STRING holding bytes.
CMemBlob OctetString(const HxUtil::IConstMem& bytes) {
    std::vector<uint8_t> der{0x04};
    uint32_t n = bytes.Size();
    // A length below 128 fits in one byte. A longer one takes a byte with the top bit set that
    // counts the length bytes, then the length itself: a 256-byte signature starts with 04 82 01
    // 00 and gives 260 bytes in all. Empty input gives 04 00.
    if (n < 0x80) {
        der.push_back(static_cast<uint8_t>(n));
    } else {
        std::vector<uint8_t> len;
        // Each pass puts the next higher byte in front, giving big-endian order without leading
        // zeros: 300 yields 2C, then 01 2C.
        for (uint32_t v = n; v; v >>= 8)
            len.insert(len.begin(), static_cast<uint8_t>(v & 0xFF));
        der.push_back(static_cast<uint8_t>(0x80 | len.size()));
        der.insert(der.end(), len.begin(), len.end());
    }
    der.insert(der.end(), bytes.Data(), bytes.Data() + n);
    return CMemBlob(der.data(), static_cast<uint32_t>(der.size()));
}

// The bytes of a date text in one host form written in another, empty when it does not read.
std::string Reformat(const std::string& text, int32_t from, int32_t to) {
    // Empty stands for both no date and an unreadable one; the callers then leave the time out of
    // the record instead of failing.
    if (text.empty()) return {};
    try {
        CHxDate date;
        date.Parse(text.c_str(), from);
        char* out = date.Format(to);
        std::string s = out ? out : "";
        // The formatted text is released here, after s has taken its own copy.
        if (out) Jq_MemFree(out);
        return s;
    } catch (...) {
        return {};
    }
}

std::string Text(const HxUtil::IConstMem& bytes) {
    // The size is passed along because the bytes need not end in a zero.
    return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

struct EnumState {
    CDSS* dss;
    std::vector<std::pair<std::string, CQelObj>> entries;
    bool stopped = false;
};

extern "C" TarvBool32 CollectVRIEntry(TarvQelObj key, TarvQelObj value, void* data) {
    auto* s = static_cast<EnumState*>(data);
    // The host drives this callback, so a failure ends the enumeration through the return value
    // and does not unwind through host frames.
    try {
        CQelObj v(value);
        if (v.GetType() != 6) { // entries after one that is not a dictionary are not read
            s->stopped = true;
            return 0;
        }
        s->entries.emplace_back(AtomText(CQelObj(key).GetName()), v);
        return 1;
    } catch (...) {
        s->stopped = true;
        return 0;
    }
}

} // namespace

// RemoveSignature looks up the VRI entry by this key, so it has to match the key under which the
// store's index lists the signature.
std::string CDSS::VRIKey(const HxUtil::IConstMem& bytes) {
    HxUtil::STLBasicString key = CDocVerInfo::signatureKey(bytes);
    return std::string(key.data(), key.size());
}

// A CRL's own signature is looked up like a document signature. It is wrapped as an OCTET STRING
// first, and the key is taken over the wrapped bytes, not the bare ones.
CMemBlob CDSS::CRLKeyBytes(const HxUtil::IConstMem& crlDer) {
    return OctetString(HxCrypt::CRL(crlDer).getSignature());
}

CMemBlob CDSS::OCSPKeyBytes(const HxUtil::IConstMem& responseDer) {
    HxCrypt::OCSPResponse response(responseDer);
    const HxCrypt::OCSPBasicResponse* basic = response.getBasicResponse();
    // A response without a basic part carries no signature to derive a key from. RecordSignature
    // catches this for each response, so the others are still recorded.
    if (!basic) throw general_error(SigIds("IDS_ErrParameter"), kSource, __LINE__);
    return OctetString(basic->getSignature());
}

CDSS::CDSS(const CQelDoc& doc, HxPKI::BlobPool* pool)
    : store_(std::make_unique<CDocVerInfo>(pool)), doc_(doc) {
    // Runs with store_ and doc_ already set. It throws when the document has no root, and then no
    // CDSS comes into being.
    Load();
}

CDSS::~CDSS() = default;

CQelObj CDSS::FindDSS() const {
    CQelObj root = doc_.GetRoot();
    if (root.IsNull()) throw general_error(SigIds("IDS_ErrFile"), kSource, __LINE__);
    return root.DictGet(A("DSS"));
}

void CDSS::LoadRecord(const std::string& key, const CQelObj& entry) {
    // The record is filled locally and put into the store only at the end, so an exception on the
    // way leaves no half-read record under this key.
    CSigVerInfo info(store_.get());
    PutCRLInVRI().PutArray(*store_, &info, entry, "CRL", streams_);
    PutOCSPInVRI().PutArray(*store_, &info, entry, "OCSP", streams_);
    CQelObj ts = entry.DictGet(A("TS"));
    // A token over the size cap is passed over, and so is an empty one; the rest of the record is
    // still read.
    if (ts.GetType() == 8 &&
        WithinSizeCap(ts, "time-stamp token",
                      StoreWhere(entry, "\"TS\" of the record " + key))) {
        CMemBlob token = StreamBytes(ts);
        if (token.Size())
            info.setVerificationTimeStamp(HxPKI::CSigVerInfoVerificationTimeStamp(token));
    }
    CQelObj tu = entry.DictGet(A("TU"));
    if (tu.GetType() == 5) {
        int32_t n = 0;
        const char* s = tu.GetStringRef(&n);
        // The document holds the time in PDF form and the store in GeneralizedTime; SaveRecord
        // converts it back. A null string becomes empty text and sets no time.
        std::string time = Reformat(std::string(s ? s : "", s ? static_cast<size_t>(n) : 0),
                                    TarvHxDate::kFormPDF, TarvHxDate::kFormGeneralizedTime);
        if (!time.empty())
            info.setVerificationTime(HxPKI::CSigVerInfoVerificationTime(
                CMemBlob(time.data(), static_cast<uint32_t>(time.size()))));
    }
    store_->putInformation(HxUtil::STLBasicString(key.c_str()), &info);
}

void CDSS::Load() {
    dss_ = FindDSS();
    // A document without a DSS dictionary leaves the store empty, which is the normal state before
    // anything is recorded.
    if (dss_.GetType() != 6) return;
    bool ignoreVRI = SigPrefBool("QvkHandler:IgnoreDocValidationInfo", false);
    // The document-wide lists are read with no record attached, and they are read even when the
    // preference switches the VRI records off.
    PutCRLInVRI().PutArray(*store_, nullptr, dss_, "CRLs", streams_);
    PutCertInVRI().PutArray(*store_, nullptr, dss_, "Certs", streams_);
    PutOCSPInVRI().PutArray(*store_, nullptr, dss_, "OCSPs", streams_);
    CQelObj vri = dss_.DictGet(A("VRI"));
    if (vri.IsNull() || ignoreVRI || vri.GetType() != 6) return;
    // Entries are only collected during the host's enumeration and read afterwards, so LoadRecord
    // can throw without crossing the host. If the third of four entries is not a dictionary, the
    // first two are read.
    EnumState state{this, {}};
    WithHostFrame(
        [&] {
            TarvCallback cb = HostCallback(reinterpret_cast<TarvProc>(&CollectVRIEntry));
            HostEntry<TarvQel::EnumProc>(gQelHFT, TarvQel::kEnum)(vri.Value(), cb, &state);
            HostDestroyCallback(cb);
        },
        [](uint32_t) {});
    for (auto& [key, entry] : state.entries) {
        // One unreadable record is logged and skipped; the remaining ones still load.
        try {
            LoadRecord(key, entry);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reading a validation record");
        }
    }
}

// Marks the record of a signature for the next save and follows its evidence: the signatures on
// its CRLs, OCSP responses and time stamp have records of their own. A branch ends where the store
// knows no record for the value. The result is false only when the first lookup fails, since
// recorded starts true and is never lowered.
bool CDSS::RecordSignature(const HxUtil::IConstMem& value, bool topLevel) {
    CSigVerInfo* info = store_->findInformation(value);
    if (!info) return false;
    // The record is written into "VRI" at the next save.
    if (info->Store() == store_.get()) store_->recordInformation(value, *info);
    // Save does nothing while modified_ is zero, and the dirty mark tells the host that the
    // document has changes to save.
    modified_ = 1;
    doc_.SetDirty(true);
    bool recorded = true;
    for (int32_t i = 0, n = static_cast<int32_t>(info->crlCount()); i < n; ++i) {
        try {
            // The call stands before the ||, since with recorded already true the other order
            // would skip it.
            recorded = RecordSignature(CRLKeyBytes(info->getCRL(i)->Bytes()), false) || recorded;
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "recording a revocation list");
        }
    }
    for (int32_t i = 0, n = static_cast<int32_t>(info->ocspCount()); i < n; ++i) {
        try {
            recorded =
                RecordSignature(OCSPKeyBytes(info->getOCSPResponse(i)->Bytes()), false) || recorded;
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "recording an OCSP response");
        }
    }
    // Only the signature the caller asked for is stamped. The nested calls pass false, so
    // recording a CRL or a token does not request further stamps.
    if (topLevel && !info->hasTimeStamp() && SigValidationTime().AtTimeStampTime()) {
        // The record is stamped when an authority is configured; without a token the
        // evidence is recorded all the same.
        try {
            recorded = StampRecord(value, *info) || recorded;
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "time-stamping the validation record");
        }
    }
    // Tested again after stamping, so that a token fetched just above is followed as well as one
    // loaded earlier.
    if (info->hasTimeStamp()) {
        CMemBlob token = info->getVerificationTimeStamp();
        if (token.Size()) recorded = RecordSignature(token, false) || recorded;
    }
    return recorded;
}

bool CDSS::StampRecord(const HxUtil::IConstMem& value, CSigVerInfo& info) {
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    // Without a configured URL no request is made and the record stays unstamped.
    if (prefs->GetText(HxCrypt::TSPSigProp::kID, "URL").empty()) return false;
    // A PKCS#1 value is an OCTET STRING; the others are CMS signed data.
    const int32_t format =
        value.Size() && value.Data()[0] == 0x04 ? HxPKI::kSigKindPKCS1 : HxPKI::kSigKindCMSContent;
    HxUtil::CDataSource covered(HxCrypt::TSPSigProp::GetSignatureValue(format, value));
    HxPKI::Context context(HxPKI::Context::EmptyConfiguration()); // the transport is enough
    const CMemBlob token = HxCrypt::TSPSigProp::FetchTimeStamp(context, *prefs, covered);
    if (token.Size() == 0) return false;
    HxPKI::CSigPropVerSession session("TSP", kTimeStampTokenOID, store_.get());
    session.SetSigKind(HxPKI::kSigKindCMSContent);
    session.SetSignatureValue(token);
    // Set only once a token has arrived, so a failed request leaves the record as it was.
    info.setVerificationTimeStamp(HxPKI::CSigVerInfoVerificationTimeStamp(token));
    return true;
}

CQelObj CDSS::MakeStream(const HxUtil::IConstMem& der) const {
    CQelObj attributes = doc_.NewDict(1, false);
    CQelObj filter = doc_.NewArray(1, false);
    filter.ArrayInsert(0, doc_.NewName(A("FlateDecode"), false));
    attributes.DictPut(A("Filter"), filter);
    CHxStm data(der.Data(), static_cast<int32_t>(der.Size()));
    CQelObj stream =
        doc_.NewStream(data, attributes, CQelObj(), 0, static_cast<int32_t>(der.Size()), 1);
    // NewStream takes its bytes from data, so data is closed only after the stream has been made.
    data.Close();
    return stream;
}

void CDSS::SaveItems(CQelObj& dss, const char* key, ISaveToCos& items) {
    // Leaves before touching the dictionary, so a kind without evidence gets no empty array.
    if (items.Count() == 0) return;
    CQelObj list = dss.DictGet(A(key));
    // An existing array is extended, which keeps the streams already in it; anything else under
    // the key is replaced by a new array.
    if (list.GetType() != 7) {
        list = doc_.NewArray(3, true);
        dss.DictPut(A(key), list);
    }
    items.Rewind();
    while (const HxPKI::CVerInfoEvidence* item = items.Next()) {
        // With two CRLs read from the document and a third added since, only the third gets a
        // stream, appended at index 2.
        if (streams_.count(item)) continue; // read from the document or written already
        CQelObj stream = MakeStream(item->Bytes());
        list.ArrayInsert(list.ArrayLength(), stream);
        // SaveRecord finds the stream through this entry, and the next Save skips the item because
        // of it.
        streams_[item] = stream;
    }
}

void CDSS::SaveRecord(CQelObj& vri, const std::string& key, CSigVerInfo& info) {
    // The record is built anew and replaces any entry under the same key, so it has to carry
    // everything the store knows about the signature.
    CQelObj entry = doc_.NewDict(3, true);
    vri.DictPut(A(key.c_str()), entry);
    auto refs = [&](const char* name, const ISaveToCos& items) {
        const uint32_t count = items.RecordCount(info);
        if (count == 0) return;
        CQelObj list = doc_.NewArray(static_cast<int32_t>(count), true);
        for (uint32_t i = 0; i < count; ++i) {
            // Refers to the stream that SaveItems or Load entered and makes no second copy. An
            // item without a stream is left out of the list.
            auto it = streams_.find(items.RecordItem(info, static_cast<int32_t>(i)));
            if (it != streams_.end()) list.ArrayInsert(list.ArrayLength(), it->second);
        }
        entry.DictPut(A(name), list);
    };
    refs("CRL", SaveCRLsToCos(doc_, *store_));
    refs("OCSP", SaveOCSPsToCos(doc_, *store_));
    CMemBlob token = HasTimeStampTime(info.Cab()) ? info.getVerificationTimeStamp() : CMemBlob();
    const HxPKI::CSigVerInfoVerificationTime time = VerificationTime(info.Cab());
    // A token takes precedence: TU is written only when there is no TS, so an entry made here
    // never has both.
    if (token.Size()) {
        entry.DictPut(A("TS"), MakeStream(token));
    } else if (time.Size()) {
        std::string pdf = Reformat(Text(time), TarvHxDate::kFormGeneralizedTime, TarvHxDate::kFormPDF);
        if (!pdf.empty())
            entry.DictPut(A("TU"), doc_.NewString(pdf.data(), static_cast<int32_t>(pdf.size()),
                                                  false, false));
    }
}

void CDSS::Save() {
    if (!modified_) return;
    CQelObj root = doc_.GetRoot();
    if (root.IsNull()) throw general_error(SigIds("IDS_ErrFile"), kSource, __LINE__);
    // Looked up afresh, since the document's DSS may have been removed or replaced after Load.
    dss_ = root.DictGet(A("DSS"));
    if (dss_.IsNull()) {
        dss_ = doc_.NewDict(4, true);
        root.DictPut(A("DSS"), dss_);
    }
    // A DSS entry of some other type is left as it is and nothing is written.
    if (dss_.GetType() != 6) return;
    SaveCertsToCos certs(doc_, *store_);
    SaveCRLsToCos crls(doc_, *store_);
    SaveOCSPsToCos ocsps(doc_, *store_);
    // These three calls come before the records, because SaveRecord can only refer to evidence
    // that already has a stream.
    SaveItems(dss_, "Certs", certs);
    SaveItems(dss_, "CRLs", crls);
    SaveItems(dss_, "OCSPs", ocsps);

    const auto& pending = store_->Index(); // ascending key order
    // New evidence without a pending record is still written by the calls above, but the VRI
    // dictionary is then neither created nor changed.
    if (pending.empty()) return;
    CQelObj vri = dss_.DictGet(A("VRI"));
    if (vri.GetType() != 6) {
        vri = doc_.NewDict(static_cast<int32_t>(pending.size()), true);
        dss_.DictPut(A("VRI"), vri);
        // The version is declared only when this save creates the VRI dictionary; adding to an
        // existing one does not repeat it.
        CQelObj base = doc_.NewName(A("1.7"), false);
        HX_HOST_CALL(kSource,
                     HostEntry<TarvQelTool::DeclareVersionProc>(
                         gCoreToolHFT, TarvQelTool::kDeclareVersion)(doc_.Doc(), base.Value(), 5));
    }
    for (const auto& [key, indexed] : pending) {
        // Passing null here fetches the stored record instead of supplying one; a key without a
        // record is skipped.
        CSigVerInfo* info = store_->putInformation(key, nullptr);
        if (!info) continue;
        SaveRecord(vri, std::string(key.data(), key.size()), *info);
    }
    // Cleared only after the whole loop, so a failure halfway leaves the records pending for
    // another save. Without it, the next save would write the same records again.
    store_->clearIndex();
}

// Takes one signature's record out of the document or, with wholeStore, the entire DSS. Nothing is
// changed when there is no VRI dictionary to remove from.
void CDSS::RemoveSignature(const HxUtil::IConstMem& value, bool wholeStore) {
    CQelObj root = doc_.GetRoot();
    if (root.IsNull()) throw general_error(SigIds("IDS_ErrFile"), kSource, __LINE__);
    CQelObj dss = root.DictGet(A("DSS"));
    if (dss.GetType() != 6) return;
    CQelObj vri = dss.DictGet(A("VRI"));
    if (vri.GetType() != 6) return;
    vri.DictRemove(A(VRIKey(value).c_str()));
    if (wholeStore) {
        // Detaches the DSS from the root and drops the cached object with it; Save then finds none
        // there and creates a new dictionary.
        root.DictRemove(A("DSS"));
        dss_ = CQelObj();
        // The streams went with the store: nothing of it is pending, and what is recorded later
        // is written into a new store whole.
        streams_.clear();
        modified_ = 0;
    }
    doc_.SetDirty(true);
}
