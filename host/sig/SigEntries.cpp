// The signature plug-in's form and reference entries: the document's signature fields
// ("TelvorHFT" 27, 43, 46, 51; "TelvorPrivHFT" 1, 12, 13), the serializer of data signatures
// ("TelvorPrivHFT" 3) and the references (36 to 40), whose DocMDP and FieldMDP verification is
// the modification comparator.
#include "sig/revisions/Comparator.h"
#include "sig/forms/FormFields.h"
#include "sig/revisions/ModPolicy.h"

#include "core/Host.h"
#include "pdf/entries/QelHandles.h"
#include "pdf/model/Writer.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvTelvorHFT.h>

#include <set>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;

// The document behind a PD handle, unwrapped through its two records; it stays owned by the
// record, so the reference is only for use within the call.
tarv::pdf::Document& DocOf(TarvPDDoc pd) {
    return *pdf::DocRec(pdf::PDRec(pd).qel).doc;
}

// The field's document and its dictionary.
struct FieldValue {
    TarvQelDocRec* doc;
    Object dict;
};
// Raises unless the handle decodes to a dictionary that belongs to a document, so callers use doc
// and dict.node without checks of their own.
FieldValue FieldOf(TarvQelObj field) {
    pdf::Value v = pdf::Decode(field);
    if (!v.doc || v.obj.kind != Kind::Dict) Host::Get().Raise(kTarvSigErrParameter);
    return {v.doc, v.obj};
}

// The presence of /V is not enough: it is resolved first, and only a dictionary counts. A /V that
// refers to null, or holds a string, leaves the field unsigned.
bool IsSignedField(tarv::pdf::Document& doc, const Object& field) {
    const Object* v = tarv::pdf::DictFind(field, "V");
    return v && doc.Resolve(*v).kind == Kind::Dict;
}

// An indirect field is handed out by its object number, a direct one (num 0) by its value.
TarvQelObj FieldHandle(TarvQelDocRec& doc, const FormField& f) {
    return f.num ? pdf::EncodeIndirect(doc, f.num) : pdf::Encode(&doc, f.field);
}

// Calls proc for each signature field until proc returns false. The field list is complete before
// the first call, and only its making runs under Guard: proc itself is called outside it.
void WalkSigFields(TarvQelDocRec& doc, TarvSigFieldProc proc, void* data) {
    if (!proc) Host::Get().Raise(kTarvSigErrParameter);
    auto fields = pdf::Guard([&] { return ListFields(*doc.doc); });
    for (auto& f : fields)
        if (f.type == "Sig" && !proc(FieldHandle(doc, f), data)) return;
}

// The field only selects the document: the walk covers the signature fields of the whole form, not
// this field's kids.
void EnumFieldItems(TarvQelObj field, TarvSigFieldProc proc, void* data) {
    WalkSigFields(*FieldOf(field).doc, proc, data);
}

void EnumSigFields(TarvPDDoc pd, TarvSigFieldProc proc, void* data) {
    WalkSigFields(pdf::DocRec(pdf::PDRec(pd).qel), proc, data);
}

TarvBool32 FieldIsSigned(TarvQelObj field) {
    FieldValue f = FieldOf(field);
    return pdf::Guard([&] { return IsSignedField(*f.doc->doc, f.dict); }) ? 1 : 0;
}

// Three outcomes, tried in order: a field that is its own widget comes back as the same handle;
// otherwise the first entry of /Kids, encoded as it stands there, so a reference remains a
// reference; otherwise a null object that belongs to no document.
TarvQelObj FieldWidget(TarvQelObj field) {
    FieldValue f = FieldOf(field);
    return pdf::Guard([&] {
        if (const Object* sub = f.dict.node->Find("Subtype");
            sub && sub->kind == Kind::Name && sub->name == "Widget")
            return field;
        if (const Object* kids = f.dict.node->Find("Kids")) {
            Object k = f.doc->doc->Resolve(*kids);
            if (k.kind == Kind::Array && !k.Items().empty())
                return pdf::Encode(f.doc, k.Items()[0]);
        }
        return pdf::Encode(nullptr, Object::Null());
    });
}

