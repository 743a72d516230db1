/*
 * Plays the host's side of a handler record: it fills the parameter blocks, calls the record's
 * callbacks in their required order and turns what they return into plain outcome structs. Signing
 * a field runs from begin through prepare, the save and end to free, with one data pointer from
 * the handler carried through the steps. The data-signature calls share a common parameter block
 * and pass results through cabinets that are created and destroyed here. Nothing is kept between
 * calls; texts and values handed over by a callback are copied and then released.
 */
#include "TelvorSigning.h"

#include "sig/forms/FormFields.h"
#include "SigningSave.h"

#include "cab/CabReads.h"
#include "cab/Cabinets.h"
#include "core/Host.h"
#include "pdf/entries/QelHandles.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvSigRecords.h>

#include <stdexcept>

namespace tarv::host::sig {

using tarv::pdf::Kind;
using tarv::pdf::Object;

// Takes the first field whose full name matches exactly. Both results are null objects when there
// is none, which callers detect by decoding the field and finding no dictionary.
TarvQelObj FieldByName(TarvPDDoc pd, const std::string& name, TarvQelObj* widget) {
    TarvQelDocRec& doc = pdf::DocRec(pdf::PDRec(pd).qel);
    for (auto& f : ListFields(*doc.doc)) {
        if (f.name != name) continue;
        // An object number of 0 means that the field is a direct object, so it is encoded from the
        // object itself instead of by reference.
        TarvQelObj field = f.num ? pdf::EncodeIndirect(doc, f.num) : pdf::Encode(&doc, f.field);
        // A field with no widgets of its own stands for its widget too; otherwise the first one in
        // the list is used, whether it is a reference or a direct object.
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

// Casts a record's untyped callback to its real signature, F. An empty slot throws here, so a null
// pointer is not called.
template <class F> F Slot(TarvCallback cb) {
    if (!cb) throw std::runtime_error("the handler record has no such callback");
    return TarvCallbackProc<F>(cb);
}

// The part of a data-signature call that signing and validation fill alike.
TarvTelvorDataSigParams DataSigParams(const TarvTelvorHandlerRec& rec, TarvPDDoc doc,
                                      int32_t kind) {
    // Zeroed first, so whatever the caller does not set reaches the handler as null or 0.
    TarvTelvorDataSigParams p{};
    p.size = sizeof p;
    p.document = doc;
    p.handlerAtom = rec.nameAtom;
    p.digestAlgorithm = kTarvDigestSHA256;
    p.kind = kind;
    return p;
}

} // namespace

// The outcome shows how far signing got: a begin of 0 skips everything up to the error text and
// the free, and replaced becomes true only after Commit has returned.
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

    // Begin stores the handler's own state here. The later callbacks get it back, and it stays
    // null if begin stored nothing.
    void* data = nullptr;
    // Asks the handler for its reason, which needs the data pointer, so it has to run before
    // freeSigData. Interactive signing does not ask.
    auto fetchError = [&] {
        if (!request.interactive && data && rec.getErrorText)
            out.errorText = Utf8(Slot<TarvTelvorGetErrorTextProc>(rec.getErrorText)(data));
    };
    out.begin = Slot<TarvTelvorBeginSignProc>(rec.beginSign)(&params, &data);
    if (out.begin != 0) {
        void* object = nullptr;
        out.prepare = Slot<TarvTelvorPrepareSigDictProc>(rec.prepareSigDict)(
            doc, data, field, widget, &object, &out.kind);
        // The object may be read as a PlaceholderRecord only when prepare reports this kind; with
        // another kind nothing is saved and the target stays untouched.
        if (out.prepare != 0 && out.kind == kTarvTelvorPlaceholderKind && object) {
            auto* record = static_cast<PlaceholderRecord*>(object);
            // The field is about to hold a signature: the form says so in the same update.
            MarkSignaturesExist(*pdf::DocRec(pdf::PDRec(doc).qel).doc);
            try {
                // The save must be open before endSign runs, because the value goes into the
                // temporary file at the positions Begin put into the record.
                auto save = SigningSave::Begin(doc, path, *record);
                out.saved = true;
                out.end = Slot<TarvTelvorEndSignProc>(rec.endSign)(doc, data, field, widget, object,
                                                                   out.kind);
                // Both are required: a non-zero end without the value written would replace the
                // target with a file that still holds placeholders.
                if (out.end != 0 && save->ValueIsIn()) {
                    save->Commit();
                    out.replaced = true;
                } else {
                    save->Abandon();
                }
            } catch (const SigningSaveError& e) {
                // Commit can throw as well as Begin, so saved may be true while replaced is false.
                // Leaving the try block destroys the save, which abandons it if it is still open.
                out.errorText = e.what();
                out.saveErrno = e.err;
            }
        }
    }
    // A save failure's own text is kept; the handler is asked only when there is none.
    if (!out.replaced && out.errorText.empty()) fetchError();
    if (data) Slot<TarvTelvorFreeSigDataProc>(rec.freeSigData)(data);
    return out;
}

FieldValidation ValidateFieldWith(TarvTelvorHandlerRec& rec, TarvPDDoc doc, const std::string& name,
                                  bool interactive, void* scriptHandler) {
    FieldValidation v;
    TarvQelObj widget{};
    TarvQelObj field = FieldByName(doc, name, &widget);
    if (pdf::Decode(field).obj.kind != Kind::Dict)
        throw std::runtime_error("no signature field " + name);
    // The handler is named either by its atom or by the script object, not by both.
    v.validity = Slot<TarvTelvorValidateFieldProc>(rec.validateField)(
        doc, field, widget, scriptHandler ? kTarvNullAtom : rec.nameAtom, scriptHandler,
        interactive ? 1 : 0);
    // The remaining callbacks run after validateField, so that they report the state it has just
    // left.
    v.shown = Slot<TarvTelvorGetValidityProc>(rec.getValidity)(doc, field, widget);
    // The text belongs to this function once returned, so it is converted to UTF-8 and then
    // destroyed.
    TarvText t = Slot<TarvTelvorGetStatusTextProc>(rec.getStatusText)(doc, field, widget, 1);
    v.statusText = Utf8(t);
    if (t) text::DestroyText(t);
    // Handed to the caller as it comes; it is not destroyed here.
    v.stateCab = Slot<TarvTelvorGetStateCabProc>(rec.getStateCab)(doc, field, widget);
    return v;
}

DataSignOutcome SignDataWith(TarvTelvorHandlerRec& rec, TarvPDDoc doc, int32_t kind,
                             const std::string& data, bool interactive, void* scriptOptions) {
    DataSignOutcome out;
    // Begin fills these through their handles. They are owned here and destroyed at the end, after
    // the certificate has been copied out of the first.
    cab::Cab* cabs[3] = {cab::NewCab(), cab::NewCab(), cab::NewCab()};
    TarvText error = nullptr;
    TarvTelvorDataSigParams p = DataSigParams(rec, doc, kind);
    p.scriptOptions = scriptOptions;
    p.beginInteractive = interactive ? 1 : 0;
    p.outCertificates = cab::Handle(cabs[0]);
    p.outProperties = cab::Handle(cabs[1]);
    p.outThird = cab::Handle(cabs[2]);
    // The block keeps the address of this local variable, so a callback can write its reason
    // straight into it.
    p.errorText = &error;
    void* object = nullptr;
    out.begin = Slot<TarvTelvorBeginDataSigProc>(rec.beginDataSig)(&p, &object);
    if (out.begin == 1) out.signerDer = cab::BinaryEntry(cab::Handle(cabs[0]), "0");
    // End runs only when begin answered exactly 1 and also gave an object; otherwise the value
    // stays empty.
    if (out.begin == 1 && object) {
        TarvTelvorDataSigOutput o{};
        o.size = sizeof o;
        o.data = reinterpret_cast<const uint8_t*>(data.data());
        o.length = static_cast<uint32_t>(data.size());
        out.end = Slot<TarvTelvorEndDataSigProc>(rec.endDataSig)(object, &o);
        if (o.value) {
            // Copied by length, because a signature value is binary and may contain zero bytes.
            out.value.assign(reinterpret_cast<const char*>(o.value), o.valueLength);
            Host::Get().Free(o.value);
        }
        if (o.errorText) {
            out.errorText = Utf8(o.errorText);
            text::DestroyText(o.errorText);
        }
    }
    // This text wins over the one from end when both are set.
    if (error) {
        out.errorText = Utf8(error);
        text::DestroyText(error);
    }
    for (cab::Cab* c : cabs)
        cab::DestroyCab(c);
    return out;
}

DataValidation ValidateDataWith(TarvTelvorHandlerRec& rec, TarvPDDoc doc, int32_t kind,
                                const std::string& data, const std::string& value,
                                const std::string& signerDer, bool interactive, void* scriptHandler,
                                const std::function<void(const cab::Cab&)>& seeResults) {
    DataValidation v;
    // An empty signerDer passes a null cabinet, not an empty one, so the handler can tell that no
    // certificate was given.
    cab::Cab* certs = signerDer.empty() ? nullptr : cab::NumberedBinaries({signerDer});
    cab::Cab* results = cab::NewCab();
    TarvTelvorDataSigParams p = DataSigParams(rec, doc, kind);
    p.certificates = certs ? cab::Handle(certs) : nullptr;
    // Data and value are borrowed from the caller's strings, without a copy, for the length of the
    // call.
    p.data = reinterpret_cast<const uint8_t*>(data.data());
    p.dataLength = static_cast<uint32_t>(data.size());
    p.value = reinterpret_cast<const uint8_t*>(value.data());
    p.valueLength = static_cast<uint32_t>(value.size());
    p.validateInteractive = interactive ? 1 : 0;
    if (scriptHandler) {
        p.scriptHandler = scriptHandler;
        p.handlerAtom = kTarvNullAtom;
    }
    v.answer = Slot<TarvTelvorValidateDataSigProc>(rec.validateDataSig)(&p, cab::Handle(results));
    const TarvCab answers = cab::Handle(results);
    // An entry the handler did not write reads as 0, so a 0 here can also mean absent.
    v.status = cab::IntEntry(answers, "status", 0);
    v.digest = cab::IntEntry(answers, "digest", 0);
    v.idValidity = cab::IntEntry(answers, "idValidity", 0);
    v.name = cab::TextEntry(answers, "name");
    v.statusText = cab::TextEntry(answers, "statusText");
    // The type is checked first, since value.cab is meaningful only for a nested cabinet.
    if (const cab::Entry* e = cab::Find(*results, "certificates");
        e && e->value.type == kTarvCabCab)
        v.signerDer = cab::BinaryEntry(cab::Handle(e->value.cab), "0");
    // The cabinets are raw pointers, so an exception from the caller's function has to destroy
    // them before it passes on.
    try {
        if (seeResults) seeResults(*results);
    } catch (...) {
        cab::DestroyCab(results);
        if (certs) cab::DestroyCab(certs);
        throw;
    }
    cab::DestroyCab(results);
    if (certs) cab::DestroyCab(certs);
    return v;
}

SigDictSignOutcome SignSigDictWith(TarvTelvorHandlerRec& rec, TarvPDDoc doc, TarvQelDoc qel,
                                   TarvCab options, bool interactive) {
    SigDictSignOutcome out;
    TarvTelvorSigDictParams p{};
    p.size = sizeof p;
    p.document = doc;
    p.qelDoc = qel;
    p.handlerAtom = rec.nameAtom;
    // The options cabinet travels as an integer in signValue, and the interactive flag in the
    // first setup slot.
    p.signValue = reinterpret_cast<uintptr_t>(options);
    p.setup[0] = interactive ? 1 : 0;
    out.answer = Slot<TarvTelvorSignSigDictProc>(rec.signSigDict)(&p);
    // A reason left by the callback is copied and destroyed here, whatever the answer was.
    if (p.errorText) {
        out.errorText = Utf8(p.errorText);
        text::DestroyText(p.errorText);
    }
    return out;
}

} // namespace tarv::host::sig
