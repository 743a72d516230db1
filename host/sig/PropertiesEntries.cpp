// What the signature plug-in answers a signature-properties dialog: a field validated again
// through its handler's record ("TelvorHFT" 49), the modification report since a signature
// ("TelvorPrivHFT" 15, from ModReport.h), the document's legal information (35, which the
// stand-in only records), whether a signature covers a byte range of the document (37), the
// signed form data of an XFA form (49: the stand-in has no XFA data) and whether anything
// followed a signature (50), both by the judgement tarvix verify prints (Judgement.h).
#include "sig/revisions/Judgement.h"
#include "sig/revisions/ModPolicy.h"
#include "sig/revisions/ModReport.h"
#include "Sig.h"

#include "core/Host.h"
#include "pdf/entries/QelHandles.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvSigProperties.h>
#include <TarvTelvorCallbacks.h>
#include <TarvTelvorHFT.h>

#include <deque>
#include <exception>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;
namespace P = TarvSigProperties;

// The field's signature dictionary (null when it has none) and its document.
Object SigDictOf(TarvPDDoc pd, TarvQelObj field, tarv::pdf::Document*& doc) {
    doc = pdf::DocRec(pdf::PDRec(pd).qel).doc.get();
    pdf::Value f = pdf::Decode(field);
    if (f.obj.kind != Kind::Dict) Host::Get().Raise(kTarvSigErrParameter);
    const Object* v = f.obj.node->Find("V");
    Object sig = v ? doc->Resolve(*v) : Object::Null();
    return sig.kind == Kind::Dict ? sig : Object::Null();
}

// The field's widget: the field itself when merged, else its first kid.
TarvQelObj WidgetOf(TarvQelObj field) {
    pdf::Value f = pdf::Decode(field);
    if (const Object* sub = f.obj.node->Find("Subtype");
        sub && sub->kind == Kind::Name && sub->name == "Widget")
        return field;
    if (const Object* kids = f.obj.node->Find("Kids")) {
        Object k = f.doc->doc->Resolve(*kids);
        if (k.kind == Kind::Array && !k.Items().empty()) return pdf::Encode(f.doc, k.Items()[0]);
    }
    return field;
}

uint64_t gValidationsDone = 0;

void ValidateAgain(TarvPDDoc pd, TarvQelObj field, int32_t) {
    TarvTelvorHandlerRec* found = HandlerOfField(pd, field);
    if (!found || !found->validateField) Host::Get().Raise(kTarvSigErrParameter);
    TarvTelvorHandlerRec& rec = *found;
    auto validate = TarvCallbackProc<TarvTelvorValidateFieldProc>(rec.validateField);
    validate(pd, field, pdf::Guard([&] { return WidgetOf(field); }), rec.nameAtom, nullptr, 0);
    ++gValidationsDone;
}

} // namespace

TarvTelvorHandlerRec* HandlerOfField(TarvPDDoc pd, TarvQelObj field) {
    tarv::pdf::Document* doc = nullptr;
    const Object sig = pdf::Guard([&] { return SigDictOf(pd, field, doc); });
    const Object* filter = sig.kind == Kind::Dict ? sig.node->Find("Filter") : nullptr;
    if (filter && filter->kind == Kind::Name)
        if (TarvTelvorHandlerRec* rec = HandlerNamed(Host::Get().Atom(filter->name))) return rec;
    return Handlers().empty() ? nullptr : Handlers().front();
}

namespace {

// The report's records stay here until the next report.
struct Kept {
    std::vector<TarvModField> fields;
    std::deque<std::vector<TarvModOccurrence>> occurrences;
    std::vector<TarvModAnnot> annots;
    std::vector<TarvModPage> pages;
    std::vector<TarvModAttachment> attachments;
    std::vector<TarvText> texts;