// True only while the document has no certification signature and this field has no signature of
// its own.
TarvBool32 FieldMayCertify(TarvQelObj field) {
    FieldValue f = FieldOf(field);
    return pdf::Guard([&] {
        return DocMDPSignature(*f.doc->doc).kind == Kind::Null &&
               !IsSignedField(*f.doc->doc, f.dict);
    })
               ? 1
               : 0;
}

// Finds the field from the signature, since the certification entry names only the signature. With
// the entry at 12 0 R, the result is the signature field whose /V also refers to object 12. Only
// object numbers are compared, so a signature held directly matches no field and a null object is
// returned.
TarvQelObj CertificationField(TarvPDDoc pd) {
    TarvQelDocRec& doc = pdf::DocRec(pdf::PDRec(pd).qel);
    return pdf::Guard([&] {
        Object mdp = DocMDPSignature(*doc.doc);
        if (mdp.kind == Kind::Ref)
            for (auto& f : ListFields(*doc.doc)) {
                const Object* v = f.field.node->Find("V");
                if (f.type == "Sig" && v && v->kind == Kind::Ref && v->num == mdp.num)
                    return FieldHandle(doc, f);
            }
        return pdf::Encode(nullptr, Object::Null());
    });
}

// A document without a certification signature reports 2. A PDF error is turned into -1 here
// instead of going through Guard as in the neighbouring entries; a host raise is not caught.
int32_t DocMDPLevel(TarvPDDoc pd) {
    try {
        tarv::pdf::Document& doc = DocOf(pd);
        Object mdp = DocMDPSignature(doc);
        if (mdp.kind == Kind::Null) return 2;
        return DocMDPLevelOf(doc, mdp);
    } catch (const tarv::pdf::Error&) {
        return -1;
    }
}

// The data signature's bytes: each value the filter keeps, in PDF syntax; an indirect value
// kept is written once in place and as a reference afterwards.
class Serializer {
public:
    Serializer(TarvQelDocRec& doc, TarvSigSerializeFilterProc filter, void* data)
        : doc_(doc), filter_(filter), data_(data) {}

    // Asks the filter about one value. The filter gets an indirect handle when num is set, so it
    // can tell which object it is judging, and a direct handle otherwise.
    bool Keep(const Object& o, uint32_t num) {
        TarvQelObj handle = num ? pdf::EncodeIndirect(doc_, num) : pdf::Encode(&doc_, o);
        return filter_(handle, kTarvSigSerializeKeep, data_) != 0;
    }

    // Writes a value the filter has already accepted: the caller asks Keep first, and Value asks
    // it only for the members below. num is the number of the object whose body o is, or 0 for a
    // direct value or a reference. Depth grows with each nesting level and with each reference
    // followed.
    void Value(const Object& o, uint32_t num, std::string& out, int depth) {
        if (depth > tarv::pdf::kMaxDepth) tarv::pdf::Fail(tarv::pdf::kErrLimit, "too deep");
        if (o.kind == Kind::Ref) {
            // The number is recorded before the body is written, which ends cycles. If object 5
            // leads to object 7 and 7 has /Parent 5 0 R, the body of 5 is still being written when
            // the parent is reached, so 5 0 R is written there instead of the body again.
            if (!written_.insert(o.num).second) {
                tarv::pdf::Serialize(*doc_.doc, o, 0, 0, out);
                return;
            }
            Value(doc_.doc->Get(o.num), o.num, out, depth + 1);
            return;
        }
        switch (o.kind) {
        case Kind::Array: {
            out.push_back('[');
            bool first = true;
            // first is cleared only by an item that is kept, so spaces stand between kept items
            // alone: [1 2 3] with the 2 refused becomes [1 3].
            for (auto& item : o.Items()) {
                if (!Keep(item, item.kind == Kind::Ref ? item.num : 0)) continue;
                if (!first) out.push_back(' ');
                first = false;
                Value(item, 0, out, depth + 1);
            }
            out.push_back(']');
            return;
        }
        case Kind::Dict:
        case Kind::Stream: {
            out += "<<";
            // A refused value takes its key with it. Entries follow each other in stored order
            // with no space between them, as in <</A 1/B 2>>, so the resulting bytes depend on
            // that order. Object number 0 is passed to the writer so that strings come out clear
            // even in an encrypted document.
            for (auto& [k, v] : o.DictNode().entries) {
                if (!Keep(v, v.kind == Kind::Ref ? v.num : 0)) continue;
                tarv::pdf::Serialize(*doc_.doc, Object::Name(k), 0, 0, out);
                out.push_back(' ');
                Value(v, 0, out, depth + 1);
            }
            out += ">>";
            // num is the stream's own number here, because a stream is reached through the
            // reference branch, which passes it on.
            if (o.kind == Kind::Stream) out += "stream " + doc_.doc->StreamRaw(o, num);
            return;
        }
        default:
            tarv::pdf::Serialize(*doc_.doc, o, 0, 0, out);
        }
    }

private:
    TarvQelDocRec& doc_;
    TarvSigSerializeFilterProc filter_;
    void* data_;
    std::set<uint32_t> written_;
};

