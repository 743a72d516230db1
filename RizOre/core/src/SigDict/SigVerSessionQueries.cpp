#include "RizOre/SigDict/SigVerSessionQueries.h"

#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/State/SigLayerState.h"
#include "SigText.h"
#include "SigUtil.h"

#include "CHxDate.h"
#include "HostMemory.h"

#include <TarvCabHFT.h>
#include <TarvDateHFT.h>

#include <cstring>

using namespace sig;

namespace {

IVerSessionQueries* gQueries = nullptr;

// The session of the field's state, or null.
void* SessionOf(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, SigFieldState** stateOut) {
    SigFieldState* state = CSign_GetFieldState(doc, field, widget, kTarvNullAtom, nullptr, false);
    if (stateOut) *stateOut = state;
    if (!state || state->results.IsEmpty()) return nullptr;
    TarvCab cab = state->results.Cab();
    return HX_HOST_CALL(
        "CSign", HostEntry<TarvCabEntry::GetPointerProc>(gHxExtraHFT, TarvCabEntry::kGetPointer)(
                     cab, kVerSessionKey, kVerSessionType));
}

std::string Formatted(const TarvDateRec& rec, int32_t form) {
    CHxDate date(rec);
    char* text = date.Format(form);
    std::string out = text ? text : "";
    HostFree(text);
    return out;
}

} // namespace

IVerSessionQueries* SetVerSessionQueries(IVerSessionQueries* queries) {
    IVerSessionQueries* old = gQueries;
    gQueries = queries;
    return old;
}

int32_t CSign_GetTimeStampStatus(const TimeStampView* view) {
    if (!view || !view->hasObject) return -1;
    if (view->objectStatus != 0) return view->objectStatus;
    return !view->anyGoodChain && view->bestChain ? 4 : 0;
}

std::string CSign_GetTimeStampStatusTextId(int32_t status) {
    switch (status) {
    case 0:
        return "IDS_TABBEDSIGPROP_TIMESTAMP_VALID";
    case 1:
        return "IDS_TABBEDSIGPROP_TIMESTAMP_INVALID";
    case 2:
    case 3:
        return "IDS_TABBEDSIGPROP_TIMESTAMP_UNKNOWN";
    case 4:
        return "IDS_TABBEDSIGPROP_TIMESTAMP_EXPIRED";
    default:
        return "";
    }
}

std::string CSign_GetTimeStampIcon(int32_t status) {
    switch (status) {
    case 0:
    case 4:
        return "C_Timeout_Md_N.png";
    case 1:
        return "A_SecurityBad_Sm_N.png";
    case 2:
        return "A_SecurityCheckProgress_Sm_N.png";
    case 3:
        return "A_SecurityProblem_Sm_N.png";
    default:
        return "";
    }
}

int32_t CSign_RevCheckerKind(const std::string& checker) {
    if (checker == "Orvane_OCSPRevChecker") return 0;
    if (checker == "Orvane_CRLRevChecker") return 1;
    return -1;
}

std::string CSign_FormatDate(const TarvDateRec* date) {
    if (!date) return ResourceUtf8("IDS_UNKNOWN");
    std::string text = Formatted(*date, TarvHxDate::kFormGeneral);
    if (text.size() > 11) {
        text[4] = '/';
        text[7] = '/';
    }
    return text;
}

std::string CSign_FormatTimeValue(const CHxCab& cab) {
    if (cab.IsEmpty() || !cab.HasKey("Time")) return "";
    HxUtil::CMemBlob bytes = cab.GetBinary("Time");
    if (bytes.Size() != sizeof(TarvDateRec)) return "";
    TarvDateRec rec;
    std::memcpy(&rec, bytes.Data(), sizeof rec);
    return Formatted(rec, TarvHxDate::kFormPDF);
}

int32_t CSign_GetTimeStampInfo(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                               std::string* timeText, std::string* statusText,
                               std::vector<HxUtil::CMemBlob>* certificates) {
    SigFieldState* state = nullptr;
    void* session = SessionOf(doc, field, widget, &state);
    if (!state) return 0;
    if (timeText) *timeText = ResourceUtf8("IDS_NOT_AVAILABLE");
    if (statusText) *statusText = ResourceUtf8("IDS_TABBEDSIGPROP_TIMESTAMP_NOTIMESTAMP");
    if (!session || !gQueries) return 0;
    TimeStampView ts = gQueries->TimeStamp(session);
    if (!ts.hasInfo || ts.providerId != "TSP") return 0;
    bool found = false;
    if (!(ts.properties.HasKey("NoTime") && ts.properties.GetBool("NoTime", false)) &&
        ts.properties.HasKey("Time")) {
        if (timeText) *timeText = CSign_FormatTimeValue(ts.properties);
        found = true;
    }
    if (ts.hasObject) {
        std::string id = CSign_GetTimeStampStatusTextId(CSign_GetTimeStampStatus(&ts));
        if (statusText) *statusText = id.empty() ? "" : ResourceUtf8(id.c_str());
        if (!found) return 0;
        if (certificates && !ts.firstTrustedChain.empty()) *certificates = ts.firstTrustedChain;
    }
    return found ? 1 : 0;
}

int32_t CSign_GetRevocationInfo(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget, int32_t* kind,
                                int32_t* status, int16_t* fromSource1, int16_t* hasErrors,
                                std::string* validFrom, std::string* validTo, std::string* signer) {
    const std::string na = ResourceUtf8("IDS_NOT_AVAILABLE");
    *kind = -1;
    *status = 0;
    *fromSource1 = *hasErrors = 0;
    *validFrom = *validTo = *signer = na;
    void* session = SessionOf(doc, field, widget, nullptr);
    if (!session || !gQueries) return 0;
    RevocationView r = gQueries->Revocation(session);
    if (!r.hasResult) return 1;
    *status = r.status;
    *kind = CSign_RevCheckerKind(r.checker);
    if (*kind == -1) return 0;
    *fromSource1 = r.source == 1 ? 1 : 0;
    if (r.validFrom) *validFrom = CSign_FormatDate(&*r.validFrom);
    if (r.validTo) *validTo = CSign_FormatDate(&*r.validTo);
    *hasErrors = r.hasErrors ? 1 : 0;
    // Without a certificate to name, the signer stays "not available".
    if (!r.signerName.empty()) *signer = r.signerName;
    return 1;
}

int32_t CSign_HasAltTrustOnly(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget) {
    if (!SigLayerStateExists() || SigValidationTime().AtCurrentTime()) return 0;
    CQelObj v = Get(CQelObj(field), "V");
    if (IsType(v, kDict) && IsName(v.DictGet(A("SubFilter")), "orvq.x509.rsa_sha1")) return 0;
    SigFieldState* state = nullptr;
    void* session = SessionOf(doc, field, widget, &state);
    if (!state) return 0;
    int32_t id = state->sigInfo.Int("idPriv", 0);
    if ((id != kTarvSigIdIsSelf && id != kTarvSigIdValid) || !session || !gQueries) return 0;
    if (gQueries->AltTrustedChains(session) < 1) return 0;
    int32_t shortest = gQueries->ShortestTrustedChain(session);
    return shortest == 1 ? 0 : 1;
}

void CSign_ShowSignerChain(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget) {
    void* session = SessionOf(doc, field, widget, nullptr);
    if (session && gQueries) gQueries->ShowSignerChain(session);
}
