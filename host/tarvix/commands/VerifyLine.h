// The line tarvix verify prints for a signature it validated (VerifyLine.cpp): sentences a
// person reads first (the status, the signer, the signing time and what proves it, the time
// the signature was judged at, what changed after it, the handler's reason), then the numeric
// states for scripts, each with its name: "[validity V, digest D, idPriv I]".
#pragma once
#include "cab/CabReads.h"
#include "sig/revisions/Verdict.h"

#include <TarvBase.h>
#include <TarvCabHFT.h>

#include <string>

namespace tarvix {

// The cabinet readers the verify commands share.
using tarv::host::cab::BoolEntry;
using tarv::host::cab::TextEntry;

// A PDF date ("D:20261230000926Z", offsets allowed) as "2026-12-30 00:09:26 UTC"; the text
// itself when it is no such date.
std::string ReadableTime(const std::string& pdfDate);

// What the line is made of: the verdict, the validation's state cabinet (the signer's "Name",
// the time-stamp's "TimeStampStatus", "TimeStampTime", "TimeStampReason", "VerifyTimeSource",
// "VerifyDate"), the /M the dictionary states ("" for none), whether the signature value
// carries a time-stamp token, and the handler's text.
struct LineParts {
    std::string name;
    tarv::host::sig::Verdict verdict;
    TarvCab state = nullptr;
    std::string claimedTime;
    bool hasToken = false;
    std::string handlerText;
};

// "Signed by "X" at TIME, PROOF; judged at WHEN." (TimeSentence), then the changes, the
// handler's sentences on the signer, "Revocation: RULE." for an OCSP answer a rule refused
// ("RevocationRefusal") and the states.
std::string TimeSentence(const LineParts& p);
std::string VerifyLine(const LineParts& p);

// The handler's sentences but those on the document's changes, which are the verdict's to say:
// its words on the signer and its reasons.
std::string SignerSentences(const std::string& handlerText);

} // namespace tarvix