// Returns the bytes as a direct string object of the same document. If the filter refuses the top
// value itself, that string is empty. The filter arrives as a generic callback and is cast, so the
// caller must supply one with the serialize filter's signature.
TarvQelObj Serialize(TarvQelObj value, TarvCallback filter, void* data) {
    pdf::Value v = pdf::Decode(value);
    if (!v.doc || !filter) Host::Get().Raise(kTarvSigErrParameter);
    auto proc = reinterpret_cast<TarvSigSerializeFilterProc>(filter);
    std::string out = pdf::Guard([&] {
        Serializer s(*v.doc, proc, data);
        std::string bytes;
        // An indirect top value starts as a reference so that its number enters written_; started
        // from its body, a link back to it would write that body a second time.
        Object start = v.indirect ? Object::Ref(v.num, v.doc->doc->Generation(v.num)) : v.obj;
        if (s.Keep(v.obj, v.indirect ? v.num : 0)) s.Value(start, 0, bytes, 0);
        return bytes;
    });
    return pdf::Encode(v.doc, Object::String(out));
}

// References.

struct PendingTransform {
    // Serves as an identity to match the signature dictionary by; it is compared and never
    // dereferenced.
    const tarv::pdf::Node* sigDict;
    std::string method;
    Object params;
};
// Transforms made by CreateTransform and waiting for CreateReference, which removes the one it
// uses.
std::vector<PendingTransform>& Pending() {
    static std::vector<PendingTransform> p;
    return p;
}

// A null answer is allowed, and the message is stored only if the caller supplied a valid text. In
// this code kind 0 goes with a result of 0, and kind 1 with the -2 for an unknown method.
void SetAnswer(ReferenceAnswer* answer, int32_t kind, const std::string& text) {
    if (!answer) return;
    answer->kind = kind;
    if (answer->text && text::IsText(answer->text))
        text::SetUnits(answer->text, text::FromUTF8(text));
}

// Fills the caller's parameter dictionary in place and queues it for CreateReference. Returns 1
// when queued, 0 when the argument does not suit the method and -2 for an unknown method; a
// malformed request raises instead.
int32_t CreateTransform(ReferenceRequest* request, ReferenceAnswer* answer) {
    if (!request || request->size != sizeof(ReferenceRequest))
        Host::Get().Raise(kTarvSigErrParameter);
    pdf::Value params = pdf::Decode(request->params);
    pdf::Value sig = pdf::Decode(request->sigDict);
    pdf::Value argument = pdf::Decode(request->argument);
    if (params.obj.kind != Kind::Dict || sig.obj.kind != Kind::Dict)
        Host::Get().Raise(kTarvSigErrParameter);
    std::string method = pdf::AtomText(request->method);
    tarv::pdf::Node& p = *params.obj.node;
    p.Put("Type", Object::Name("TransformParams"));
    if (method == "DocMDP" || method == "Identity") {
        // Identity needs a level in the same range as DocMDP, but only DocMDP records it, as /P.
        if (argument.obj.kind != Kind::Int || argument.obj.i < 1 || argument.obj.i > 3) {
            SetAnswer(answer, 0, "a permission level is 1, 2 or 3");
            return 0;
        }
        if (method == "DocMDP") p.Put("P", argument.obj);
        p.Put("V", Object::Name("1.2"));
    } else if (method == "FieldMDP") {
        if (argument.obj.kind != Kind::Dict) {
            SetAnswer(answer, 0, "a field lock is a dictionary");
            return 0;
        }
        const Object* action = argument.obj.node->Find("Action");
        if (!action || action->kind != Kind::Name) {
            SetAnswer(answer, 0, "a field lock has an /Action");
            return 0;
        }
        p.Put("Action", *action);
        // A deep copy, so that the parameters and the field lock do not share one array that a
        // later change to either would alter in both.
        if (const Object* fields = argument.obj.node->Find("Fields"))
            p.Put("Fields", tarv::pdf::DeepCopy(*fields));
        p.Put("V", Object::Name("1.2"));
    } else {
        SetAnswer(answer, 1, "no transform " + method);
        return -2;
    }
    Pending().push_back({sig.obj.node.get(), method, params.obj});
    return 1;
}

