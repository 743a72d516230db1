/*
 * Turns format, digest, number and rectangle text into the fixed values signing uses, and refuses
 * what does not fit. ProfileFormat passes the stored preference through FormatName, so a profile
 * value meets the same table as any other. FormatConflict compares exact spellings, so it needs
 * names already normalised.
 */
#include "SignOptions.h"

#include "cab/Cabinets.h"
#include "core/Host.h"
#include "prefs/PrefsStore.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace tarvix {
namespace {

// The order matters: FormatName maps "1" to "3" onto it, so "2" gives orvq.pkcs7.detached, and
// FormatConflict picks entries 0 and 2 by index.
const char* const kFormats[] = {"orvq.x509.rsa_sha1", "orvq.pkcs7.detached", "orvq.pkcs7.sha1"};
const char* const kDigests[] = {"SHA1", "SHA256", "SHA384", "SHA512", "RIPEMD160"};

} // namespace

std::string FormatName(const std::string& v) {
    if (v.size() == 1 && v[0] >= '1' && v[0] <= '3') return kFormats[v[0] - '1'];
    for (const char* f : kFormats)
        if (v == f) return f;
    return "";
}

std::string DigestName(std::string v) {
    for (char& c : v)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only this hyphenated spelling has an alias: "sha-256" becomes "SHA-256", matches no entry
    // and gives "".
    if (v == "SHA-1") v = "SHA1";
    for (const char* d : kDigests)
        if (v == d) return d;
    return "";
}

// The PKCS#1 and the SHA-1 digest formats sign SHA-1 digests only, and a PKCS#1 value has no
// place for a time-stamp token.
std::string FormatConflict(const SignOptions& o, const std::string& format,
                           const std::string& what) {
    const bool pkcs1 = format == kFormats[0], sha1 = format == kFormats[2];
    if ((pkcs1 || sha1) && !o.digest.empty() && o.digest != "SHA1")
        return what + " signs SHA1 digests only, not " + o.digest;
    if (pkcs1 && !o.tsa.empty())
        return what + " (PKCS#1) cannot carry the time-stamp token of --tsa";
    return "";
}

bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // Trailing text such as "12pt" fails the first test; "1e999" and "nan" parse to the end but
    // are not finite.
    return *end == '\0' && std::isfinite(out);
}

bool ParseRect(const std::string& v, Rect& r) {
    size_t colon = v.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    char* end = nullptr;
    unsigned long page = std::strtoul(v.c_str(), &end, 10);
    // strtoul accepts a minus sign and wraps the value, so the sign is refused separately. Page 0
    // must go before the subtraction below, which would wrap too.
    if (end != v.c_str() + colon || page == 0 || page > INT32_MAX || v[0] == '-') return false;
    r.page = page - 1;
    std::string rest = v.substr(colon + 1);
    for (int i = 0; i < 4; ++i) {
        size_t comma = rest.find(',');
        // A comma must follow each number but the fourth: "2:10,20,110,70" gives page 1 and that
        // box, while three or five numbers fail.
        if ((comma == std::string::npos) != (i == 3)) return false;
        if (!ParseNumber(rest.substr(0, comma), r.box[i])) return false;
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    return r.box[0] < r.box[2] && r.box[1] < r.box[3];
}

std::string ProfileFormat() {
    namespace cab = tarv::host::cab;
    TarvCab handle = tarv::host::prefs::Store::Get().Read("Security", "RizOre");
    if (!handle) return "";
    cab::Cab& c = cab::Resolve(handle);
    std::string name;
    if (const cab::Entry* e = cab::Find(c, "SignFormat")) {
        if (e->value.type == kTarvCabAtom) {
            const char* atom = tarv::host::Host::Get().AtomName(e->value.atom);
            name = atom ? atom : "";
        } else if (e->value.type == kTarvCabString && e->value.block) {
            name = std::string(cab::StringBytes(e->value.block));
        }
    }
    // The entry belongs to the cabinet, so name takes its copy before this.
    cab::DestroyCab(&c);
    return FormatName(name);
}

} // namespace tarvix
