// URL parsing: the text is cut into its parts first, then each part is percent-decoded.
#include <HxPKI/Errors.h>
#include <HxPKI/URL.h>

#include <cctype>
#include <cstring>
#include <string_view>

namespace HxPKI {

using String = HxUtil::STLBasicString;

namespace {

// Parses URL text once, at construction, and serves the parts through getters. Parse first checks
// every escape and the decoded length of the whole text, then finds the parts as index ranges, and
// only then decodes each one, so an escaped separator never splits a part. Text that breaks a rule
// throws kErrURL and no object results. LDAPUrl builds on this by cutting the undecoded query into
// attributes, scope and filter. The setters replace single parts and do not touch the stored text.
constexpr const char* kFile = "CTransport";
// The limit counts each escape as one character: 2050 characters with one escape decode to 2048
// and are accepted.
constexpr uint32_t kMaxDecodedLength = 2048;

[[noreturn]] void Refuse(int32_t line) {
    Throw(kErrURL, kFile, line);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void Put(String& out, char c) {
    out += c;
}
void Put(HxUtil::SecretBytes& out, char c) {
    out.push_back(static_cast<uint8_t>(c));
}

// Decodes the escapes of one part into out; a part that holds a zero byte is refused.
template <class Out> void DecodeInto(std::string_view part, Out& out) {
    for (size_t i = 0; i < part.size(); ++i) {
        char c = part[i];
        if (c == '%') {
            if (i + 2 >= part.size()) Refuse(__LINE__);
            // The digits are not tested again, because Parse has checked every escape and no
            // separator it cuts at is a hexadecimal digit. "%41" gives 4 * 16 + 1 = 65, the letter
            // A.
            c = static_cast<char>(HexValue(part[i + 1]) * 16 + HexValue(part[i + 2]));
            i += 2;
        }
        if (c == '\0') Refuse(__LINE__);
        Put(out, c);
    }
}

String Decode(std::string_view part) {
    String out;
    DecodeInto(part, out);
    return out;
}

bool StartsWithNoCase(std::string_view s, size_t at, const char* prefix) {
    const size_t n = std::strlen(prefix);
    // The minimum keeps the subtraction from wrapping when at lies past the end; such a position
    // simply does not match.
    return s.size() - std::min(at, s.size()) >= n &&
           compareURLText(s.data() + at, static_cast<uint32_t>(n), prefix, static_cast<uint32_t>(n),
                          0, true);
}

bool EndsWithNoCase(std::string_view s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // The length is tested first because the subtraction would wrap for a text shorter than the
    // suffix.
    return s.size() >= n && StartsWithNoCase(s, s.size() - n, suffix);
}

int32_t DefaultPort(int32_t code) {
    switch (code) {
    case kURLSchemeFTP:
    case kURLSchemeFTPS:
        return 21;
    case kURLSchemeHTTP:
        return 80;
    case kURLSchemeHTTPS:
        return 443;
    case kURLSchemeLDAP:
        return 389;
    case kURLSchemeLDAPS:
        return 636;
    default:
        // No default is known for files or for absent and other schemes, so 0 stands for "no
        // port".
        return 0;
    }
}

bool IsSchemeChar(char c) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '.' || c == '-';
}

} // namespace

// The text and the password, which may hold a secret, live in wiped buffers.
class URLImpl : public HxUtil::CBase {
public:
    // Null is taken as empty text. Parse runs in the body, when all members already have their
    // defaults.
    explicit URLImpl(const char* t) : text(std::string_view(t ? t : "")) { Parse(); }

