// The parts of a tarvix verify line (VerifyLine.cpp): the status word, the states the
// validation left in the signature information and the state cabinet, the time-stamp and what
// changed after the signature.
#pragma once
#include "sig/Comparator.h"

#include <TarvBase.h>
#include <TarvCabHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvQelHFT.h>

#include <cstdint>
#include <string>

namespace tarvix {

// What the signature plug-in's validity of a signature means: 4 valid with a trusted signer,
// 3 intact with a signer not known to be good, 2 invalid, below that unknown.
constexpr int32_t kValid = 4;
const char* StatusWord(int32_t validity);

// A text or string entry of a cabinet as UTF-8, "" when absent.
std::string TextEntry(TarvCab handle, const char* key);

// The field's signature information as the signature layer's private table hands it out: the
// "digest" and "idPriv" states (-1 for one it does not hold) and the modification flags.
struct SigInfoStates {
    int32_t digest = -1, idPriv = -1;
    bool mod = false;            // the document changed after the signature
    int32_t docModsInvalSig = 0; // with mod: 0 revision changes, 1 none, else tampered
    bool Invalidated() const { return mod && docModsInvalSig != 0 && docModsInvalSig != 1; }
};
SigInfoStates ReadSigInfo(TarvPDDoc doc, TarvQelObj field);

// The time-stamp and the validation time of the state cabinet: ", time-stamped TIME" for a
// token the handler verified ("TimeStampStatus" 0, "TimeStampTime"), ", time-stamp not valid
// (REASON)" for one it did not ("TimeStampReason"), or for a token of the signature value
// (hasToken) it did not judge; then ", validated at the time-stamp's time TIME", "at the
// signing time the signature claims TIME", "at the time the document's validation data
// stores TIME" or "at the current time", as "VerifyTimeSource" and "VerifyDate" say.
std::string TimeText(TarvCab state, bool hasToken);

// The comparator's report with the validation's verdict on later changes added: a state that
// says changes invalidated the signature is a change no level allows.
tarv::host::sig::ChangeReport WithModState(tarv::host::sig::ChangeReport r,
                                           const SigInfoStates& states);
// "unchanged", or "changed: " and the allowed classes, then "not allowed (...)" with the
// forbidden ones (a failed comparison as "cannot compare: WHY").
std::string ChangesText(const tarv::host::sig::ChangeReport& r);

} // namespace tarvix
