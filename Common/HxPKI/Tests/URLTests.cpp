// URLs: the table of edge cases, escapes that must not move a boundary, http, https and ftp
// URLs split as python's urllib does, and LDAP URLs as `ldapurl -H` explodes them.
#include "PkiTestSupport.h"

#include <HxPKI/URL.h>

#include <cstring>
#include <map>
#include <sstream>
#include <type_traits>
#include <utility>

using namespace pkitest;
using HxPKI::LDAPUrl;
using HxPKI::URL;

namespace {

class URLTest : public PkiTest {};

struct Parts {
    int32_t code;
    std::string scheme, user, password, host, path, query, fragment;
    int32_t port;
    bool ipv6 = false;
};

std::string Describe(const URL& u) {
    std::ostringstream s;
    s << "code=" << u.GetSchemeCode() << " scheme=" << u.GetScheme() << " user=" << u.GetUser()
      << " password=" << u.GetPassword() << " host=" << u.GetHost() << " port=" << u.GetPort()
      << " path=" << u.GetPath() << " query=" << u.GetQuery() << " fragment=" << u.GetFragment();
    return s.str();
}

std::string Describe(const Parts& p) {
    std::ostringstream s;
    s << "code=" << p.code << " scheme=" << p.scheme << " user=" << p.user
      << " password=" << p.password << " host=" << (p.ipv6 ? "[" + p.host + "]" : p.host)
      << " port=" << p.port << " path=" << p.path << " query=" << p.query
      << " fragment=" << p.fragment;
    return s.str();
}

TEST_F(URLTest, EdgeCases) {
    struct Case {
        const char* text;
        Parts parts;
    } const cases[] = {
        {"http://u:p@h:8080/a/b?x=1#top", {5, "http", "u", "p", "h", "/a/b", "?x=1", "#top", 8080}},
        {"HTTPS://h", {6, "HTTPS", "", "", "h", "", "", "", 443}},
        {"http://[::1]:8443/", {5, "http", "", "", "::1", "/", "", "", 8443, true}},
        {"http://%5B::1%5d:8443/", {5, "http", "", "", "::1", "/", "", "", 8443, true}},
        {"ftps://h/x", {4, "ftps", "", "", "h", "/x", "", "", 21}},
        {"ftp://h", {3, "ftp", "", "", "h", "", "", "", 21}},
        {"ldaps://h", {8, "ldaps", "", "", "h", "", "", "", 636}},
        {"file:///tmp/a.pdf", {2, "file", "", "", "", "/tmp/a.pdf", "", "", 0}},
        {"file://LocalHost/tmp/a.pdf", {2, "file", "", "", "", "/tmp/a.pdf", "", "", 0}},
        {"file://srv/share", {2, "file", "", "", "", "//srv/share", "", "", 0}},
        {"file://c|/x.pdf", {2, "file", "", "", "", "/c|/x.pdf", "", "", 0}},
        {"file://srv", {2, "file", "", "", "", "srv", "", "", 0}},
        {"file:/a?b#c", {2, "file", "", "", "", "/a", "?b", "#c", 0}},
        {"mailto:x", {0, "mailto", "", "", "", "x", "", "", 0}},
        {"http:foo", {1, "", "", "", "", "foo", "", "", 0}},
        {"foo:///x", {0, "foo", "", "", "", "/x", "", "", 0}},
        {":rest", {1, "", "", "", "", "rest", "", "", 0}},
        {"http://h?q", {5, "http", "", "", "h?q", "", "", "", 80}},
        {"http://h:80x/", {5, "http", "", "", "h", "/", "", "", 80}},
        {"http://h:/", {5, "http", "", "", "h", "/", "", "", 80}},
        {"http://h:x/", {5, "http", "", "", "h", "/", "", "", 0}},
        {"a%2Fb", {1, "", "", "", "", "a/b", "", "", 0}},
        {"", {1, "", "", "", "", "", "", "", 0}},
        {"//h/p", {1, "", "", "", "h", "/p", "", "", 0}},
        // Escapes never move a boundary: they are decoded after the split.
        {"http://u%40x:p%3Aq@h/", {5, "http", "u@x", "p:q", "h", "/", "", "", 80}},
        {"http://h%2Fevil/", {5, "http", "", "", "h/evil", "/", "", "", 80}},
        {"http://h/p%3Fq?x%3Dy", {5, "http", "", "", "h", "/p?q", "?x=y", "", 80}},
        {"http://h/p%23f", {5, "http", "", "", "h", "/p#f", "", "", 80}},
        {"http://h%40e.vil/", {5, "http", "", "", "h@e.vil", "/", "", "", 80}},
        {"http://h:%38%30/", {5, "http", "", "", "h", "/", "", "", 80}},
    };
    for (const Case& c : cases) {
        const URL u(c.text);
        EXPECT_EQ(Describe(u), Describe(c.parts)) << c.text;
        EXPECT_EQ(u.IsIPv6(), c.parts.ipv6) << c.text;
        EXPECT_EQ(u.GetHostName().c_str(), c.parts.host) << c.text;
        EXPECT_EQ(u.GetText(), c.text);
    }
}

TEST_F(URLTest, RefusedTexts) {
    const std::string longest = "http://h/" + std::string(2048 - 9, 'a');
    EXPECT_EQ(URL(longest.c_str()).GetPath().size(), 2048u - 8);
    const std::string escapedLongest = "http://h/%41" + std::string(2048 - 10, 'a');
    EXPECT_NO_THROW(URL(escapedLongest.c_str())) << "the limit counts decoded bytes";
    for (const std::string& text : std::initializer_list<std::string>{
             "file:", "file://", "a%zz", "a%4", "%", "http://h#top", "http://h#x/y", "http:///x",
             "https://:80/", "http://[::1/", "http://%5B::1/", "http://[::1]x/",
             "http://%5B::1%5Dx/", "http://h/a%00b", "http://u%00@h/", "http://h/?q=%00",
             "http://h/#%00", longest + "a", escapedLongest + "a"})
        EXPECT_EQ(CodeOf([&] { URL u(text.c_str()); }), HxPKI::kErrURL) << text;
    try {
        URL u("a%zz");
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_STREQ(e.File(), "CTransport");
    }
}

TEST_F(URLTest, UserInformationIsNeverShown) {
    const URL u("https://alice:s3cret@tsa.example:8443/ts?x#f");
    EXPECT_EQ(u.GetDisplayText(), "https://tsa.example:8443/ts?x#f");
    EXPECT_EQ(u.GetPassword(), "s3cret");
    const URL plain("http://h/x");
    EXPECT_EQ(plain.GetDisplayText(), "http://h/x");
    URL copy(u);
    copy.SetUserAndPassword("bob", "pw");
    copy.SetLockboxID("lockbox-1");
    EXPECT_EQ(copy.GetUser(), "bob");
    EXPECT_EQ(u.GetUser(), "alice") << "copies share nothing";
    EXPECT_EQ(copy.GetLockboxID(), "lockbox-1");
    URL other("ftp://h/");
    other.Swap(copy);
    EXPECT_EQ(other.GetUser(), "bob");
    EXPECT_EQ(copy.GetSchemeCode(), HxPKI::kURLSchemeFTP);
}

// The password lives in a wiped buffer: decoded there from the text, set there from a secret or
// a text, copied into the copy's own buffer, and a shorter password set later leaves none of
// the longer one behind it.
TEST_F(URLTest, ThePasswordIsKeptInAWipedBuffer) {
    static_assert(
        std::is_same_v<decltype(std::declval<URL>().GetPasswordBytes()), const HxUtil::SecretBytes&>);
    URL u("https://alice:s%33cr%40t@tsa.example/ts");
    EXPECT_EQ(u.GetPasswordBytes().View(), "s3cr@t");
    EXPECT_EQ(u.GetPassword(), "s3cr@t");
    EXPECT_EQ(u.GetText(), "https://alice:s%33cr%40t@tsa.example/ts");
    EXPECT_EQ(u.GetDisplayText(), "https://tsa.example/ts");

    const URL copy(u);
    EXPECT_NE(copy.GetPasswordBytes().data(), u.GetPasswordBytes().data()) << "its own buffer";
    EXPECT_EQ(copy.GetPasswordBytes().View(), "s3cr@t");

    const std::string longer = "a rather long password";
    u.SetUserAndPassword("bob", HxUtil::SecretBytes(longer));
    EXPECT_EQ(u.GetUser(), "bob");
    EXPECT_EQ(u.GetPasswordBytes().View(), longer);
    const uint8_t* held = u.GetPasswordBytes().data();
    u.SetUserAndPassword("bob", URL::String("pw"));
    EXPECT_EQ(u.GetPassword(), "pw");
    ASSERT_EQ(u.GetPasswordBytes().data(), held) << "the buffer is reused";
    for (size_t i = 2; i < longer.size(); ++i)
        EXPECT_EQ(held[i], 0u) << "byte " << i << " of the old password";
    EXPECT_EQ(copy.GetPasswordBytes().View(), "s3cr@t") << "copies share nothing";
    EXPECT_TRUE(URL("http://h/").GetPasswordBytes().empty());
}

TEST_F(URLTest, SchemeComparison) {
    struct Case {
        const char *a, *b;
        char terminator;
        bool ignoreCase, equal;
    } const cases[] = {
        {"http:", "http:", ':', true, true},   {"HTTP:", "http:", ':', true, true},
        {"HTTP:", "http:", ':', false, false}, {"http:", "https:", ':', true, false},
        {"https:", "http:", ':', true, false}, {"abc", "abd", 0, true, false},
        {"abc", "abcd", 0, true, false},       {"abc", "ABC", 0, true, true},
        {nullptr, "", 0, true, true},          {nullptr, ":x", ':', true, true},
        {nullptr, "x", ':', true, false},      {"", nullptr, ':', true, true},
        {"ab", "abc", ':', true, false},       {"a:b", "a:c", ':', true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HxPKI::compareURLText(c.a, c.a ? static_cast<uint32_t>(std::strlen(c.a)) : 0, c.b,
                                        c.b ? static_cast<uint32_t>(std::strlen(c.b)) : 0,
                                        c.terminator, c.ignoreCase),
                  c.equal)
            << (c.a ? c.a : "(none)") << " / " << (c.b ? c.b : "(none)");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST_F(URLTest, WebURLsSplitAsPythonDoes) {
    const std::vector<std::string> urls = {
        "http://example.com/",
        "http://example.com:8080/a/b?x=1&y=2#frag",
        "https://user:secret@host.example/p%20q?a=%26b#f%2Fg",
        "ftp://anon@ftp.example.org/pub/file.txt",
        "https://[2001:db8::7]:8443/index.html?q=1",
        "http://h/p%3Fq?x%3Dy",
        "http://u%40x:p%3Aq@h/",
        "HTTP://EXAMPLE.org/x",
        "https://h:443/%7Euser/",
        "ftp://h:2121/dir/",
        "http://h.example/a/../b;p?q",
    };
    std::string args;
    for (const auto& u : urls)
        args += " " + Quote(u);
    const std::string script = R"(
import sys
from urllib.parse import urlsplit, unquote
defaults = {'http': 80, 'https': 443, 'ftp': 21}
for u in sys.argv[1:]:
    p = urlsplit(u)
    print('\t'.join([p.scheme, unquote(p.username or ''), unquote(p.password or ''),
                     p.hostname or '', str(p.port or defaults[p.scheme]), unquote(p.path),
                     '?' + unquote(p.query) if p.query else '',
                     '#' + unquote(p.fragment) if p.fragment else '']))
)";
    const auto lines = Lines(Shell(std::string(kPython) + " -c " + Quote(script) + args));
    ASSERT_EQ(lines.size(), urls.size());
    for (size_t i = 0; i < urls.size(); ++i) {
        const URL u(urls[i].c_str());
        const std::string ours = Lower(u.GetScheme().c_str()) + "\t" + u.GetUser().c_str() + "\t" +
                                 u.GetPassword().c_str() + "\t" + Lower(u.GetHostName().c_str()) +
                                 "\t" + std::to_string(u.GetPort()) + "\t" + u.GetPath().c_str() +
                                 "\t" + u.GetQuery().c_str() + "\t" + u.GetFragment().c_str();
        EXPECT_EQ(ours, lines[i]) << urls[i];
    }
}

std::string Exploded(const LDAPUrl& u) {
    std::string out = "scheme: " + std::string(u.GetScheme().c_str()) +
                      "\nhost: " + u.GetHost().c_str() + "\nport: " + std::to_string(u.GetPort());
    const std::string path = u.GetPath().c_str();
    if (path.size() > 1) out += "\ndn: " + path.substr(1);
    for (auto it = u.GetAttributes(); !(it == u.GetAttributesEnd()); ++it)
        if (!it->empty()) out += "\nselector: " + std::string(it->c_str());
    out += "\nscope: " + std::string(u.GetScope().c_str());
    if (!u.GetFilter().empty()) out += "\nfilter: " + std::string(u.GetFilter().c_str());
    return out + "\n";
}

TEST_F(URLTest, LDAPURLsExplodeAsLdapurlDoes) {
    for (const char* text : {
             "ldap://ldap.example.com/cn=CA,o=Example?certificateRevocationList;binary?base?"
             "(objectClass=*)",
             "ldap://h:1389/o=Org?cn,mail?sub?(cn=J*)",
             "ldap://h/cn=A%3Fb,o=y?cn?one?(x=%3F)",
             "ldaps://h/dc=example,dc=com?uid?sub",
             "ldap://h/cn=A%2Cb%20c?cn%2Cx?base?(cn=a%2Cb)",
             "ldap://h/cn=CA",
             "ldap://h/cn=CA?a,,b",
         }) {
        const LDAPUrl u(text, "", "base", "");
        EXPECT_EQ(Exploded(u), Shell("ldapurl -H " + Quote(text))) << text;
    }
}

TEST_F(URLTest, LDAPQueryPartsAndDefaults) {
    const LDAPUrl full("ldap://h/cn=CA?certificateRevocationList;binary?base?(objectClass=*)", "",
                       "sub", "(cn=*)");
    std::vector<std::string> attrs;
    for (auto it = full.GetAttributes(); !(it == full.GetAttributesEnd()); ++it)
        attrs.push_back(it->c_str());
    EXPECT_EQ(attrs, std::vector<std::string>{"certificateRevocationList;binary"});
    EXPECT_EQ(full.GetScope(), "base");
    EXPECT_EQ(full.GetFilter(), "(objectClass=*)");
    EXPECT_EQ(full.GetPath(), "/cn=CA");

    const LDAPUrl bare("ldap://h/cn=CA", "certificateRevocationList;binary", "base",
                       "(objectClass=*)");
    attrs.clear();
    for (auto it = bare.GetAttributes(); !(it == bare.GetAttributesEnd()); ++it)
        attrs.push_back(it->c_str());
    EXPECT_EQ(attrs, std::vector<std::string>{"certificateRevocationList;binary"});
    EXPECT_EQ(bare.GetScope(), "base");
    EXPECT_EQ(bare.GetFilter(), "(objectClass=*)");

    const LDAPUrl empties("ldap://h/?a,,b??", "x", "base", "(f)");
    attrs.clear();
    for (auto it = empties.GetAttributes(); !(it == empties.GetAttributesEnd()); ++it)
        attrs.push_back(it->c_str());
    EXPECT_EQ(attrs, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(empties.GetFilter(), "(f)");

    LDAPUrl copy(full);
    LDAPUrl other("ldap://o/", "", "one", "");
    copy.SwapLDAP(other);
    EXPECT_EQ(copy.GetScope(), "one");
    EXPECT_EQ(copy.GetPath(), "/cn=CA") << "only the LDAP parts change places";
    EXPECT_EQ(CodeOf([] { LDAPUrl u("ldap://h/?a?b?%00", "", "", ""); }), HxPKI::kErrURL);
}

} // namespace
