/*
 * Turns the results of a signature validation into the text pieces of a report line. The numbers
 * and strings come from cabinets, read through lookups that give a fallback for an entry that is
 * absent or of another type, so a sparse cabinet yields a shorter or vaguer text instead of an
 * error. The states from ReadSigInfo feed WithModState, whose amended report ChangesText can then
 * word.
 */
#include "VerifyLine.h"

#include "cab/Cabinets.h"
#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvDateHFT.h>
#include <TarvRizOreHFT.h>

#include <vector>

namespace tarvix {
namespace {

namespace cab = tarv::host::cab;

// A null handle counts as an empty cabinet, so it is never resolved and callers test only the
// entry.
const cab::Entry* Find(TarvCab handle, const char* key) {
    return handle ? cab::Find(cab::Resolve(handle), key) : nullptr;
}

// An integer or boolean entry of a cabinet, fallback when absent or of another type.
int32_t IntEntry(TarvCab handle, const char* key, int32_t type, int32_t fallback) {
    const cab::Entry* e = Find(handle, key);
    return e && e->value.type == type ? e->value.i : fallback;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : ", ") + p;
    return out;
}

} // namespace

// Values outside 2 to 4, larger ones included, read as unknown.
const char* StatusWord(int32_t validity) {
    switch (validity) {
    case kValid:
        return "valid";
    case 3:
        return "signer not verified";
    case 2:
        return "invalid";
    default:
        return "unknown";
    }
}

std::string TextEntry(TarvCab handle, const char* key) {
    const cab::Entry* e = Find(handle, key);
    if (!e) return "";
    // The value is tested with IsText before its units are read.
    if (e->value.type == kTarvCabText && e->value.text && tarv::host::text::IsText(e->value.text))
        return tarv::host::text::ToUTF8(tarv::host::text::Units(e->value.text));
    if (e->value.type == kTarvCabString && e->value.block)
        return std::string(cab::StringBytes(e->value.block));
    return "";
}

SigInfoStates ReadSigInfo(TarvPDDoc doc, TarvQelObj field) {
    SigInfoStates s;
    auto& h = tarv::host::Host::Get();
    TarvHFT t = h.Lookup(h.Atom("PrivRizOreHFT"), 0x10000, "Core");
    // Without the table or the cabinet the defaults stand: -1 for both states and no modification,
    // so Invalidated() is false.
    if (!t) return s;
    TarvCab info =
        TarvEntry<TarvPrivRizOre::GetSigInfoCabProc>(t, TarvPrivRizOre::kGetSigInfoCab)(doc, field);
    if (!info) return s;
    s.digest = IntEntry(info, "digest", kTarvCabInt, -1);
    s.idPriv = IntEntry(info, "idPriv", kTarvCabInt, -1);
    s.mod = IntEntry(info, "mod", kTarvCabBool, 0) != 0;
    s.docModsInvalSig = IntEntry(info, "docModsInvalSig", kTarvCabInt, 0);
    // The cabinet is ours to destroy, and only after the last entry has been read from it.
    cab::DestroyCab(&cab::Resolve(info));
    return s;
}

std::string TimeText(TarvCab state, bool hasToken) {
    std::string out;
    // The fallback -1 stands for a status the handler did not leave; then only hasToken decides
    // whether a time-stamp is mentioned. Status 0 is a verified token, and other values take the
    // reason branch.
    switch (IntEntry(state, "TimeStampStatus", kTarvCabInt, -1)) {
    case -1:
        if (hasToken) out = ", time-stamp not valid (it was not checked)";
        break;
    case 0:
        out = ", time-stamped " + TextEntry(state, "TimeStampTime");
        break;
    default: {
        const std::string why = TextEntry(state, "TimeStampReason");
        out = ", time-stamp not valid (" + (why.empty() ? std::string("it cannot be checked") : why) + ")";
        break;
    }
    }
    // The time source is worded independently of the token's status; an absent or unknown source
    // adds nothing. Each piece starts with a comma because the result is appended to a line.
    const std::string at = TextEntry(state, "VerifyDate");
    switch (IntEntry(state, "VerifyTimeSource", kTarvCabInt, -1)) {
    case 0:
        return out + ", validated at the current time";
    case 1:
        return out + ", validated at the time-stamp's time " + at;
    case 2:
        return out + ", validated at the signing time the signature claims " + at;
    case 3:
        return out + ", validated at the time the document's validation data stores " + at;
    default:
        return out;
    }
}

tarv::host::sig::ChangeReport WithModState(tarv::host::sig::ChangeReport r,
                                           const SigInfoStates& states) {
    // The entry is added only when the report forbids nothing yet, so a specific finding is not
    // followed by this general one. With mod set, docModsInvalSig 2 adds it, while 0 and 1 do not.
    if (states.Invalidated() && !r.Forbidden())
        r.notAllowed.push_back("changes that invalidate the signature");
    return r;
}

std::string ChangesText(const tarv::host::sig::ChangeReport& r) {
    if (r.Unchanged()) return "unchanged";
    // Only items starts as a copy of the allowed changes; forbidden starts empty. Allowed "A",
    // failure "F" and not allowed "B" give "changed: A, not allowed (cannot compare: F, B)".
    std::vector<std::string> items = r.allowed, forbidden;
    if (!r.failure.empty()) forbidden.push_back("cannot compare: " + r.failure);
    forbidden.insert(forbidden.end(), r.notAllowed.begin(), r.notAllowed.end());
    if (!forbidden.empty()) items.push_back("not allowed (" + Joined(forbidden) + ")");
    return "changed: " + Joined(items);
}

} // namespace tarvix
