// The words of tarvix verify's line for a verdict: the changes beside a digest that does or
// does not match, the handler's sentences the line keeps, and the signing time in UTC.
#include "sig/revisions/Verdict.h"
#include "tarvix/commands/VerifyLine.h"

#include <gtest/gtest.h>

using tarv::host::sig::ChangesSentence;
using tarv::host::sig::Verdict;

namespace {

// Checks the words of the verify line with three tables of inputs and expected strings: whole
// verdicts for ChangesSentence, a handler's text for SignerSentences, and PDF dates for
// ReadableTime. With builds a verdict from the digest state, the two change lists and the failure
// text, and leaves its other fields as Verdict initialises them. The rows are independent: each
// runs under its own trace, and EXPECT lets the later ones run after a mismatch.
Verdict With(int32_t digest, std::vector<std::string> allowed, std::vector<std::string> notAllowed,
             std::string failure = "") {
    Verdict v;
    v.states.digest = digest;
    v.changes.allowed = std::move(allowed);
    v.changes.notAllowed = std::move(notAllowed);
    v.changes.failure = std::move(failure);
    return v;
}

// Digest state 6 makes the sentence open with "Altered", while 7 leaves it to the changes alone.
// "Unchanged" needs a 7, two empty lists and no failure text: the last row has empty lists too,
// yet reads "not allowed" because the comparison failed.
TEST(VerifyLine, TheChangesNeverContradictTheDigest) {
    const struct {
        const char* name;
        Verdict verdict;
        const char* sentence;
    } cases[] = {
        {"unchanged", With(7, {}, {}), "Unchanged since it was signed."},
        {"a flipped signed byte", With(6, {}, {}),
         "Altered: the signed bytes do not match the signature."},
        {"a flipped byte and a later change", With(6, {"security store"}, {}),
         "Altered: the signed bytes do not match the signature. Changed since it was signed: "
         "security store."},
        {"allowed and forbidden", With(7, {"form filling"}, {"page content", "catalogue"}),
         "Changed since it was signed: form filling, not allowed (page content, catalogue)."},
        {"bytes after the revision", With(7, {"bytes after the signed revision not covered"}, {}),
         "Changed since it was signed: bytes after the signed revision not covered."},
        {"a comparison that failed", With(7, {}, {}, "the file ends early"),
         "Changed since it was signed: not allowed (cannot compare: the file ends early)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChangesSentence(c.verdict), c.sentence);
    }
}

// Sentences about the document are dropped wherever several stand in a row, so the fourth row
// loses three and keeps the one on the signer. Text with no such sentence comes back whole, even
// without a full stop, and empty text stays empty.
TEST(VerifyLine, TheHandlersSentencesOnTheDocumentGiveWayToTheVerdicts) {
    const struct {
        const char* text;
        const char* kept;
    } cases[] = {
        {"The document has not been modified since it was signed. The signer's identity is valid.",
         "The signer's identity is valid."},
        {"The document has not been modified since it was certified. You are the signer.",
         "You are the signer."},
        {"The document has been altered since it was signed. The certificate has expired.",
         "The certificate has expired."},
        {"The signed revision is unchanged. Later revisions have changed the document. Extra "
         "bytes follow the signed revision. The signer's identity is unknown.",
         "The signer's identity is unknown."},
        {"SigDict /Contents padding is not zero", "SigDict /Contents padding is not zero"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tarvix::SignerSentences(c.text), c.kept);
    }
}

// An offset is taken off the local time: 01:09:26 at +01'00' is 00:09:26 UTC, and 23:09:26 on the
// 29th at -01'00' crosses midnight into the 30th. Missing parts become month 01, day 01 and time
// 00:00:00, no zone reads as UTC, and text that is no date is returned as it came.
TEST(VerifyLine, SigningTimesReadInUTC) {
    const struct {
        const char* pdf;
        const char* readable;
    } cases[] = {
        {"D:20261230000926Z", "2026-12-30 00:09:26 UTC"},
        {"D:20261230010926+01'00'", "2026-12-30 00:09:26 UTC"},
        {"D:20261229230926-01'00'", "2026-12-30 00:09:26 UTC"},
        {"D:2026123000", "2026-12-30 00:00:00 UTC"},
        {"D:2026", "2026-01-01 00:00:00 UTC"},
        {"not a date", "not a date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pdf);
        EXPECT_EQ(tarvix::ReadableTime(c.pdf), c.readable);
    }
}

} // namespace