// Turns a waiting transform for the same signature dictionary and method into a signature
// reference dictionary; returns 0 if none waits. CreateTransform must therefore have succeeded
// first.
int32_t CreateReference(TarvAtom methodAtom, TarvQelObj sigDict, TarvQelObj* reference) {
    if (!reference) Host::Get().Raise(kTarvSigErrParameter);
    pdf::Value sig = pdf::Decode(sigDict);
    if (!sig.doc || sig.obj.kind != Kind::Dict) Host::Get().Raise(kTarvSigErrParameter);
    std::string method = pdf::AtomText(methodAtom);
    auto& pending = Pending();
    auto it = std::find_if(pending.begin(), pending.end(), [&](auto& t) {
        return t.sigDict == sig.obj.node.get() && t.method == method;
    });
    if (it == pending.end()) return 0;
    tarv::pdf::Document& doc = *sig.doc->doc;
    Object ref = Object::Dict();
    ref.node->Put("Type", Object::Name("SigRef"));
    ref.node->Put("TransformMethod", Object::Name(method));
    ref.node->Put("TransformParams", it->params);
    // Erased only after the parameters are in ref, because it is invalid from here on. The entry
    // is used up even if a later step fails.
    pending.erase(it);
    return pdf::Guard([&] {
        Object root = doc.Root();
        if (root.kind != Kind::Dict) tarv::pdf::Fail(tarv::pdf::kErrNoRoot, "no catalogue");
        if (method == "DocMDP") {
            // The certification signature is named in /Perms before the save.
            if (!sig.indirect) return 0;
            const Object* permsRef = root.node->Find("Perms");
            Object perms = permsRef ? doc.Resolve(*permsRef) : Object::Null();
            if (perms.kind != Kind::Dict) {
                perms = Object::Dict();
                root.node->Put("Perms", perms);
            }
            // perms shares its node with the dictionary held by the catalogue, so this entry also
            // reaches one that was attached just above.
            perms.node->Put("DocMDP", Object::Ref(sig.num, doc.Generation(sig.num)));
            doc.Touch(*root.node);
            if (permsRef && permsRef->kind == Kind::Ref) doc.Touch(permsRef->num);
        } else if (method == "Identity") {
            // The signed data: an FDF's /FDF dictionary, made indirect so that the reference
            // and the catalogue name the same object; without one, the catalogue.
            Object* fdf = root.node->Find("FDF");
            if (fdf && fdf->kind == Kind::Dict) {
                uint32_t num = doc.Add(*fdf);
                *fdf = Object::Ref(num, 0);
                doc.Touch(*root.node);
            }
            // Covers both an /FDF that was already a reference and one made indirect just above,
            // since fdf points at the catalogue's entry, which now holds the new reference.
            if (fdf && fdf->kind == Kind::Ref)
                ref.node->Put("Data", *fdf);
            else if (const Object* rootRef = doc.Trailer().node->Find("Root"))
                ref.node->Put("Data", *rootRef);
        }
        *reference = pdf::Encode(sig.doc, ref);
        return 1;
    });
}

int32_t DigestReference(TarvAtom, TarvQelObj, TarvQelObj, ReferenceAnswer*) {
    // The comparator judges revisions, not digests: nothing is digested before signing.
    return 1;
}

