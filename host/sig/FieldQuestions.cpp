// The signature plug-in's questions about one signed field, answered by the modification
// comparator ("TelvorHFT" 10, "TelvorPrivHFT" 9), the file's revisions and cross-reference
// ("TelvorPrivHFT" 7, 8, 16); the field's own view ("TelvorHFT" 26, "TarvView" 37); and the
// document-tool entries the signing of a field uses ("CoreTool" 17, 326).
#include "Comparator.h"
#include "FormFields.h"

#include "core/Host.h"
#include "pdf/QelHandles.h"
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

// What the questions below share about one field. The document pointer is borrowed from the
// document's record, so a value of this type must not outlive the document.
struct Signed {
    tarv::pdf::Document* doc = nullptr;
    Object sigDict;
    int64_t signedEnd = -1; // -1: no usable byte range
};

// Fills the result in stages and returns at the first one that fails, so callers test sigDict for
// a dictionary before they use its node, and signedEnd before they compare with it.
Signed SignedOf(TarvPDDoc pd, TarvQelObj field) {
    Signed s;
    s.doc = pdf::DocRec(pdf::PDRec(pd).qel).doc.get();
    pdf::Value f = pdf::Decode(field);
    if (f.obj.kind != Kind::Dict) return s;
    const Object* v = f.obj.node->Find("V");
    s.sigDict = v ? s.doc->Resolve(*v) : Object::Null();
    if (s.sigDict.kind != Kind::Dict) return s;
    const Object* br = s.sigDict.node->Find("ByteRange");
    Object range = br ? s.doc->Resolve(*br) : Object::Null();
    // The third and fourth numbers are the offset and length of the second signed span, so their
    // sum is the offset just past the last signed byte: [0 840 960 240] gives 1200. An array of
    // another size leaves signedEnd at -1.
    if (range.kind == Kind::Array && range.Items().size() == 4 &&
        range.Items()[2].kind == Kind::Int && range.Items()[3].kind == Kind::Int)
        s.signedEnd = range.Items()[2].i + range.Items()[3].i;
    return s;
}

// Tells whether the revisions can be compared at all: there must be source bytes and the signed
// end must lie within them. An end equal to the file size passes, which is the case of a signature
// that covers the file to its last byte.
bool Readable(const Signed& s) {
    return s.doc && s.doc->Source() && s.signedEnd > 0 &&
           s.signedEnd <= static_cast<int64_t>(s.doc->Source()->size());
}

// The limits that bind this signature: its FieldMDP references and the certification's level.
ChangeLimits LimitsOf(TarvPDDoc pd, const Signed& s) {
    // The signature dictionary's node is used without a check here, so the caller must have found
    // a dictionary first, as ChangeKind does.
    ChangeLimits limits;
    const Object* refs = s.sigDict.node->Find("Reference");
    Object list = refs ? s.doc->Resolve(*refs) : Object::Null();
    if (list.kind == Kind::Array)
        for (const Object& item : list.Items()) {
            Object ref = s.doc->Resolve(item);
            const Object* m = ref.kind == Kind::Dict ? ref.node->Find("TransformMethod") : nullptr;
            // Other transform methods are passed over, DocMDP among them: the certification's
            // level is read from the catalogue further down, not from this signature's references.
            if (!m || m->kind != Kind::Name || m->name != "FieldMDP") continue;
            const Object* p = ref.node->Find("TransformParams");
            Object params = p ? s.doc->Resolve(*p) : Object::Null();
            if (params.kind != Kind::Dict) continue;
            limits.fieldMDP = true;
            const Object* a = params.node->Find("Action");
            limits.action = a && a->kind == Kind::Name ? a->name : "";
            const Object* fs = params.node->Find("Fields");
            Object fields = fs ? s.doc->Resolve(*fs) : Object::Null();
            if (fields.kind == Kind::Array)
                for (auto& n : fields.Items()) {
                    Object name = s.doc->Resolve(n);
                    if (name.kind == Kind::String)
                        limits.fields.push_back(text::ToUTF8(text::FromPDFText(name.Str())));
                }
        }
    // The certification binds the whole document, so its level applies even when the field asked
    // about holds a different signature.
    Object mdp = DocMDPSignature(*s.doc);
    if (mdp.kind != Kind::Null) {
        int32_t level = DocMDPLevelOf(*s.doc, mdp);
        // A damaged certification answers -1 and is held to level 1, under which the PDF standard
        // permits no changes. One that merely lacks /P arrives here as 2. Without a certification
        // docMDP keeps its initial value, which ChangeKind tests as 0.
        limits.docMDP = level >= 1 && level <= 3 ? level : 1;
    }
    (void)pd;
    return limits;
}

// Compares lengths only and never looks at what was added: with a signed end of 1200, a file of
// 1200 bytes answers 0 and one of 1201 answers 1. A field without a signature dictionary answers
// 0.
int32_t ChangedAfterSignature(TarvPDDoc pd, TarvQelObj field, TarvQelObj) {
    return pdf::Guard([&] {
        Signed s = SignedOf(pd, field);
        if (s.sigDict.kind != Kind::Dict) return 0;
        if (!Readable(s)) return 1; // a comparator error counts as changed
        return static_cast<int64_t>(s.doc->Source()->size()) > s.signedEnd ? 1 : 0;
    });
}

