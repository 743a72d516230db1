// libFuzzer target over the URL parser: each line of the input (up to a zero byte) read as a
// URL and as an LDAP URL; every part, the display text, copies, swaps and user information
// set afterwards; and what the parser promises: the text comes back as given, the same text
// parses to the same parts, the display text is the text without its user information, and
// copies share nothing.
#include "FuzzHost.h"

#include <HxPKI/URL.h>

#include <HxUtil/Exception.h>

#include <cstring>
#include <string>

namespace {

using fuzzhost::Require;
using fuzzhost::SameBytes;
using HxPKI::LDAPUrl;
using HxPKI::URL;

bool SameParts(const URL& a, const URL& b) {
    return a.GetSchemeCode() == b.GetSchemeCode() && a.GetScheme() == b.GetScheme() &&
           a.GetUser() == b.GetUser() && SameBytes(a.GetPassword(), b.GetPassword()) &&
           a.GetHost() == b.GetHost() && a.GetPort() == b.GetPort() && a.GetPath() == b.GetPath() &&
           a.GetQuery() == b.GetQuery() && a.GetFragment() == b.GetFragment() &&
           a.IsIPv6() == b.IsIPv6() && a.GetDisplayText() == b.GetDisplayText();
}

void AsURL(const std::string& text) {
    URL url(text.c_str());
    Require(url.GetText() == text.c_str());
    Require(SameParts(url, URL(url.GetText())));
    url.GetHostName();
    // The display text is the text with at most the user information taken out.
    const URL::String shown = url.GetDisplayText();
    Require(shown.size() <= text.size());
    if (url.GetUser().empty() && url.GetPassword().empty() && text.find('@') == std::string::npos)
        Require(shown == text.c_str());
    const URL::String query = url.GetQuery(), fragment = url.GetFragment();
    Require(query.empty() || query[0] == '?');
    Require(fragment.empty() || fragment[0] == '#');

    URL copy(url);
    Require(SameParts(copy, url));
    copy.SetUserAndPassword("fuzz-user", "fuzz-password");
    copy.SetLockboxID("fuzz-lockbox");
    Require(copy.GetUser() == "fuzz-user");
    Require(SameBytes(copy.GetPassword(), std::string("fuzz-password")));
    Require(copy.GetLockboxID() == "fuzz-lockbox");
    Require(SameParts(url, URL(text.c_str()))) ; // the original is untouched
    URL other("http://h/");
    other.Swap(copy);
    Require(other.GetUser() == "fuzz-user");
    Require(copy.GetSchemeCode() == HxPKI::kURLSchemeHTTP);
    URL assigned("ftp://h/");
    assigned = url;
    Require(SameParts(assigned, url));

    const URL::String scheme = url.GetScheme();
    Require(HxPKI::compareURLText(scheme.c_str(), static_cast<uint32_t>(scheme.size()),
                                  scheme.c_str(), static_cast<uint32_t>(scheme.size()), ':', true));
    Require(HxPKI::compareURLText(text.c_str(), static_cast<uint32_t>(text.size()), text.c_str(),
                                  static_cast<uint32_t>(text.size()), 0, false));
}

void AsLDAP(const std::string& text) {
    const LDAPUrl url(text.c_str(), "certificateRevocationList;binary", "base", "(objectClass=*)");
    size_t n = 0;
    for (auto it = url.GetAttributes(); !(it == url.GetAttributesEnd()); ++it)
        n += it->size() + 1;
    url.GetScope();
    url.GetFilter();
    LDAPUrl copy(url);
    Require(copy.GetScope() == url.GetScope() && copy.GetFilter() == url.GetFilter());
    LDAPUrl other("ldap://o/", "", "one", "");
    copy.SwapLDAP(other);
    Require(copy.GetScope() == "one");
    Require(other.GetScope() == url.GetScope());
    (void)n;
}

template <class F> void Guard(F&& f, const std::string& text) {
    try {
        f(text);
    } catch (const HxUtil::ChainedException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::Boot();
    if (size > 1 << 16) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const size_t end = strnlen(text, size);
    for (size_t from = 0; from <= end;) {
        const char* nl = static_cast<const char*>(std::memchr(text + from, '\n', end - from));
        const size_t cut = nl ? static_cast<size_t>(nl - text) : end;
        const std::string line(text + from, cut - from);
        Guard(AsURL, line);
        Guard(AsLDAP, line);
        from = cut + 1;
    }
    return 0;
}
