#include "RizOre/Callbacks/ExportedTables.h"
#include "RizOre/Export/CDataExport.h"
#include "CaughtFailure.h"

#include "RizOre/Appearances/APData.h"
#include "RizOre/Appearances/APIconFile.h"
#include "RizOre/SigDict/ByteRange.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/SigDict/CSigDict.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/Fields/SigFieldState.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/Directory/NzbDirectory.h"
#include "RizOre/PermissionOverride.h"
#include "RizOre/Settings/SettingsImport.h"
#include "RizOre/SigDict/SigVerSessionQueries.h"

#include "CHxCab.h"
#include "CHxDate.h"
#include "CHxPathName.h"
#include "CPDDoc.h"
#include "ErrorReport.h"
#include "FDFOpenState.h"
#include "ErrorsFile.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "SecurityHandler.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>

#include <TarvKsHFT.h>
#include <TarvRizOreHFT.h>
#include <TarvTelvorHFT.h>

#include <algorithm>
#include <string>

namespace {

const char* const kSource = "RizOreHFT";
constexpr uint32_t kErrParameter = 2008, kErrNoFile = 2039;
constexpr uint16_t kTextAppearanceName = 1228, kTextCopyOf = 600;

EmbeddedFileFilterMaker gFilterMaker = nullptr;

CRizOreGlobal* Global() {
    return GetRizOreGlobal();
}

ISigDocTracker* Tracker() {
    CRizOreGlobal* g = Global();
    return g ? g->GetAppearances() : nullptr;
}

TarvQelObj Words(const uintptr_t* request, int first) {
    return TarvQelObj{static_cast<uint32_t>(request[first]),
                      static_cast<uint32_t>(request[first + 1])};
}

// The signature dictionary of a field of owner, loaded.
void LoadField(CSigDict& sd, TarvPDDoc owner, const CQelObj& field) {
    sd.document = owner;
    sd.qelDoc = CQelDoc(CPDDoc(owner).GetQelDoc());
    sd.sigDict = field.DictGet(QelAtom("V"));
    sd.signedObject = 1;
    sd.Load();
}

// --- "RizOreHFT" ---

void RizOreHFT_CountTrackedSignatures(TarvPDDoc doc, uint32_t* first, uint32_t* second) {
    if (first) *first = 0;
    if (second) *second = 0;
    try {
        if (ISigDocTracker* t = Tracker()) t->CountSignatures(doc, first, second);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "counting the tracked signatures");
    }
}