    HxUtil::SecretBytes text;
    int32_t schemeCode = kURLSchemeNone;
    String scheme, user, host;
    HxUtil::SecretBytes password;
    int32_t port = 0;
    String path, query, fragment;
    int32_t ipv6 = 0;
    String lockboxID;
    // Kept undecoded so that LDAPUrl can tell a separating "?" from an escaped one.
    String rawQuery;    // without its "?"
    String displayText; // the text without user information

private:
    void Parse();
};

void URLImpl::Parse() {
    // The view points into text, so text must not change while the ranges are in use.
    const std::string_view t = text.View();
    displayText = t;
    // Every escape is "%" and two hexadecimal digits; the decoded text is bounded.
    size_t decoded = t.size();
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%') continue;
        if (i + 2 >= t.size() || HexValue(t[i + 1]) < 0 || HexValue(t[i + 2]) < 0) Refuse(__LINE__);
        decoded -= 2;
        i += 2;
    }
    if (decoded > kMaxDecodedLength) Refuse(__LINE__);
    // Empty text is accepted and leaves all parts empty, with no scheme and port 0.
    if (t.empty()) return;

    const size_t hash = t.find('#');
    // The fragment starts at the first "#", and end bounds the scheme, path and query.
    const size_t end = hash == String::npos ? t.size() : hash;

    // The scheme: letters, digits, "+", "." and "-" up to a ":" before the end.
    size_t rest = 0;
    size_t i = 0;
    while (i < end && IsSchemeChar(t[i]))
        ++i;
    if (i < end && t[i] == ':') {
        scheme = t.substr(0, i);
        rest = i + 1;
        schemeCode = kURLSchemeOther;
        // A text that starts with ":" has an empty scheme; the colon is still consumed.
        if (scheme.empty()) schemeCode = kURLSchemeNone;
        // The order must follow the kURLScheme codes from kURLSchemeFile on, since the index is
        // added to that code. The colon belongs to each entry, so "http:" cannot match the start
        // of "https:".
        static const char* const kKnown[] = {
            "file:", "ftp:", "ftps:", "http:", "https:", "ldap:", "ldaps:"};
        for (int32_t k = 0; k < 7 && !scheme.empty(); ++k)
            if (compareURLText(t.data(), static_cast<uint32_t>(i + 1), kKnown[k],
                               static_cast<uint32_t>(std::strlen(kKnown[k])), ':', true))
                schemeCode = kURLSchemeFile + k;
    }

    // The length test comes first so that neither index runs past the end.
    const bool slashes = end >= rest + 2 && t[rest] == '/' && t[rest + 1] == '/';
    size_t pathStart = rest;
    size_t userBegin = 0, userEnd = 0, passBegin = 0, passEnd = 0, hostBegin = 0, hostEnd = 0;
    size_t portBegin = 0, portEnd = 0;
    bool hasAuthority = false, hasPath = true;

