#include "Verdict.h"

#include "Judgement.h"

#include "sig/forms/FormFields.h"
#include "ModPolicy.h"
#include "cab/CabReads.h"
#include "cab/Cabinets.h"
#include "core/Host.h"

#include <TarvRizOreHFT.h>

#include <vector>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Document;
using tarv::pdf::Kind;
using tarv::pdf::Object;

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : ", ") + p;
    return out;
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

SigInfoStates ReadSigInfo(TarvPDDoc doc, TarvQelObj field) {
    SigInfoStates s;
    auto& h = Host::Get();
    TarvHFT t = h.Lookup(h.Atom("PrivRizOreHFT"), 0x10000, "Core");
    if (!t) return s;
    TarvCab info =
        TarvEntry<TarvPrivRizOre::GetSigInfoCabProc>(t, TarvPrivRizOre::kGetSigInfoCab)(doc, field);
    if (!info) return s;
    s.digest = cab::IntEntry(info, "digest", -1, kTarvCabInt);
    s.idPriv = cab::IntEntry(info, "idPriv", -1, kTarvCabInt);
    s.mod = cab::IntEntry(info, "mod", 0, kTarvCabBool) != 0;
    s.docModsInvalSig = cab::IntEntry(info, "docModsInvalSig", 0, kTarvCabInt);
    cab::DestroyCab(&cab::Resolve(info));
    return s;
}

Verdict JudgeSignature(TarvPDDoc doc, Document& pdf, TarvQelObj field, const Object& sigValue,
                       int32_t validity) {
    Verdict v;
    v.validity = validity;
    v.states = ReadSigInfo(doc, field);
    try {
        // The one judgement the signature plug-in answers the signature layer with.
        v.changes = JudgeSignature(pdf, sigValue).report;
    } catch (const std::exception& e) {
        v.changes.failure = e.what();
    }
    // A state that says changes invalidated the signature is a change no level allows.
    if (v.states.Invalidated() && !v.changes.Forbidden())
        v.changes.notAllowed.push_back("changes that invalidate the signature");
    return v;
}

std::string ChangesSentence(const Verdict& v) {
    const ChangeReport& r = v.changes;
    std::string out;
    if (v.states.Altered()) {
        out = "Altered: the signed bytes do not match the signature.";
        if (r.Unchanged()) return out;
        out += " ";
    } else if (r.Unchanged()) {
        return "Unchanged since it was signed.";
    }
    std::vector<std::string> items = r.allowed, forbidden;
    if (!r.failure.empty()) forbidden.push_back("cannot compare: " + r.failure);
    forbidden.insert(forbidden.end(), r.notAllowed.begin(), r.notAllowed.end());
    if (!forbidden.empty()) items.push_back("not allowed (" + Joined(forbidden) + ")");
    return out + "Changed since it was signed: " + Joined(items) + ".";
}

} // namespace tarv::host::sig
