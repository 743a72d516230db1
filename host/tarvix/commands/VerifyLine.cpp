/*
 * Builds the one-line report of a signature from its verdict, the validation's state cabinet and
 * the handler's text. VerifyLine puts the pieces in order: TimeSentence tells who signed, when and
 * how far that time is proven, and SignerSentences keeps the handler's words that the verdict does
 * not already cover. Missing cabinet numbers default to -1, which selects the wording for an
 * unknown state.
 */
#include "VerifyLine.h"


#include <cctype>
#include <cstdio>
#include <ctime>

namespace tarvix {
namespace {

namespace cab = tarv::host::cab;

using cab::IntEntry;

// Digits of text from at, n of them, as a number; -1 when they are not all digits.
int Digits(const std::string& text, size_t at, size_t n) {
    // Text that is too short also gives -1, which no run of digits can produce, so callers can use
    // it as the end of a date.
    if (at + n > text.size()) return -1;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// Whether a sentence of the handler's text is one of the signature layer's sentences on the
// document's changes (about "The document" or "The form template", its revisions, objects and
// the certifier's permissions), which the verdict's own sentence replaces.
bool AboutTheDocument(const std::string& sentence) {
    // Matched as case-sensitive prefixes. The space that ends "The document " keeps a sentence
    // starting "The document's" from matching.
    static const char* const kStarts[] = {
        "The document ",         "The form template ",          "Objects ",
        "The revision covered",  "The signed revision",         "Later revisions",
        "Extra bytes",           "It is not known whether the", "Error checking the document",
        "Error checking the form", "Not all of the",            "Changes were made",
        "The certifier's permissions", "Click to view",         "View the signed version"};
    for (const char* start : kStarts)
        if (sentence.rfind(start, 0) == 0) return true;
    return false;
}

} // namespace

// Converts a PDF date to UTC; without a four-digit year the text comes back as it was.
// "D:20261230020926+02'00'" has an offset of 7200 seconds and reads "2026-12-30 00:09:26 UTC". A
// date with no signed offset is taken as UTC.
std::string ReadableTime(const std::string& pdfDate) {
    const size_t at = pdfDate.rfind("D:", 0) == 0 ? 2 : 0;
    std::tm t{};
    const int year = Digits(pdfDate, at, 4);
    if (year < 0) return pdfDate;
    t.tm_year = year - 1900;
    t.tm_mon = 0;
    // Days count from 1: left at 0, a date with only a year would fall on the last day of the
    // previous December.
    t.tm_mday = 1;
    // Month, day, hours, minutes and seconds are each optional, in that order.
    int* fields[] = {&t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec};
    size_t pos = at + 4;
    // Stops at the first pair that is not two digits, leaving later fields at their defaults and
    // pos where an offset may begin. tm_mon counts from 0, hence the 1 taken off the month.
    for (int i = 0; i < 5 && Digits(pdfDate, pos, 2) >= 0; ++i, pos += 2)
        *fields[i] = Digits(pdfDate, pos, 2) - (i == 0 ? 1 : 0);
    int64_t offset = 0;
    if (pos < pdfDate.size() && (pdfDate[pos] == '+' || pdfDate[pos] == '-')) {
        const int hours = Digits(pdfDate, pos + 1, 2);
        // Minutes start four characters after the sign: two digits of hours and an apostrophe lie
        // between.
        const int minutes = pdfDate.size() > pos + 4 ? Digits(pdfDate, pos + 4, 2) : 0;
        offset = (pdfDate[pos] == '+' ? 1 : -1) *
                 (int64_t(hours < 0 ? 0 : hours) * 3600 + int64_t(minutes < 0 ? 0 : minutes) * 60);
    }
    // timegm reads the fields as UTC whatever the machine's time zone. The offset is subtracted
    // because a zone ahead of UTC shows a later clock time.
    const std::time_t utc = timegm(&t) - offset;
    std::tm u{};
    gmtime_r(&utc, &u);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &u);
    return text;
}

std::string TimeSentence(const LineParts& p) {
    const std::string signer = TextEntry(p.state, "Name");
    std::string out = signer.empty() ? "Signed by an unnamed signer" : "Signed by \"" + signer + "\"";
    const int32_t stamp = IntEntry(p.state, "TimeStampStatus", -1);
    const std::string stampTime = TextEntry(p.state, "TimeStampTime");
    // A time counts as proven only with status 0 and a stated time. Otherwise the claimed time is
    // used, with a reason added when the status is positive, or when it is negative although the
    // signature carries a token.
    if (stamp == 0 && !stampTime.empty()) {
        out += " at " + ReadableTime(stampTime) + ", proven by a time-stamp";
    } else {
        out += p.claimedTime.empty() ? ", no signing time stated"
                                     : " at " + ReadableTime(p.claimedTime) +
                                           ", a time the signature claims, not proven";
        std::string why;
        if (stamp > 0) {
            why = TextEntry(p.state, "TimeStampReason");
            if (why.empty()) why = "it cannot be checked";
        } else if (stamp < 0 && p.hasToken) {
            why = "it was not checked";
        }
        if (!why.empty()) out += ": time-stamp not valid (" + why + ")";
    }
    switch (IntEntry(p.state, "VerifyTimeSource", -1)) {
    case 0:
        return out + "; judged at the current time.";
    case 1:
        return out + "; judged at the time-stamp's time.";
    case 2:
        return out + "; judged at the signing time it claims.";
    case 3:
        return out + "; judged at the time the document's validation data stores, " +
               ReadableTime(TextEntry(p.state, "VerifyDate")) + ", not proven.";
    default:
        return out + ".";
    }
}

std::string SignerSentences(const std::string& handlerText) {
    std::string out;
    size_t from = 0;
    while (from < handlerText.size()) {
        size_t end = handlerText.find(". ", from);
        // Keeps the full stop with its sentence; the space after it is trimmed from the next one.
        // From "The document has changed. The signer's identity is valid." only the second
        // sentence stays.
        end = end == std::string::npos ? handlerText.size() : end + 1;
        std::string sentence = handlerText.substr(from, end - from);
        while (!sentence.empty() && (sentence.front() == ' ' || sentence.front() == '\r' ||
                                     sentence.front() == '\n'))
            sentence.erase(0, 1);
        from = end;
        if (sentence.empty()) continue;
        if (!AboutTheDocument(sentence)) out += (out.empty() ? "" : " ") + sentence;
    }
    return out;
}

std::string VerifyLine(const LineParts& p) {
    const tarv::host::sig::Verdict& v = p.verdict;
    std::string line = p.name + ": " + tarv::host::sig::ValidityWord(v.validity) + ". " +
                       TimeSentence(p) + " " + tarv::host::sig::ChangesSentence(v);
    const std::string reason = SignerSentences(p.handlerText);
    if (!reason.empty()) line += " " + reason;
    const std::string refused = TextEntry(p.state, "RevocationRefusal");
    if (!refused.empty()) line += " Revocation: " + refused + ".";
    char states[96];
    // The numeric states end the line in a fixed form that scripts can read. Three ints of at most
    // 11 characters each fit the buffer with the text around them.
    std::snprintf(states, sizeof states, " [validity %d, digest %d, idPriv %d]", v.validity,
                  v.states.digest, v.states.idPriv);
    return line + states;
}

} // namespace tarvix
