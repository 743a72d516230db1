/*
 * Combines a validation result with the signature's state and the document's changes into a
 * Verdict, and words that verdict for a reader. JudgeSignature gathers the state cabinet, the
 * change report and the order of signatures; findings that no level permits are added to the
 * report's notAllowed list. ChangesSentence then works from the finished Verdict alone, without
 * touching the document.
 */
#include "Verdict.h"

#include "FormFields.h"
#include "ModPolicy.h"
#include "cab/Cabinets.h"
#include "core/Host.h"

#include <TarvRizOreHFT.h>

#include <vector>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Document;
using tarv::pdf::Kind;
using tarv::pdf::Object;

// An integer or boolean entry of a cabinet, fallback when absent or of another type.
int32_t IntEntry(TarvCab handle, const char* key, int32_t type, int32_t fallback) {
    // The type must match as well as the key: an integer stored under a key that is read as a
    // boolean gives the fallback.
    const cab::Entry* e = handle ? cab::Find(cab::Resolve(handle), key) : nullptr;
    return e && e->value.type == type ? e->value.i : fallback;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : ", ") + p;
    return out;
}

// Whether the signature certifies (holds a DocMDP reference) although another signature of
// the document was made before it: a certification must be the first signature.
bool CertifiesAfterAnother(Document& pdf, const Object& sigValue) {
    try {
        const Object dict = pdf.Resolve(sigValue);
        if (!HasDocMDPReference(pdf, dict)) return false;
        // The order of signatures is judged by where their signed bytes end. If this one ends at
        // 9000 and another at 5000, the other came first and the answer is true.
        const int64_t end = SignedEndOf(pdf, dict);
        for (const FormField& f : ListFields(pdf)) {
            const Object* v = f.type == "Sig" ? f.field.node->Find("V") : nullptr;
            if (!v) continue;
            const Object other = pdf.Resolve(*v);
            // Skips values that are not dictionaries and the signature itself, recognised by its
            // node.
            if (other.kind != Kind::Dict || other.node == dict.node) continue;
            const int64_t otherEnd = SignedEndOf(pdf, other);
            // An end of 0 or less gives no position to compare, so such a signature does not count
            // as earlier.
            if (otherEnd > 0 && otherEnd < end) return true;
        }
    } catch (const std::exception&) {
        // a dictionary that cannot be read is judged by its own validation
    }
    return false;
}

} // namespace

const char* ValidityWord(int32_t validity) {
    switch (validity) {
    case kValidityValid:
        return "valid";
    case 3:
        return "signer not verified";
    case 2:
        return "invalid";
    default:
        return "unknown";
    }
}

// Without the function table or a cabinet, the default states are returned. The cabinet is owned
// here and destroyed once its entries are copied.
SigInfoStates ReadSigInfo(TarvPDDoc doc, TarvQelObj field) {
    SigInfoStates s;
    auto& h = Host::Get();
    TarvHFT t = h.Lookup(h.Atom("PrivRizOreHFT"), 0x10000, "Core");
    if (!t) return s;
    TarvCab info =
        TarvEntry<TarvPrivRizOre::GetSigInfoCabProc>(t, TarvPrivRizOre::kGetSigInfoCab)(doc, field);
    if (!info) return s;
    // A missing digest or idPriv reads as -1, which keeps it apart from a stored 0.
    s.digest = IntEntry(info, "digest", kTarvCabInt, -1);
    s.idPriv = IntEntry(info, "idPriv", kTarvCabInt, -1);
    s.mod = IntEntry(info, "mod", kTarvCabBool, 0) != 0;
    s.docModsInvalSig = IntEntry(info, "docModsInvalSig", kTarvCabInt, 0);
    cab::DestroyCab(&cab::Resolve(info));
    return s;
}

Verdict JudgeSignature(TarvPDDoc doc, Document& pdf, TarvQelObj field, const Object& sigValue,
                       int32_t validity) {
    Verdict v;
    v.validity = validity;
    v.states = ReadSigInfo(doc, field);
    try {
        v.changes = ReportChanges(pdf, sigValue);
    } catch (const std::exception& e) {
        // A failed comparison does not stop the judgement; its reason is kept and ChangesSentence
        // lists it among the things not allowed.
        v.changes.failure = e.what();
    }
    // A state that says changes invalidated the signature is a change no level allows.
    if (v.states.Invalidated() && !v.changes.Forbidden())
        v.changes.notAllowed.push_back("changes that invalidate the signature");
    // Added even when the report already forbids something, unlike the entry above, which is added
    // only when nothing else does.
    if (CertifiesAfterAnother(pdf, sigValue))
        v.changes.notAllowed.push_back("certification after another signature");
    return v;
}

// With "form filled" allowed and "page removed" not allowed, the result is "Changed since it was
// signed: form filled, not allowed (page removed)."
std::string ChangesSentence(const Verdict& v) {
    const ChangeReport& r = v.changes;
    std::string out;
    // Altered bytes are reported first, and alone if nothing else changed, so an altered signature
    // is not called unchanged.
    if (v.states.Altered()) {
        out = "Altered: the signed bytes do not match the signature.";
        if (r.Unchanged()) return out;
        out += " ";
    } else if (r.Unchanged()) {
        return "Unchanged since it was signed.";
    }
    // Only items starts as a copy of the allowed changes; forbidden starts empty.
    std::vector<std::string> items = r.allowed, forbidden;
    if (!r.failure.empty()) forbidden.push_back("cannot compare: " + r.failure);
    forbidden.insert(forbidden.end(), r.notAllowed.begin(), r.notAllowed.end());
    if (!forbidden.empty()) items.push_back("not allowed (" + Joined(forbidden) + ")");
    return out + "Changed since it was signed: " + Joined(items) + ".";
}

} // namespace tarv::host::sig