    void Clear() {
        for (TarvText t : texts)
            text::DestroyText(t);
        *this = Kept{};
    }
    TarvText Text(const std::string& utf8) {
        texts.push_back(text::NewText(text::FromUTF8(utf8)));
        text::HoldText(texts.back()); // the report's, not the caller's
        return texts.back();
    }
};

Kept& K() {
    static Kept k;
    return k;
}

void Fill(const ModificationReport& m, TarvModReport& r, TarvModReportMore& more) {
    Kept& k = K();
    k.Clear();
    for (const ModField& f : m.fields) {
        auto& occ = k.occurrences.emplace_back();
        for (const ModOccurrence& o : f.occurrences)
            occ.push_back({o.kind, o.page});
        k.fields.push_back({static_cast<int32_t>(occ.size()), k.Text(f.name), occ.data()});
    }
    for (const ModAnnot& a : m.annots)
        k.annots.push_back({a.kind, Host::Get().Atom(a.subtype), a.page});
    for (const ModPage& p : m.pages)
        k.pages.push_back({static_cast<uint16_t>(p.annotsOnly ? 1 : 0), p.kind, 0});
    for (const ModAttachment& a : m.attachments)
        k.attachments.push_back({a.kind, k.Text(a.name)});
    r.fieldCount = static_cast<int32_t>(k.fields.size());
    r.fields = k.fields.data();
    r.annotCount = static_cast<int32_t>(k.annots.size());
    r.annots = k.annots.data();
    r.pageCount = static_cast<int32_t>(k.pages.size());
    r.pages = k.pages.data();
    r.attachmentCount = static_cast<int32_t>(k.attachments.size());
    r.attachments = k.attachments.data();
    more.otherChanges = m.otherChanges;
}

void ModificationReportOf(TarvPDDoc pd, TarvQelObj field, TarvModReport* report,
                          TarvModReportMore* more) {
    if (!report || !more || report->size != sizeof(TarvModReport) ||
        more->size != sizeof(TarvModReportMore))
        Host::Get().Raise(kTarvSigErrParameter);
    tarv::pdf::Document* doc = nullptr;
    Object sig = pdf::Guard([&] { return SigDictOf(pd, field, doc); });
    if (sig.kind != Kind::Dict) Host::Get().Raise(kTarvSigErrParameter);
    ModificationReport m;
    try {
        m = ReportModifications(*doc, sig);
    } catch (const std::exception&) {
        Host::Get().Raise(kTarvSigErrFile);
    }
    Fill(m, *report, *more);
}

void ShowLegalInfo(TarvPDDoc pd) {
    pdf::PDRec(pd);
}

TarvBool32 HasDocumentDigest(TarvPDDoc pd, TarvQelObj field) {
    return pdf::Guard([&] {
        tarv::pdf::Document* doc = nullptr;
        Object sig = SigDictOf(pd, field, doc);
        const Object* range = sig.kind == Kind::Dict ? sig.node->Find("ByteRange") : nullptr;
        return range && doc->Resolve(*range).kind == Kind::Array ? 1 : 0;
    });
}

void* SignedFormData(TarvPDDoc pd, TarvQelObj) {
    pdf::PDRec(pd);
    return nullptr;
}

TarvBool32 ChangedSince(TarvPDDoc pd, TarvQelObj field) {
    return pdf::Guard([&] {
        tarv::pdf::Document* doc = nullptr;
        Object sig = SigDictOf(pd, field, doc);
        if (sig.kind != Kind::Dict || !doc->Source()) return 1;
        return JudgeSignature(*doc, sig).changed ? 1 : 0;
    });
}

void Install(Host& h) {
    // The last report's texts went with the host that made them; forget them unread (a text of
    // the new host may already have one of their handles).
    K() = Kept{};
    h.Define<&ValidateAgain>("TelvorHFT", P::kValidateAgain);
    h.Define<&ModificationReportOf>("TelvorPrivHFT", P::kModificationReport);
    h.Define<&ShowLegalInfo>("TelvorPrivHFT", P::kShowLegalInfo);
    h.Define<&HasDocumentDigest>("TelvorPrivHFT", P::kHasDocumentDigest);
    h.Define<&SignedFormData>("TelvorPrivHFT", P::kSignedFormData);
    h.Define<&ChangedSince>("TelvorPrivHFT", P::kChangedSince);
}

const HostModule module("TelvorHFT signature properties", &Install);

} // namespace

uint64_t ValidationsAgainDone() {
    return gValidationsDone;
}
} // namespace tarv::host::sig
