// Whether a field's signature was made with one of the user's digital IDs: the first
// certificate of the field's signature information against the certificates of all the
// handler's digital IDs (those that only sign too).
#include "RizOre/Callbacks/CSignCallbacks.h"

#include "CSignShared.h"
#include "RizOre/Fields/CSigField.h"
#include "RizOre/SigDict/ByteRange.h"
#include "SigUtil.h"

#include "CHxCab.h"

#include <TarvEnvelopeOpen.h>

#include <cstring>
#include <string>

using namespace sig;
using namespace csign;

namespace {

// Copies the DER values of from under "0", "1", ... into out, up to the first missing key.
void CopyCertificates(const CHxCab& from, CHxCab& out) {
    for (int32_t i = 0; from.HasKey(i); ++i) {
        HxUtil::CMemBlob der = from.GetBinary(i);
        out.PutBinary(std::to_string(i).c_str(), der.Data(), static_cast<int32_t>(der.Size()));
    }
}

} // namespace

void CSign_GetFieldCertificates(TarvPDDoc doc, TarvQelObj field, CHxCab& out) {
    out.EnsureCab();
    CSigField f;
    f.document = doc;
    f.Attach(CQelObj(field), CQelObj(field));
    // A field the forms plug-in cannot name is no field whose signature can be asked about.
    if (f.GetFullName().empty()) return;
    SigFieldState* s = CSign_GetFieldState(doc, field, field, kTarvNullAtom, nullptr, false);
    if (!s || !s->validated || s->signInfoCab.IsEmpty()) return;
    if (s->signInfoCab.GetInt("status", 1) == 1) return; // nothing known of the signature
    if (s->signInfoCab.GetType("certificates") != kTarvCabCab) return;
    CHxCab certificates = s->signInfoCab.GetCab("certificates");
    CopyCertificates(certificates, out);
}

void CSign_GetMyIDCertificates(TarvAtom atom, CHxCab& out) {
    out.EnsureCab();
    TarvSecurityHandlerRec* h = ResolveHandler(atom, nullptr);
    if (!h || !h->login || !h->selectCredential || !h->performOperation) return;
    // Every digital ID of the handler, as a script's digitalIDs.certs reads them: request 7
    // inside operation 15, without user interface.
    constexpr int32_t kListIDs = 15, kDigitalIDs = 7;
    auto begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(h->selectCredential);
    auto login = TarvCallbackProc<TarvHandlerLoginProc>(h->login);
    if (HX_HOST_CALL(kTag, begin(h->engine, nullptr, kListIDs, 0, 0, 0)) != 1) return;
    // The operation ends when this call leaves, also on an exception.
    struct Ending {
        HandlerCallRecord call;
        ~Ending() { EndHandlerOperation(call); }
    } ending{{h, h->engine, true, kListIDs}};
    CHxCab ids;
    ids.EnsureCab();
    if (HX_HOST_CALL(kTag, login(h->engine, kDigitalIDs, ids.Cab(), 0)) != 1) return;
    if (ids.GetType("certs") != kTarvCabCab) return;
    CopyCertificates(ids.GetCab("certs"), out);
}

extern "C" int32_t CSign_IsSignedByMyID(TarvAtom atom, TarvPDDoc doc, TarvQelObj field) {
    if (!doc) return 0;
    try {
        CHxCab signer;
        CSign_GetFieldCertificates(doc, field, signer);
        if (!signer.HasKey("0")) return 0;
        HxUtil::CMemBlob first = signer.GetBinary("0");
        if (first.Size() == 0) return 0;
        CHxCab mine;
        CSign_GetMyIDCertificates(atom, mine);
        for (int32_t i = 0; mine.HasKey(i); ++i) {
            HxUtil::CMemBlob id = mine.GetBinary(i);
            if (id.Size() == first.Size() && std::memcmp(id.Data(), first.Data(), id.Size()) == 0)
                return 1;
        }
        return 2;
    } catch (...) {
        return 0;
    }
}
