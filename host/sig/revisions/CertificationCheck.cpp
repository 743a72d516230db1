// The stand-in's judgement of a document's certification: the default handler validates the
// certification field (no interaction), and the judgement of what followed the certified revision
// (Judgement.h) tells whether anything changed what the certification's level forbids.
#include "CertificationCheck.h"

#include "Judgement.h"
#include "sig/forms/FormFields.h"
#include "sig/Sig.h"
#include "core/Host.h"
#include "pdf/entries/QelHandles.h"

#include <TarvTelvorCallbacks.h>
#include <TarvTelvorHFT.h>

namespace tarv::host::sig {
namespace {

constexpr int32_t kValidAndTrusted = 4;

// Runs body in a host frame of its own, so that a raise inside the handler ends only the check.
template <class F> bool Framed(F&& body) {
    Host& host = Host::Get();
    const size_t depth = host.FrameDepth();
    host.PushFrame(nullptr, nullptr);
    bool ok = false;
    try {
        ok = body();
    } catch (...) {
        ok = false;
    }
    while (host.FrameDepth() > depth)
        host.PopFrame();
    return ok;
}

} // namespace

bool CertificationValidates(TarvPDDoc doc, TarvQelObj field) {
    const auto& records = Handlers();
    if (records.empty() || !records.front()->validateField) return false;
    TarvTelvorHandlerRec& rec = *records.front();
    return Framed([&] {
        const TarvQelObj widget = TarvEntry<TarvTelvorPriv::FieldWidgetProc>(
            Host::Get().Find("TelvorPrivHFT")->Hft(), TarvTelvorPriv::kFieldWidget)(field);
        const int32_t validity = TarvCallbackProc<TarvTelvorValidateFieldProc>(rec.validateField)(
            doc, field, widget, rec.nameAtom, nullptr, 0);
        if (validity != kValidAndTrusted) return false;
        tarv::pdf::Document& pdf = *pdf::DocRec(pdf::PDRec(doc).qel).doc;
        const tarv::pdf::Object sigDict = DocMDPSignature(pdf);
        if (sigDict.kind != tarv::pdf::Kind::Ref) return false;
        return !JudgeSignature(pdf, sigDict).Forbidden();
    });
}

} // namespace tarv::host::sig
