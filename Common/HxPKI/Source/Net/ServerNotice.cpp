/*
 * Words the warnings about revocation servers and files that could not be used, and keeps each
 * from being logged repeatedly. A warning first offers its key to FirstNotice, which records it in
 * one process-wide set under a lock; only a new key goes on to the revocation log.
 * ForgetServerFailures empties the set, after which the same warnings can appear again. The
 * remaining functions produce wording for such messages, among them a diagnosis of an undecodable
 * answer drawn from its outermost header.
 */
#include <HxPKI/ServerNotice.h>

#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxUtil/Logger.h>
#include <HxUtil/SizeText.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <strings.h>

namespace HxPKI {

namespace {

// What was said; verification and signing run on one thread, a lock keeps others safe.
struct Notices {
    std::mutex lock;
    std::set<std::string> said;
};
// Built on first use, with initialization that the language makes thread-safe.
Notices& Said() {
    static Notices notices;
    return notices;
}

// The length of the element at the start of bytes, or false when its header is cut short or
// its length is indefinite; header receives the header's size.
bool OuterLength(const uint8_t* bytes, uint32_t n, uint64_t& length, uint32_t& header) {
    if (n < 2) return false;
    uint32_t at = 1;
    // Five set low bits announce a tag number in the following bytes; those with the high bit set
    // continue it, and the increment after the loop steps over the last one.
    if ((bytes[0] & 0x1F) == 0x1F) {
        while (at < n && (bytes[at] & 0x80)) ++at;
        ++at;
    }
    if (at >= n) return false;
    const uint8_t first = bytes[at++];
    if (!(first & 0x80)) {
        length = first;
    } else {
        // The long form: 82 01 00 has count 2 and gives length 256. A count of 0 is the indefinite
        // form, and more than 8 bytes would not fit in length.
        const uint32_t count = first & 0x7F;
        if (count == 0 || count > 8 || at + count > n) return false;
        length = 0;
        for (uint32_t i = 0; i < count; ++i)
            length = (length << 8) | bytes[at++];
    }
    header = at;
    return true;
}

// "not a CRL", "not an OCSP response".
std::string Not(const std::string& what) {
    return (std::strchr("AEIOU", what.empty() ? 'x' : what[0]) ? "not an " : "not a ") + what;
}

} // namespace

bool FirstNotice(const std::string& key) {
    Notices& n = Said();
    const std::lock_guard<std::mutex> hold(n.lock);
    return n.said.insert(key).second;
}

void SayServerFailure(const std::string& what, const std::string& server,
                      const std::string& protocol, const std::string& cause) {
    // The key leaves out protocol and cause, so a server that later fails for another reason stays
    // silent until the set is cleared.
    if (!FirstNotice(what + " server " + server)) return;
    GetRevocationLog().Printf(HxUtil::Logger::kWarning, "%s server %s (%s): %s", what.c_str(),
                              server.c_str(), protocol.c_str(), cause.c_str());
}

namespace {

void SayTooLarge(const std::string& what, const std::string& file, const std::string& size,
                 uint64_t limit) {
    // Both callers share this key, so a file is reported once, whichever limit it broke first.
    if (!FirstNotice("too large " + file)) return;
    GetRevocationLog().Printf(HxUtil::Logger::kWarning,
                              "the %s in %s is not used: %s; the limit of a %s is %s",
                              what.c_str(), file.c_str(), size.c_str(), what.c_str(),
                              HxUtil::MiBText(limit).c_str());
}

} // namespace

void SayFileTooLarge(const std::string& what, const std::string& file, uint64_t size,
                     uint64_t limit) {
    SayTooLarge(what, file, "it is " + HxUtil::MiBText(size), limit);
}

void SayDecodesTooLarge(const std::string& what, const std::string& file, uint64_t limit) {
    SayTooLarge(what, file, "it decodes to more than the host reads of one stream", limit);
}

std::string ProtocolOf(const std::string& server) {
    std::string scheme = server.substr(0, server.find(':'));
    for (char& c : scheme)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return scheme;
}

void ForgetServerFailures() {
    Notices& n = Said();
    const std::lock_guard<std::mutex> hold(n.lock);
    // This drops every key, those of oversized files included.
    n.said.clear();
}

std::string WhyNotDecodable(const HxUtil::IConstMem& answer, const std::string& what) {
    const uint8_t* bytes = answer.Data();
    const uint32_t n = answer.Size();
    if (n == 0) return "the answer is empty";
    const std::string no = Not(what);
    char text[160];
    if (bytes[0] != 0x30) {
        // Other bytes are shown as hex alone, which keeps control characters out of the message.
        // An HTML page would be reported as 0x3c ('<').
        if (std::isprint(bytes[0]))
            std::snprintf(text, sizeof text, "%s: it begins with 0x%02x ('%c'), not a SEQUENCE",
                          no.c_str(), bytes[0], static_cast<char>(bytes[0]));
        else
            std::snprintf(text, sizeof text, "%s: it begins with 0x%02x, not a SEQUENCE",
                          no.c_str(), bytes[0]);
        return text;
    }
    uint64_t length = 0;
    uint32_t header = 0;
    if (!OuterLength(bytes, n, length, header)) {
        std::snprintf(text, sizeof text, "%s: its first %u bytes are no complete header",
                      no.c_str(), n);
        return text;
    }
    // The answer must be exactly one element: 30 03 followed by eight bytes claims 2 + 3 = 5 bytes
    // but has 10. Both a truncated answer and trailing data end here.
    if (header + length != n) {
        std::snprintf(text, sizeof text,
                      "%s: its encoding says %llu bytes, the answer has %u", no.c_str(),
                      static_cast<unsigned long long>(header + length), n);
        return text;
    }
    // The outer element fits the answer exactly, so the trouble lies inside it.
    return no + ": its contents cannot be decoded";
}

std::string TransportKindWord(const std::string& kind) {
    if (strcasecmp(kind.c_str(), "TSP") == 0) return "time-stamp";
    if (strcasecmp(kind.c_str(), "CERT") == 0) return "certificate";
    return kind;
}

} // namespace HxPKI