// CreateReference has already filled the reference in, so there is nothing left to add here.
int32_t FinishReference(TarvAtom, TarvQelObj, TarvQelObj) {
    return 1;
}

// Returns 1 if the changes after signing are within the limits, 0 with a message if they are not
// or cannot be judged, and -2 for an unknown method.
int32_t VerifyReference(TarvAtom methodAtom, TarvQelObj sigDict, TarvQelObj reference,
                        ReferenceAnswer* answer) {
    pdf::Value sig = pdf::Decode(sigDict);
    pdf::Value ref = pdf::Decode(reference);
    if (!sig.doc || sig.obj.kind != Kind::Dict || ref.obj.kind != Kind::Dict)
        Host::Get().Raise(kTarvSigErrParameter);
    std::string method = pdf::AtomText(methodAtom);
    if (method == "Identity") return 1;
    if (method != "DocMDP" && method != "FieldMDP") {
        SetAnswer(answer, 1, "no transform " + method);
        return -2;
    }
    tarv::pdf::Document& doc = *sig.doc->doc;
    // Judged by the reference as the signed revision holds it: the signature's own level, or
    // its own locks.
    bool damaged = false;
    // Called by the comparator to obtain the limits. The document and the signature are chosen as
    // a pair, because references inside the signature must be resolved in the document it came
    // from; a null signedSig falls back to the current document and dictionary.
    auto policy = [&](tarv::pdf::Document& rev, const Object& signedSig) {
        tarv::pdf::Document& from = signedSig.kind == Kind::Null ? doc : rev;
        const Object& s = signedSig.kind == Kind::Null ? sig.obj : signedSig;
        ChangeLimits limits;
        if (method == "DocMDP") {
            limits.docMDP = DocMDPLevelOf(from, s);
            // The callback can return only limits, so an invalid level is carried out through this
            // captured flag.
            damaged = limits.docMDP < 0;
        } else {
            limits.locks = FieldLocksOf(from, s);
            if (limits.locks.empty()) limits.locks.push_back({}); // a lock it no longer has
        }
        return limits;
    };
    SignatureChanges c;
    try {
        c = ChangesAfter(doc, sig.obj, policy);
    } catch (const tarv::pdf::Error& e) {
        SetAnswer(answer, 0, e.what());
        return 0;
    }
    // Tested before the comparison's verdict, which was reached with an invalid level and so says
    // nothing.
    if (damaged) {
        SetAnswer(answer, 0, "the permission level is not 1, 2 or 3");
        return 0;
    }
    if (!c.byLimits.allowed) SetAnswer(answer, 0, "changed after signing: " + c.byLimits.change);
    return c.byLimits.allowed ? 1 : 0;
}

// The queue is static and outlives a host, so it is emptied here: entries left from an earlier
// host would name that host's signature dictionaries.
void Install(Host& h) {
    Pending().clear();
    using namespace TarvTelvor;
    h.Define<&EnumFieldItems>("TelvorHFT", kEnumFieldItems);
    h.Define<&CreateTransform>("TelvorHFT", kCreateTransform);
    h.Define<&CreateReference>("TelvorHFT", kCreateReference);
    h.Define<&DigestReference>("TelvorHFT", kDigestReference);
    h.Define<&VerifyReference>("TelvorHFT", kVerifyReference);
    h.Define<&FinishReference>("TelvorHFT", kFinishReference);
    h.Define<&FieldIsSigned>("TelvorHFT", kFieldIsSigned);
    h.Define<&CertificationField>("TelvorHFT", kCertificationField);
    h.Define<&DocMDPLevel>("TelvorHFT", kDocMDPLevel);
    using namespace TarvTelvorPriv;
    h.Define<&FieldMayCertify>("TelvorPrivHFT", kFieldMayCertify);
    h.Define<&Serialize>("TelvorPrivHFT", kSerialize);
    h.Define<&FieldWidget>("TelvorPrivHFT", kFieldWidget);
    h.Define<&EnumSigFields>("TelvorPrivHFT", kEnumSigFields);
}

const HostModule module("TelvorHFT fields and references", &Install);

} // namespace
} // namespace tarv::host::sig
