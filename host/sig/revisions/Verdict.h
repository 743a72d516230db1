// One signature's verdict as every place that shows it reads it: the validity the handler's
// validation left, the signature information's states and what changed after the signed
// revision (the comparator's classes, with the validation's modification state and a
// certification placed after another signature), and the words a person reads for them.
#pragma once
#include "Comparator.h"

#include <TarvBase.h>
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>

#include <cstdint>
#include <string>

namespace tarv::host::sig {

// The signature plug-in's validity of a signature: 4 valid with a trusted signer, 3 intact
// with a signer not known to be good, 2 invalid, below that unknown.
constexpr int32_t kValidityValid = 4;
// "valid", "signer not verified", "invalid" or "unknown".
const char* ValidityWord(int32_t validity);

// The field's signature information as the signature layer's private table hands it out: the
// "digest" and "idPriv" states (-1 for one it does not hold) and the modification flags.
struct SigInfoStates {
    int32_t digest = -1, idPriv = -1;
    bool mod = false;            // the document changed after the signature
    int32_t docModsInvalSig = 0; // with mod: 0 revision changes, 1 none, else tampered
    bool Invalidated() const { return mod && docModsInvalSig != 0 && docModsInvalSig != 1; }
    // The signed bytes do not match the signature's digest.
    bool Altered() const { return digest == 6; }
};
SigInfoStates ReadSigInfo(TarvPDDoc doc, TarvQelObj field);

struct Verdict {
    int32_t validity = 0;
    SigInfoStates states;
    // By the comparator and the document's modification policy, with what the validation
    // says of later changes and a certification that is not the document's first signature.
    ChangeReport changes;
    bool Valid() const { return validity == kValidityValid && !changes.Forbidden(); }
};

// The verdict on the signature dictionary sigValue (the /V of the field) of pdf, given the
// validity the handler's validation answered.
Verdict JudgeSignature(TarvPDDoc doc, tarv::pdf::Document& pdf, TarvQelObj field,
                       const tarv::pdf::Object& sigValue, int32_t validity);

// What changed, in the words a person reads: "Altered: the signed bytes do not match the
// signature." for a digest that does not match; "Unchanged since it was signed."; or "Changed
// since it was signed: " with the allowed classes and "not allowed (...)" with the forbidden
// ones (a failed comparison as "cannot compare: WHY").
std::string ChangesSentence(const Verdict& v);

} // namespace tarv::host::sig