TarvBool32 RizOreHFT_ReleaseTrackedSignatures(TarvPDDoc doc) {
    try {
        ISigDocTracker* t = Tracker();
        return !t || t->ReleaseSignatures(doc) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

TarvBool32 RizOreHFT_RefreshSigAppearance(uintptr_t* request) {
    try {
        if (!request) return 0;
        auto owner = reinterpret_cast<TarvPDDoc>(request[2]);
        CQelObj field(Words(request, 3)), widget(Words(request, 5));
        if (field.GetType() != 6) return 0;
        ISigDocTracker* t = Tracker();
        if (!t || !t->RefreshSignature(owner, field, widget)) return 0;
        HX_HOST_CALL(kSource, HostEntry<TarvTelvorAP::DocumentNoticeProc>(
                                  gTelvorHFT, TarvTelvorAP::kDocumentNotice)(owner, 1));
        return 1;
    } catch (...) {
        return 0;
    }
}

// --- the saved-appearance file ---

CAPIconFile* AppearanceFile() {
    CRizOreGlobal* g = Global();
    return g ? g->GetAppearanceFile() : nullptr;
}

void ReportFailure(int32_t line) {
    try {
        CQvkError::Report(line, kSource);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "reporting an error");
    }
}

TarvBool32 RizOreHFT_OpenAppearanceFile(TarvBool32 interactive, uint32_t openFlag) {
    try {
        CAPIconFile* f = AppearanceFile();
        return f && f->Acquire(interactive != 0, openFlag != 0) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void RizOreHFT_CloseAppearanceFile() {
    try {
        CAPIconFile* f = AppearanceFile();
        if (!f || f->Users() <= 0) return;
        if (f->Users() == 1) f->Save(); // the last use writes what is pending
        f->Release();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "closing the appearance file");
    }
}

void RizOreHFT_SaveAppearanceFile() {
    try {
        if (CAPIconFile* f = AppearanceFile()) f->Save();
    } catch (...) {
        ReportFailure(__LINE__);
    }
}

int32_t RizOreHFT_CountAppearances() {
    try {
        CAPIconFile* f = AppearanceFile();
        return f ? f->Count() : 0;
    } catch (...) {
        return 0;
    }
}

TarvBool32 RizOreHFT_IsAppearanceIndex(int32_t index) {
    try {
        CAPIconFile* f = AppearanceFile();
        return f && index >= 0 && index < f->Count() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

TarvText DetachText(CHxText& text) {
    TarvText out = text.Handover();
    return out;
}

TarvText RizOreHFT_AppearanceNameAt(int32_t index) {
    try {
        if (index < 0) {
            CHxText name(kTextAppearanceName);
            return DetachText(name);
        }
        CAPIconFile* f = AppearanceFile();
        if (!f) return nullptr;
        CHxText name = f->GetName(index);
        return name.Text() ? DetachText(name) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Only an index entry 12 accepts is deleted.
TarvBool32 RizOreHFT_DeleteAppearance(int32_t index) {
    try {
        if (!RizOreHFT_IsAppearanceIndex(index)) return 0;
        CAPIconFile* f = AppearanceFile();
        return f && f->Delete(index) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The request: word 0 a content stream (null: the built-in logo), word 1 a box of four 16.16
// numbers {left, top, right, bottom} (null: a 99 x 99 box), words 2 to 5 the texts of the
// name, distinguished name, reason and location items, words 6 and 7 the graphic, a form
// XObject.  A graphic that is not a stream is not stored.
TarvBool32 RizOreHFT_StoreGraphicAppearance(uintptr_t* request, int32_t index) {
    CAPIconFile* f = nullptr;
    bool opened = false;
    try {
        f = AppearanceFile();
        if (!f || !request) return 0;
        if (!f->Acquire(false, true)) return 0;
        opened = true;
        TarvBool32 result = 0;
        CAPIconData data;
        const int32_t count = f->Count();
        if (index >= 0 && index < count && !f->Load(data, index))
            throw general_error(kErrParameter, kSource, __LINE__);
        data.file = f;
        data.logoStream =
            request[0] ? reinterpret_cast<const char*>(request[0]) : GetBuiltInLogoStream();
        if (request[1]) {
            const auto* box = reinterpret_cast<const int32_t*>(request[1]);
            data.logoBBox = TarvFixedRect{box[0], box[1], box[2], box[3]};
        } else {
            data.logoBBox = GetBuiltInLogoBBox();
        }
        for (int i = 0; i < 4; ++i)
            if (request[2 + i])
                data.items.value[static_cast<size_t>(i)] =
                    CHxText(reinterpret_cast<TarvText>(request[2 + i]));
        if (data.name.IsEmpty()) data.name = data.items.value[kAPName];
        CHxDate now;
        now.SetToNow();
        data.SetDate(now.Handle());
        data.graphic = CQelObj(Words(request, 6));
        if (data.graphic.GetType() == 8 && index >= 0) {
            f->Store(std::min(index, count), &data);
            f->Save();
            result = 1;
        }
        f->Release();
        return result;
    } catch (...) {
        if (opened) {
            try {
                f->Release();
            } catch (...) {
                LogCaughtFailure(kSource, __LINE__, "releasing the appearance file");
            }
        }
        ReportFailure(__LINE__);
        return 0;
    }
}

TarvBool32 RizOreHFT_DuplicateAppearance(int32_t index) {
    try {
        CAPIconFile* f = AppearanceFile();
        if (!f) return 0;
        const int32_t count = f->Count();
        if (index < 0 || index >= count) return 0;
        CAPIconData data;
        if (!f->Load(data, index)) return 0;
        CHxText name(static_cast<uint16_t>(kTextCopyOf));
        const CHxText& source = data.displayTitle.Text() && !data.displayTitle.IsEmpty()
                                    ? data.displayTitle
                                    : data.name;
        name.ReplaceToken("%sNAME%", source);
        data.name = name;
        data.displayTitle = name;
        f->Store(count, &data);
        f->Save();
        return 1;
    } catch (...) {
        ReportFailure(__LINE__);
        return 0;
    }
}

// The address book's trust services: every failure is reported and answers 0.
template <class R, class F> R Reported(int32_t line, F&& body) {
    try {
        return body();
    } catch (...) {
        try {
            CQvkError::Report(line, kSource);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reporting an error");
        }
        return R{};
    }
}
uint16_t RizOreHFT_GetCertificateTrustBit(const uint8_t* der, int32_t length) {
    return Reported<uint16_t>(__LINE__, [&] { return NzbIsTrustedCertificate(der, length); });
}
void RizOreHFT_FindTrustedCertsBySubject(const uint8_t* name, int32_t length, TarvCab cab) {
    Reported<int>(__LINE__, [&] {
        NzbFindCertsBySubject(name, length, cab);
        return 0;
    });
}
void RizOreHFT_ListTrustedCertificates(uint32_t mask, TarvCab cab) {
    Reported<int>(__LINE__, [&] {
        NzbGetCertificates(mask, cab);
        return 0;
    });
}
int32_t RizOreHFT_ValidateWithTrustedIdentities(const uint8_t* der, int32_t length, TarvCab anchors,
                                                TarvCab certs, TarvCab result) {
    return Reported<int32_t>(__LINE__, [&] {
        return NzbBuildCertChain(der, length, anchors, certs, result, 0, 0);
    });
}

bool KnownKind(uintptr_t kind) {
    return kind >= 1 && kind <= 3;
}

TarvBool32 RizOreHFT_ExportCertificate(uintptr_t* request) {
    try {
        if (!request || !request[4] || !(KnownKind(request[3]) || KnownKind(request[5])))
            throw general_error(kErrParameter, kSource, __LINE__);
        CertExportRequest r;
        // Words 1 and 2 are the caller's own (a handler's record and engine), passed through.
        r.callerWord1 = request[1];
        r.callerWord2 = request[2];
        r.dataKind = static_cast<uint32_t>(request[3]);
        r.data = reinterpret_cast<TarvCab>(request[4]);
        // A request kind comes with the way the answer leaves (word 6, a destination number).
        if (request[5]) {
            r.requestKind = static_cast<uint32_t>(request[5]);
            r.requestConfirmed = 1;
            r.destination = static_cast<uint32_t>(request[6]);
        }
        return GetOwnContactInfo(r) ? 1 : 0;
    } catch (...) {
        try {
            CQvkError::Report(__LINE__, kSource);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reporting an error");
        }
        return 0;
    }
}

TarvBool32 RizOreHFT_OpenFDF(uintptr_t* request) {
    try {
        if (!request) throw general_error(kErrParameter, kSource, __LINE__);
        CHxPathName path;
        path.Set(reinterpret_cast<TarvPath>(request[4]), reinterpret_cast<TarvFileSys>(request[5]));
        if (path.IsEmpty() || !path.IsFile()) throw file_error(path, kErrNoFile, nullptr, 0);
        return OnFDFOpened(path, static_cast<int32_t>(request[3]),
                           static_cast<uint32_t>(request[1]), static_cast<uint32_t>(request[2]));
    } catch (...) {
        try {
            CQvkError::Report(__LINE__, kSource);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reporting an error");
        }
        return 0;
    }
}

TarvBool32 RizOreHFT_CabHasRootCertificate(TarvCab cab) {
    try {
        CHxCab certs(cab);
        HxUtil::CMemBlob root = BuiltInRoot(0);
        for (int32_t i = 0, n = certs.NumKeys(); i < n; ++i) {
            HxUtil::CMemBlob c = certs.GetBinary(std::to_string(i).c_str());
            if (HxUtil::EqualMem(c, root)) return 1;
        }
        return 0;
    } catch (...) {
        try {
            CQvkError::Report(__LINE__, kSource);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reporting an error");
        }
        return 0;
    }
}

TarvBool32 RizOreHFT_ImportDataObject(const char* textA, const char* textB, const uint8_t* der,
                                      int32_t length, TarvPDDoc doc) {
    try {
        if (!textA || !textB || !der || length <= 0 || !doc) return 0;
        HxUtil::CConstMem bytes(der, static_cast<uint32_t>(length));
        HxCrypt::CCert cert{HxUtil::CMemBlob(bytes)};
        (void)cert.getSubject(); // a certificate, or the call fails
        PermissionOverrideScope keys(doc, 1, 9);
        PermissionOverrideScope embed(doc, 9, 20);
        if (!gFilterMaker || !gFilterMaker(doc, bytes)) return 0;
        // The texts go to the script method as string values, never into script text.
        const char* arguments[] = {textB, textA};
        return HX_HOST_CALL(kSource,
                            HostEntry<TarvKs::CallDocMethodProc>(gKsHFT, TarvKs::kCallDocMethod)(
                                doc, "importDataObject", 2, arguments)) != 0
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

// --- "PrivRizOreHFT" ---

uint32_t PrivRizOreHFT_RecordValidationData(TarvPDDoc owner, TarvQelObj field, TarvQelObj) {
    try {
        if (!Tracker() || !owner) return 0;
        CQelObj f(field);
        if (f.GetType() != 6) return 0;
        CSigDict sd;
        LoadField(sd, owner, f);
        return sd.RecordValidationData();
    } catch (...) {
        return 0;
    }
}

TarvCab PrivRizOreHFT_GetSigInfoCab(TarvPDDoc owner, TarvQelObj field) {
    try {
        CQelObj f(field);
        if (!owner || f.GetType() != 6) return nullptr;
        CSigDict sd;
        LoadField(sd, owner, f);
        // A field validated in this run hands on what its validation left; a dictionary only
        // loaded knows nothing yet.
        const SigFieldState* state =
            CSign_GetFieldState(owner, field, field, kTarvNullAtom, nullptr, false);
        CHxCab copy(state && state->validated ? state->sigInfo.cab : sd.sigInfo.cab);
        copy.EnsureCab();
        TarvCab out = copy.Handover();
        return out;
    } catch (...) {
        return nullptr;
    }
}

void PrivRizOreHFT_RemoveValidationData(TarvPDDoc owner, TarvQelObj field, TarvQelObj,
                                        TarvBool32 alsoVRI, TarvBool32 alsoDSS) {
    try {
        if (!Tracker() || !owner) return;
        CQelObj f(field);
        if (f.GetType() != 6) return;
        CSigDict sd;
        LoadField(sd, owner, f);
        sd.RemoveValidationData(alsoVRI != 0, alsoDSS != 0);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "removing the validation data");
    }
}

TarvBool32 PrivRizOreHFT_CabHasCertExtension(TarvCab cab) {
    CHxCab certs(cab);
    const HxCrypt::COID wanted(HxCrypt::OIDRow::kPrivateArc_1_1_7_1);
    for (int32_t i = 0, n = certs.NumKeys(); i < n; ++i) {
        std::string key = std::to_string(i);
        if (!certs.HasKey(key.c_str())) break;
        HxCrypt::CCert cert(certs.GetBinary(key.c_str()));
        HxCrypt::IExtensions& ext = cert.getExtensions();
        HxCrypt::IExtensions::Iterator it = ext.find(wanted);
        if (it == ext.mutableEnd() || !(*it).getValue()) continue;
        // A value of 0: the INTEGER 0 or the BOOLEAN false.
        HxUtil::CMemBlob v = HxCrypt::EncodeToBlob(*(*it).getValue());
        if (v.Size() == 3 && (v.Data()[0] == 0x02 || v.Data()[0] == 0x01) && v.Data()[1] == 1 &&
            v.Data()[2] == 0)
            return 1;
    }
    return 0;
}

template <class F> TarvProc P(F f) {
    return reinterpret_cast<TarvProc>(f);
}

} // namespace

// Exceptions pass to the caller.
extern "C" TarvBool32 RizOreHFT_CabHasPolicyCertificate(TarvCab cab) {
    CHxCab certs(cab);
    const HxCrypt::COID wanted(HxCrypt::OIDRow::kPrivateArc_1_2_2);
    for (int32_t i = 0, n = certs.NumKeys(); i < n; ++i) {
        std::string key = std::to_string(i);
        if (!certs.HasKey(key.c_str())) break;
        HxCrypt::CCert cert(certs.GetBinary(key.c_str()));
        auto* policies = HxCrypt::getCertExtension<HxCrypt::CCertificatePolicies>(
            cert, HxCrypt::OIDRow::kCertificatePolicies);
        if (!policies) continue;
        for (const HxCrypt::CTVPair* p : *policies)
            if (p->getType() == wanted) return 1;
    }
    return 0;
}

extern "C" uint32_t RizOreHFT_GetCertificateTrustFlags(const uint8_t* der, int32_t length,
                                                       TarvCab chain, TarvCab extra) {
    return Reported<uint32_t>(__LINE__, [&] { return NzbGetCertTrust(der, length, chain, extra); });
}

EmbeddedFileFilterMaker SetEmbeddedFileFilterMaker(EmbeddedFileFilterMaker maker) {
    EmbeddedFileFilterMaker old = gFilterMaker;
    gFilterMaker = maker;
    return old;
}

void InstallSigLayerTables() {
    using namespace TarvRizOreEx;
    const std::pair<unsigned, TarvProc> rizore[] = {
        {kCountTrackedSignatures, P(&RizOreHFT_CountTrackedSignatures)},
        {kReleaseTrackedSignatures, P(&RizOreHFT_ReleaseTrackedSignatures)},
        {kRefreshSigAppearance, P(&RizOreHFT_RefreshSigAppearance)},
        {kReadByteRangeChunk, P(&ReadByteRangeChunk)},
        {kDigestByteRange, P(&RizOreHFT_DigestByteRange)},
        {kOpenAppearanceFile, P(&RizOreHFT_OpenAppearanceFile)},
        {kCloseAppearanceFile, P(&RizOreHFT_CloseAppearanceFile)},
        {kSaveAppearanceFile, P(&RizOreHFT_SaveAppearanceFile)},
        {kCountAppearances, P(&RizOreHFT_CountAppearances)},
        {kIsAppearanceIndex, P(&RizOreHFT_IsAppearanceIndex)},
        {kAppearanceNameAt, P(&RizOreHFT_AppearanceNameAt)},
        {kDeleteAppearance, P(&RizOreHFT_DeleteAppearance)},
        {kStoreGraphicAppearance, P(&RizOreHFT_StoreGraphicAppearance)},
        {kDuplicateAppearance, P(&RizOreHFT_DuplicateAppearance)},
        {kGetCertificateTrustBit, P(&RizOreHFT_GetCertificateTrustBit)},
        {kGetCertificateTrustFlags, P(&RizOreHFT_GetCertificateTrustFlags)},
        {kFindTrustedCertsBySubject, P(&RizOreHFT_FindTrustedCertsBySubject)},
        {kListTrustedCertificates, P(&RizOreHFT_ListTrustedCertificates)},
        {kValidateWithTrustedIdentities, P(&RizOreHFT_ValidateWithTrustedIdentities)},
        {kExportCertificate, P(&RizOreHFT_ExportCertificate)},
        {kOpenFDF, P(&RizOreHFT_OpenFDF)},
        {kCabHasPolicyCertificate, P(&RizOreHFT_CabHasPolicyCertificate)},
        {kRewindByteRange, P(&RewindByteRange)},
        {kCabHasRootCertificate, P(&RizOreHFT_CabHasRootCertificate)},
        {kImportDataObject, P(&RizOreHFT_ImportDataObject)},
    };
    for (auto [n, proc] : rizore)
        SetRizOreHFTEntry(n, proc);
    using namespace TarvPrivRizOre;
    // Entries 1 to 4 are the certificate viewer's: it installs them with itself.
    const std::pair<unsigned, TarvProc> priv[] = {
        {kImportSettings, P(&PrivRizOreHFT_ImportSettings)},
        {kOpenVerSession, P(&PrivRizOreHFT_OpenVerSession)},
        {kVerSessionQuery, P(&PrivRizOreHFT_VerSessionQuery)},
        {kRecordValidationData, P(&PrivRizOreHFT_RecordValidationData)},
        {kGetSigInfoCab, P(&PrivRizOreHFT_GetSigInfoCab)},
        {kRemoveValidationData, P(&PrivRizOreHFT_RemoveValidationData)},
        {kGetVerificationTime, P(&PrivRizOreHFT_GetVerificationTime)},
        {kCabHasCertExtension, P(&PrivRizOreHFT_CabHasCertExtension)},
        {kVerSessionOp, P(&PrivRizOreHFT_VerSessionOp)},
    };
    for (auto [n, proc] : priv)
        SetPrivRizOreHFTEntry(n, proc);
}