// Answers 1 when what follows the signature passes the bare level 1 limits, 2 when it breaks the
// limits that bind this signature, and 0 otherwise. An unreadable range gives 0 here, while
// ChangedAfterSignature gives 1 for it.
int32_t ChangeKind(TarvPDDoc pd, TarvQelObj field, TarvQelObj) {
    return pdf::Guard([&] {
        Signed s = SignedOf(pd, field);
        if (s.sigDict.kind != Kind::Dict || !Readable(s)) return 0;
        ChangeLimits dssOnly;
        // This comparison uses level 1 with no field limits and comes first, so its answer 1 holds
        // whether or not the signature has limits of its own.
        dssOnly.docMDP = 1;
        if (CompareRevisions(s.doc->Source(), s.signedEnd, dssOnly).allowed) return 1;
        ChangeLimits limits = LimitsOf(pd, s);
        // Neither a certification nor a FieldMDP reference binds the signature, so no change can
        // break a limit and the second comparison is not made.
        if (limits.docMDP == 0 && !limits.fieldMDP) return 0;
        return CompareRevisions(s.doc->Source(), s.signedEnd, limits).allowed ? 0 : 2;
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
        Signed s = SignedOf(pd, field);
        if (s.sigDict.kind != Kind::Dict || s.signedEnd < 0) return 0;
        const auto& ends = s.doc->RevisionEnds(); // newest first
        // The list runs from newest to oldest, so the index is turned round to count from the
        // oldest: with ends 3000, 2000 and 1200 and a signed end of 1201, i is 2 and the answer is
        // 3 - 2 = 1. Revisions thus start at 1, which leaves 0 free to mean that none matches.
        for (size_t i = 0; i < ends.size(); ++i)
            if (ends[i] >= s.signedEnd - 1 && ends[i] <= s.signedEnd + 1)
                return static_cast<int32_t>(ends.size() - i);
        return 0;
    });
}

// The catalogue's /Version becomes 1.minor when that is newer than what the file says.
void SetMinorVersion(TarvQelDoc qel, int16_t minor) {
    TarvQelDocRec& rec = pdf::DocRec(qel);
    pdf::Guard([&] {
        tarv::pdf::Document& doc = *rec.doc;
        // "1.6" gives 6; text that does not parse as two numbers gives 0, so any positive minor
        // counts as newer.
        auto minorOf = [](const std::string& v) {
            int major = 0, m = 0;
            return std::sscanf(v.c_str(), "%d.%d", &major, &m) == 2 && major == 1 ? m : 0;
        };
        const std::string& header = doc.HeaderLine();
        int current = header.rfind("%PDF-", 0) == 0 ? minorOf(header.substr(5)) : 0;
        Object root = doc.Root();
        if (root.kind != Kind::Dict) return 0;
        const Object* v = root.node->Find("Version");
        // The higher of header and catalogue counts. With a 1.4 header and /Version 1.6, a request
        // for 5 changes nothing and a request for 7 writes 1.7, so the version is never lowered.
        if (v && v->kind == Kind::Name) current = std::max(current, minorOf(v->name));
        if (minor <= current) return 0;
        root.node->Put("Version", Object::Name("1." + std::to_string(minor)));
        // The root's node was edited in place, so the document has to be told which node changed.
        doc.Touch(*root.node);
        return 0;
    });
}

// The range is half open: for 1000 to 2000, an object defined at 1000 is inside and one at 2000 is
// not.
TarvBool32 ObjectInRange(TarvQelObj object, int32_t start, int32_t end) {
    pdf::Value v = pdf::Decode(object);
    if (!v.doc) Host::Get().Raise(kTarvSigErrParameter);
    return pdf::Guard([&] {
        uint32_t num = v.indirect ? v.num : 0;
        // A direct object has no number of its own, so the first object recorded as its owner
        // stands for it. A value owned by the trailer belongs to no numbered object and answers 0.
        if (!num && v.obj.node && !v.obj.node->owners.empty()) num = v.obj.node->owners.front();
        if (!num || num == tarv::pdf::kTrailerOwner) return 0;
        int64_t at = v.doc->doc->DefinedAt(num);
        return at >= start && at < end ? 1 : 0;
    });
}

// The signature plug-in's own view of a field: the stand-in only counts the call.
void ShowFieldProperties(TarvPDDoc, TarvQelObj) {}

TarvBool32 PropertiesShown() {
    return 0;
}

uint32_t DocumentFlags(TarvPDDoc) {
    return 0;
}

// Each function goes to the table and entry under which the plug-in asks for it; the functions
// have internal linkage, so these entries are the way in from outside.
void Install(Host& h) {
    h.Define<&ChangedAfterSignature>("TelvorHFT", TarvTelvorField::kChangedAfterSignature);
    h.Define<&ChangeKind>("TelvorPrivHFT", TarvTelvorField::kChangeKind);
    h.Define<&RevisionCount>("TelvorPrivHFT", TarvTelvorField::kRevisionCount);
    h.Define<&SignedRevision>("TelvorPrivHFT", TarvTelvorField::kSignedRevision);
    h.Define<&ObjectInRange>("TelvorPrivHFT", TarvTelvorField::kObjectInRange);
    h.Define<&ShowFieldProperties>("TelvorHFT", TarvTelvorField::kShowFieldProperties);
    h.Define<&PropertiesShown>("TarvView", TarvTelvorField::kPropertiesShown);
    h.Define<&SetMinorVersion>("CoreTool", TarvTelvorField::kSetMinorVersion);
    h.Define<&DocumentFlags>("CoreTool", TarvTelvorField::kDocumentFlags);
}

const HostModule module("TelvorHFT field questions", &Install);

} // namespace
} // namespace tarv::host::sig