    if (schemeCode == kURLSchemeFile) {
        if (slashes) {
            const size_t afterSlashes = rest + 2;
            const size_t next = t.find('/', afterSlashes);
            if (next == String::npos || next >= end || next == afterSlashes)
                pathStart = afterSlashes;
            else if (t[next - 1] == '|')
                pathStart = rest + 1;
            else if (StartsWithNoCase(t, afterSlashes, "localhost") && next == afterSlashes + 9)
                pathStart = next;
            else
                pathStart = rest;
        }
        // A file URL must name something: "file:" alone is refused.
        if (pathStart >= end) Refuse(__LINE__);
    } else if (!slashes) {
        // The scheme is dropped but the path still starts after the colon: "http:abc" gives no
        // scheme and the path "abc".
        if (schemeCode >= kURLSchemeFTP) {
            schemeCode = kURLSchemeNone;
            scheme.clear();
        }
    } else {
        hasAuthority = true;
        const size_t authBegin = rest + 2;
        size_t authEnd = t.find('/', authBegin);
        if (authEnd == String::npos) {
            authEnd = t.size();
            hasPath = false;
        }
        pathStart = authEnd;
        size_t hostPart = authBegin;
        const size_t at = t.find('@', authBegin);
        if (at != String::npos && at < authEnd) {
            const size_t colon = t.find(':', authBegin);
            userBegin = authBegin;
            if (colon != String::npos && colon < at) {
                userEnd = colon;
                passBegin = colon + 1;
                passEnd = at;
            } else {
                userEnd = at;
                passBegin = passEnd = at;
            }
            hostPart = at + 1;
            displayText = String(t.substr(0, authBegin));
            displayText += t.substr(at + 1);
        }
        // The port colon comes after the closing mark of a bracketed host.
        size_t colonFrom = hostPart;
        if (t.compare(hostPart, 1, "[") == 0 && hostPart < authEnd) {
            const size_t close = t.find(']', hostPart);
            if (close == String::npos || close >= authEnd) Refuse(__LINE__);
            // The search for the port starts at the closing mark, as an IPv6 address has colons of
            // its own: "[::1]:80" gives the host "::1" and port 80.
            colonFrom = close;
        } else if (StartsWithNoCase(t, hostPart, "%5B") && hostPart + 3 <= authEnd) {
            size_t close = hostPart + 3;
            while (close < authEnd && !StartsWithNoCase(t, close, "%5D"))
                ++close;
            if (close >= authEnd) Refuse(__LINE__);
            colonFrom = close;
        }
        const size_t colon = t.find(':', colonFrom);
        hostBegin = hostPart;
        if (colon != String::npos && colon < authEnd) {
            hostEnd = colon;
            portBegin = colon + 1;
            portEnd = authEnd;
        } else {
            hostEnd = authEnd;
        }
        // An empty host is tolerated for schemes outside the known list and refused otherwise.
        if (schemeCode != kURLSchemeOther && hostEnd == hostBegin) Refuse(__LINE__);
    }

    size_t queryBegin = String::npos;
    size_t pathEnd = pathStart;
    if (hasPath) {
        const size_t q = t.find('?', pathStart);
        // A "?" behind the "#" belongs to the fragment and starts no query.
        queryBegin = q != String::npos && q < end ? q : String::npos;
        pathEnd = queryBegin != String::npos ? queryBegin : end;
    }
    // No part reaches past the start of the query or of the fragment.
    const size_t limit = queryBegin != String::npos ? queryBegin : end;
    // The search for the end of the authority does not stop at end, so a range can reach beyond
    // the fragment's start; such text is refused here.
    if (hasAuthority)
        for (size_t e : {userEnd, passEnd, hostEnd})
            if (e > limit) Refuse(__LINE__);

    std::string_view rawHost = t.substr(hostBegin, hostEnd - hostBegin);
    if (!rawHost.empty() && rawHost[0] == '[') {
        // The closing mark must be the last character, which rules out text between it and the
        // port colon.
        if (rawHost.back() != ']') Refuse(__LINE__);
        rawHost = rawHost.substr(1, rawHost.size() - 2);
        ipv6 = 1;
    } else if (StartsWithNoCase(rawHost, 0, "%5B")) {
        // Six characters are the two escaped marks alone; with fewer, the length computed below
        // would wrap.
        if (rawHost.size() < 6 || !EndsWithNoCase(rawHost, "%5D")) Refuse(__LINE__);
        rawHost = rawHost.substr(3, rawHost.size() - 6);
        ipv6 = 1;
    }

    user = Decode(t.substr(userBegin, userEnd - userBegin));
    // Decoded straight into the wiped buffer, so no ordinary string holds the password on the way.
    DecodeInto(t.substr(passBegin, passEnd - passBegin), password);
    host = Decode(rawHost);
    if (hasPath) path = Decode(t.substr(pathStart, pathEnd - pathStart));
    if (queryBegin != String::npos) {
        rawQuery = t.substr(queryBegin + 1, end - queryBegin - 1);
        // The query is served with its "?" and the fragment with its "#": "?x=1#f" gives "?x=1"
        // and "#f".
        query = "?" + Decode(rawQuery);
    }
    if (hash != String::npos) fragment = Decode(t.substr(hash));

