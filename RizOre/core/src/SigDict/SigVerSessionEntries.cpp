// Entries 6, 7, 11 and 13 of "PrivRizOreHFT": the signature plug-in's questions about a
// field's last validation, handed unchanged to the verification-session queries.  Texts
// are written into the caller's host texts.
#include "RizOre/SigDict/SigVerSessionQueries.h"

#include "RizOre/Settings/SettingsText.h"

#include "CHxText.h"
#include "KsCertificate.h"

namespace {

void Put(TarvText target, const std::string& utf8) {
    if (!target) return;
    CHxText out = CHxText::Borrow(target);
    out.MakeEmpty();
    out.Append(settings::UTF8Text(utf8).Text());
}

template <class F> int32_t Quiet(F query) {
    try {
        return query();
    } catch (...) {
        return 0;
    }
}

} // namespace

// The certificates of the authority's first trusted chain become an array of Certificate
// objects in the script value; without them the value is left as it was.
extern "C" int32_t PrivRizOreHFT_OpenVerSession(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                                TarvText timeText, TarvText statusText,
                                                void* scriptValue) {
    return Quiet([&] {
        std::string time, status;
        std::vector<HxUtil::CMemBlob> chain;
        const bool had = CSign_GetTimeStampInfo(doc, field, widget, &time, &status, &chain) != 0;
        if (!time.empty() || had) Put(timeText, time);
        if (!status.empty() || had) Put(statusText, status);
        if (scriptValue && !chain.empty()) {
            auto* cell = static_cast<TarvKsVal>(scriptValue);
            std::vector<HxCrypt::CCert> certs(chain.begin(), chain.end());
            CKs::ValRef target(cell);
            target = KsArrayFromCerts(CKs::Context::OfValue(cell), certs);
        }
        return had ? 1 : 0;
    });
}

extern "C" int32_t PrivRizOreHFT_VerSessionQuery(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                                 int32_t* kind, int32_t* status,
                                                 int16_t* fromSource1, int16_t* hasErrors,
                                                 TarvText validFrom, TarvText validTo,
                                                 TarvText signer) {
    return Quiet([&] {
        int32_t k = -1, s = 0;
        int16_t source = 0, errors = 0;
        std::string from, to, name;
        const int32_t answer = CSign_GetRevocationInfo(doc, field, widget, &k, &s, &source,
                                                       &errors, &from, &to, &name);
        if (kind) *kind = k;
        if (status) *status = s;
        if (fromSource1) *fromSource1 = source;
        if (hasErrors) *hasErrors = errors;
        Put(validFrom, from);
        Put(validTo, to);
        Put(signer, name);
        return answer;
    });
}

extern "C" int32_t PrivRizOreHFT_GetVerificationTime(TarvPDDoc doc, TarvQelObj field,
                                                     TarvQelObj widget) {
    return Quiet([&] { return CSign_HasAltTrustOnly(doc, field, widget); });
}

extern "C" int32_t PrivRizOreHFT_VerSessionOp(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget) {
    return Quiet([&] {
        CSign_ShowSignerChain(doc, field, widget);
        return 0;
    });
}
