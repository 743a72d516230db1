#include "CSignShared.h"

#include "CaughtFailure.h"
#include "RizOre/SigDict/SigErrors.h"
#include "SigText.h"

#include "ErrorReport.h"
#include "KsSecurityHandler.h"
#include "SecurityHandlerLookup.h"

#include <string>

namespace csign {

TarvSecurityHandlerRec* ResolveHandler(TarvAtom atom, void* scriptHandler, void** engine) {
    if (scriptHandler) {
        const HandlerRef* ref = GetKsHandlerRef(static_cast<TarvKsObject>(scriptHandler));
        if (ref && ref->record) {
            if (engine) *engine = ref->engine;
            return ref->record;
        }
    }
    TarvSecurityHandlerRec* handler =
        atom == kTarvNullAtom ? nullptr : FindSecurityHandler(atom, "TelvorHandlerName");
    if (engine) *engine = handler ? handler->engine : nullptr;
    return handler;
}

CHxText ChainText(const HxUtil::ChainedException& e) {
    std::string text;
    auto add = [&](const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text += ": ";
        text += part;
    };
    for (const HxUtil::ChainedException* link = &e; link; link = link->Cause()) {
        if (auto* v = dynamic_cast<const validation_error*>(link)) {
            for (uint32_t id : {v->MessageId(), v->DetailsId()})
                if (id) add(sig::Utf8Of(CHxText(static_cast<uint16_t>(id))));
            // The structural check that failed ("SigDict /Contents padding"), when named.
            if (v->SupportText()) add(v->SupportText());
            continue;
        }
        auto* g = dynamic_cast<const general_error*>(link);
        if (!g) continue;
        add(sig::Utf8Of(SigErrorText(*g)));
        // SigErrorText already joins a general_error cause: skip what it included.
        if (auto* c = dynamic_cast<const general_error*>(g->Cause())) link = c;
    }
    return sig::TextOfUtf8(text);
}

general_error Wrap(const char* id, TarvPDDoc doc, int32_t line) {
    general_error outer(ErrorDocument::FromPDDoc(doc), SigIds(id), kTag, line);
    try {
        RethrowAsPlugInError(line, kTag);
    } catch (const HxUtil::ChainedException& inner) {
        // Everything it rethrows is a member of the family.
        outer.SetCause(inner);
    }
    return outer;
}

void Alert(const general_error& e, TarvPDDoc doc) {
    try {
        ShowExceptionForPDDoc(e, doc);
    } catch (...) {
        LogCaughtFailure("CSign", __LINE__, "showing an error");
    }
}

} // namespace csign

int32_t CSign_FailWithStatusText(TarvPDDoc doc, bool interactive, CHxCab* results, int32_t line) {
    const general_error e = csign::Wrap("IDS_ErrContextSigValidate", doc, line);
    if (interactive)
        csign::Alert(e, doc);
    else if (results)
        results->PutText("statusText", SigErrorText(e).Text());
    return -2;
}