    const String portText = Decode(t.substr(portBegin, portEnd - portBegin));
    if (portText.empty()) {
        port = DefaultPort(schemeCode);
    } else {
        int64_t value = 0;
        for (char c : portText) {
            if (!std::isdigit(static_cast<unsigned char>(c))) break;
            // Clamping at each digit keeps the product within 64 bits however long the number is.
            // Reading stops at the first other character, so "80a" gives 80 and "abc" gives 0.
            value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
        }
        port = static_cast<int32_t>(value);
    }
}

URL::URL(const char* text) : impl_(HxUtil::HostNew<URLImpl>(text)) {}
// Each URL owns its own copy of the parts, so a setter on one does not show in the other.
URL::URL(const URL& other) : HxUtil::CBase(), impl_(HxUtil::HostNew<URLImpl>(*other.impl_)) {}
URL& URL::operator=(const URL& other) {
    if (this != &other) *impl_ = *other.impl_;
    return *this;
}
URL::~URL() = default;

// Only the pointers change hands, so nothing is allocated that could fail. A reference taken
// earlier, such as from GetPasswordBytes, then belongs to the other URL.
void URL::Swap(URL& other) noexcept {
    URLImpl* mine = impl_.release();
    impl_.reset(other.impl_.release());
    other.impl_.reset(mine);
}
void URL::SetUserAndPassword(const String& user, const String& password) {
    // Only the parts change; GetText and GetDisplayText still give what was parsed.
    impl_->user = user;
    impl_->password.Assign(password.data(), password.size());
}
void URL::SetUserAndPassword(const String& user, const HxUtil::SecretBytes& password) {
    impl_->user = user;
    impl_->password = password;
}
void URL::SetLockboxID(const String& id) {
    impl_->lockboxID = id;
}
String URL::GetText() const {
    return String(impl_->text.View());
}
int32_t URL::GetSchemeCode() const {
    return impl_->schemeCode;
}
String URL::GetScheme() const {
    return impl_->scheme;
}
String URL::GetUser() const {
    return impl_->user;
}
String URL::GetPassword() const {
    // This copies the password into an ordinary string; GetPasswordBytes gives access without that
    // copy.
    return String(impl_->password.View());
}
const HxUtil::SecretBytes& URL::GetPasswordBytes() const {
    return impl_->password;
}
String URL::GetLockboxID() const {
    return impl_->lockboxID;
}
String URL::GetHost() const {
    // The marks stripped while parsing are put back here, while GetHostName gives the bare
    // address.
    return impl_->ipv6 ? "[" + impl_->host + "]" : impl_->host;
}
int32_t URL::GetPort() const {
    return impl_->port;
}
String URL::GetPath() const {
    return impl_->path;
}
String URL::GetQuery() const {
    return impl_->query;
}
String URL::GetFragment() const {
    return impl_->fragment;
}
String URL::GetHostName() const {
    return impl_->host;
}
bool URL::IsIPv6() const {
    return impl_->ipv6 != 0;
}
String URL::GetDisplayText() const {
    return impl_->displayText;
}
const String& URL::RawQuery() const {
    return impl_->rawQuery;
}

// --- LDAP ---

class LDAPUrlImpl : public HxUtil::CBase {
public:
    String scope, filter;
    HxUtil::STLList<String> attributes;
};

