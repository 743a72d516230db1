// The signature plug-in's questions about one signed field, answered by the judgement of what
// followed the signature that tarvix verify prints ("TelvorHFT" 10, "TelvorPrivHFT" 9,
// Judgement.h), the file's revisions and cross-reference
// ("TelvorPrivHFT" 7, 8, 16); the field's own view ("TelvorHFT" 26, "TarvView" 37); and the
// document-tool entries the signing of a field uses ("CoreTool" 17, 326).
#include "sig/revisions/Comparator.h"
#include "sig/revisions/Judgement.h"
#include "sig/revisions/ModPolicy.h"

#include "core/Host.h"
#include "pdf/entries/QelHandles.h"
#include "text/Charsets.h"

#include <TarvCoreToolHFT.h>
#include <TarvTelvorCallbacks.h>
#include <TarvTelvorHFT.h>
#include <TarvViewDocHFT.h>

#include <cstdio>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;

// The signature dictionary a signature field's /V names, or null.
Object SigDictOf(TarvPDDoc pd, TarvQelObj field, tarv::pdf::Document*& doc) {
    doc = pdf::DocRec(pdf::PDRec(pd).qel).doc.get();
    pdf::Value f = pdf::Decode(field);
    if (f.obj.kind != Kind::Dict) return Object::Null();
    const Object* v = f.obj.node->Find("V");
    Object sig = v ? doc->Resolve(*v) : Object::Null();
    return sig.kind == Kind::Dict ? sig : Object::Null();
}

int32_t ChangedAfterSignature(TarvPDDoc pd, TarvQelObj field, TarvQelObj) {
    return pdf::Guard([&] {
        tarv::pdf::Document* doc = nullptr;
        Object sig = SigDictOf(pd, field, doc);
        if (sig.kind != Kind::Dict) return 0;
        if (!doc->Source()) return 1; // a comparator error counts as changed
        return ContinuesAfter(doc->Source()->View(), SignedEndOf(*doc, sig)) ||
                       CertifiesAfterAnother(*doc, sig)
                   ? 1
                   : 0;
    });
}

// 1 when nothing followed the signature that the judgement names, 2 when it names a change no
// level, certification or lock allows (a certification after another signature too), 0
// otherwise (an update of the security store or of the document information is a change, one
// every level allows).
int32_t ChangeKind(TarvPDDoc pd, TarvQelObj field, TarvQelObj) {
    return pdf::Guard([&] {
        tarv::pdf::Document* doc = nullptr;
        Object sig = SigDictOf(pd, field, doc);
        if (sig.kind != Kind::Dict || !doc->Source()) return 0;
        const Judgement j = JudgeSignature(*doc, sig);
        if (!j.changed) return 1;
        return j.Forbidden() ? 2 : 0;
    });
}

int32_t RevisionCount(TarvPDDoc pd) {
    return pdf::Guard([&] {
        return static_cast<int32_t>(pdf::DocRec(pdf::PDRec(pd).qel).doc->RevisionEnds().size());
    });
}

// The revision whose end lies within one byte of the signature's end, counted from the oldest.
int32_t SignedRevision(TarvPDDoc pd, TarvQelObj field, TarvQelObj) {
    return pdf::Guard([&] {
        tarv::pdf::Document* doc = nullptr;
        Object sig = SigDictOf(pd, field, doc);
        int64_t signedEnd = sig.kind == Kind::Dict ? SignedEndOf(*doc, sig) : -1;
        if (signedEnd < 0) return 0;
        const auto& ends = doc->RevisionEnds(); // newest first
        for (size_t i = 0; i < ends.size(); ++i)
            if (ends[i] >= signedEnd - 1 && ends[i] <= signedEnd + 1)
                return static_cast<int32_t>(ends.size() - i);
        return 0;
    });
}

// The catalogue's /Version becomes 1.minor when that is newer than what the file says.
void SetMinorVersion(TarvQelDoc qel, int16_t minor) {
    TarvQelDocRec& rec = pdf::DocRec(qel);
    pdf::Guard([&] {
        tarv::pdf::Document& doc = *rec.doc;
        auto minorOf = [](const std::string& v) {
            int major = 0, m = 0;
            return std::sscanf(v.c_str(), "%d.%d", &major, &m) == 2 && major == 1 ? m : 0;
        };
        const std::string& header = doc.HeaderLine();
        int current = header.rfind("%PDF-", 0) == 0 ? minorOf(header.substr(5)) : 0;
        Object root = doc.Root();
        if (root.kind != Kind::Dict) return 0;
        const Object* v = root.node->Find("Version");
        if (v && v->kind == Kind::Name) current = std::max(current, minorOf(v->name));
        if (minor <= current) return 0;
        root.node->Put("Version", Object::Name("1." + std::to_string(minor)));
        doc.Touch(*root.node);
        return 0;
    });
}

TarvBool32 ObjectInRange(TarvQelObj object, int32_t start, int32_t end) {
    pdf::Value v = pdf::Decode(object);
    if (!v.doc) Host::Get().Raise(kTarvSigErrParameter);
    return pdf::Guard([&] {
        uint32_t num = v.indirect ? v.num : 0;
        if (!num && v.obj.node && !v.obj.node->owners.empty()) num = v.obj.node->owners.front();
        if (!num || num == tarv::pdf::kTrailerOwner) return 0;
        int64_t at = v.doc->doc->DefinedAt(num);
        return at >= start && at < end ? 1 : 0;
    });
}

// The signature plug-in's own view of a field: the stand-in only counts the call.
void ShowFieldProperties(TarvPDDoc, TarvQelObj) {}

uint32_t DocumentFlags(TarvPDDoc) {
    return 0;
}

void Install(Host& h) {
    h.Define<&ChangedAfterSignature>("TelvorHFT", TarvTelvorField::kChangedAfterSignature);
    h.Define<&ChangeKind>("TelvorPrivHFT", TarvTelvorField::kChangeKind);
    h.Define<&RevisionCount>("TelvorPrivHFT", TarvTelvorField::kRevisionCount);
    h.Define<&SignedRevision>("TelvorPrivHFT", TarvTelvorField::kSignedRevision);
    h.Define<&ObjectInRange>("TelvorPrivHFT", TarvTelvorField::kObjectInRange);
    h.Define<&ShowFieldProperties>("TelvorHFT", TarvTelvorField::kShowFieldProperties);
    h.Define<&SetMinorVersion>("CoreTool", TarvTelvorField::kSetMinorVersion);
    h.Define<&DocumentFlags>("CoreTool", TarvTelvorField::kDocumentFlags);
}

const HostModule module("TelvorHFT field questions", &Install);

} // namespace
} // namespace tarv::host::sig
