#include "TelvorSigning.h"

#include "FormFields.h"
#include "SigningSave.h"

#include "core/Host.h"
#include "pdf/QelHandles.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <stdexcept>

namespace tarv::host::sig {

using tarv::pdf::Kind;
using tarv::pdf::Object;

TarvQelObj FieldByName(TarvPDDoc pd, const std::string& name, TarvQelObj* widget) {
    TarvQelDocRec& doc = pdf::DocRec(pdf::PDRec(pd).qel);
    for (auto& f : ListFields(*doc.doc)) {
        if (f.name != name) continue;
        TarvQelObj field = f.num ? pdf::EncodeIndirect(doc, f.num) : pdf::Encode(&doc, f.field);
        if (widget) {
            *widget = field;
            if (!f.widgets.empty()) {
                const Object& w = f.widgets.front();
                *widget =
                    w.kind == Kind::Ref ? pdf::EncodeIndirect(doc, w.num) : pdf::Encode(&doc, w);
            }
        }
        return field;
    }
    if (widget) *widget = pdf::Encode(nullptr, Object::Null());
    return pdf::Encode(nullptr, Object::Null());
}

namespace {

std::string Utf8(TarvText t) {
    return t && text::IsText(t) ? text::ToUTF8(text::Units(t)) : "";
}

template <class F> F Slot(TarvCallback cb) {
    if (!cb) throw std::runtime_error("the handler record has no such callback");
    return TarvCallbackProc<F>(cb);
}

} // namespace

FieldSignOutcome SignFieldWith(TarvTelvorHandlerRec& rec, TarvPDDoc doc, const std::string& path,
                               const FieldSignRequest& request) {
    FieldSignOutcome out;
    TarvQelObj widget{};
    TarvQelObj field = FieldByName(doc, request.field, &widget);
    if (pdf::Decode(field).obj.kind != Kind::Dict)
        throw std::runtime_error("no signature field " + request.field);

    TarvTelvorSignParams params{};
    params.size = sizeof params;
    params.document = doc;
    params.field = field;
    params.widget = widget;
    params.callerObject = request.callerObject;
    params.handlerAtom = rec.nameAtom;
    params.scriptOptions = request.scriptOptions;
    params.interactive = request.interactive ? 1 : 0;
    params.certify = request.certify ? 1 : 0;
    params.permission = request.permission;

    void* data = nullptr;
    auto fetchError = [&] {
        if (!request.interactive && data && rec.getErrorText)
            out.errorText = Utf8(Slot<TarvTelvorGetErrorTextProc>(rec.getErrorText)(data));
    };
    out.begin = Slot<TarvTelvorBeginSignProc>(rec.beginSign)(&params, &data);
    if (out.begin != 0) {
        void* object = nullptr;
        out.prepare = Slot<TarvTelvorPrepareSigDictProc>(rec.prepareSigDict)(
            doc, data, field, widget, &object, &out.kind);
        if (out.prepare != 0 && out.kind == kTarvTelvorPlaceholderKind && object) {
            auto* record = static_cast<PlaceholderRecord*>(object);
            try {
                auto save = SigningSave::Begin(doc, path, *record);
                out.saved = true;
                out.end = Slot<TarvTelvorEndSignProc>(rec.endSign)(doc, data, field, widget, object,
                                                                   out.kind);
                if (out.end != 0 && save->ValueIsIn()) {
                    save->Commit();
                    out.replaced = true;
                } else {
                    save->Abandon();
                }
            } catch (const SigningSaveError& e) {
                out.errorText = e.what();
            }
        }
    }
    if (!out.replaced && out.errorText.empty()) fetchError();
    if (data) Slot<TarvTelvorFreeSigDataProc>(rec.freeSigData)(data);
    return out;
}

FieldValidation ValidateFieldWith(TarvTelvorHandlerRec& rec, TarvPDDoc doc, const std::string& name,
                                  bool interactive) {
    FieldValidation v;
    TarvQelObj widget{};
    TarvQelObj field = FieldByName(doc, name, &widget);
    if (pdf::Decode(field).obj.kind != Kind::Dict)
        throw std::runtime_error("no signature field " + name);
    v.validity = Slot<TarvTelvorValidateFieldProc>(rec.validateField)(
        doc, field, widget, rec.nameAtom, nullptr, interactive ? 1 : 0);
    v.shown = Slot<TarvTelvorGetValidityProc>(rec.getValidity)(doc, field, widget);
    TarvText t = Slot<TarvTelvorGetStatusTextProc>(rec.getStatusText)(doc, field, widget, 1);
    v.statusText = Utf8(t);
    if (t) text::DestroyText(t);
    v.stateCab = Slot<TarvTelvorGetStateCabProc>(rec.getStateCab)(doc, field, widget);
    return v;
}

} // namespace tarv::host::sig