LDAPUrl::LDAPUrl(const char* text, const char* attribute, const char* scope, const char* filter)
    : URL(text), ldap_(HxUtil::HostNew<LDAPUrlImpl>()) {
    LDAPUrlImpl& m = *ldap_;
    // The arguments are defaults that a non-empty piece of the query overrides. For
    // "?cn,sn?sub?(uid=1)" the attributes are cn and sn, the scope is "sub" and the filter
    // "(uid=1)".
    m.scope = scope ? scope : "";
    m.filter = filter ? filter : "";
    // The query is cut at its "?" first, then each piece is decoded.
    const String& q = RawQuery();
    String parts[3];
    size_t from = 0;
    // A query ending in "?" leaves from equal to the size, which is still valid for substr and
    // gives an empty piece. Anything after a third "?" is ignored.
    for (int n = 0; n < 3 && from <= q.size(); ++n) {
        const size_t cut = q.find('?', from);
        parts[n] = q.substr(from, cut == String::npos ? String::npos : cut - from);
        if (cut == String::npos) break;
        from = cut + 1;
    }
    if (!parts[0].empty()) {
        // No attribute name holds a comma, so the list may be cut after decoding.
        const String list = Decode(parts[0]);
        size_t start = 0;
        for (;;) {
            const size_t comma = list.find(',', start);
            m.attributes.push_back(
                list.substr(start, comma == String::npos ? String::npos : comma - start));
            if (comma == String::npos) break;
            start = comma + 1;
        }
    }
    if (!parts[1].empty()) m.scope = Decode(parts[1]);
    if (!parts[2].empty()) m.filter = Decode(parts[2]);
    // The default is added as one entry, without cutting at commas, and only when the query named
    // no attributes.
    if (m.attributes.empty() && attribute && *attribute) m.attributes.push_back(attribute);
}

LDAPUrl::LDAPUrl(const LDAPUrl& other)
    : URL(other), ldap_(HxUtil::HostNew<LDAPUrlImpl>(*other.ldap_)) {}
LDAPUrl::~LDAPUrl() = default;

// Swaps the LDAP parts alone; a full exchange also needs Swap for the base.
void LDAPUrl::SwapLDAP(LDAPUrl& other) noexcept {
    LDAPUrlImpl* mine = ldap_.release();
    ldap_.reset(other.ldap_.release());
    other.ldap_.reset(mine);
}

LDAPUrl::AttrIterator LDAPUrl::GetAttributes() const {
    using It = HxUtil::CSTLIterator<const String, HxUtil::STLList<String>::const_iterator>;
    // The iterator points into this object's list and must not be used after the object is gone.
    return AttrIterator(new It(ldap_->attributes.cbegin()));
}
LDAPUrl::AttrIterator LDAPUrl::GetAttributesEnd() const {
    using It = HxUtil::CSTLIterator<const String, HxUtil::STLList<String>::const_iterator>;
    return AttrIterator(new It(ldap_->attributes.cend()));
}
String LDAPUrl::GetScope() const {
    return ldap_->scope;
}
String LDAPUrl::GetFilter() const {
    return ldap_->filter;
}

// --- scheme comparison ---

bool compareURLText(const char* a, uint32_t lengthA, const char* b, uint32_t lengthB,
                    char terminator, bool ignoreCase) {
    // Without a terminator the lengths must agree, so the loop below covers both texts in full.
    if (!terminator && lengthA != lengthB) return false;
    auto emptyOrTerminated = [&](const char* s, uint32_t n) {
        return !s || n == 0 || (terminator && s[0] == terminator);
    };
    // A null text equals another that is null, empty or begins with the terminator.
    if (!a) return emptyOrTerminated(b, lengthB);
    if (!b) return emptyOrTerminated(a, lengthA);
    const uint32_t n = std::min(lengthA, lengthB);
    for (uint32_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (ignoreCase) {
            x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
            y = static_cast<char>(std::tolower(static_cast<unsigned char>(y)));
        }
        if (x != y) return false;
        // Tested after the characters were found equal, so both texts end here and the rest is
        // ignored: "http:" equals "HTTP:x" with ":" as terminator when case is ignored.
        if (terminator && a[i] == terminator) return true;
    }
    // With a terminator that never came up, a common prefix is not enough: "http" and "https"
    // differ.
    return !terminator || lengthA == lengthB;
}

} // namespace HxPKI
