// The certificate cache against a loopback HTTP peer that counts requests and a loopback
// slapd through the LDAP transport; the CRL cache against file dates set with touch and an
// injected clock.
#include "HandlerTestSupport.h"

#include <QvkHandler/HandlerCaches.h>
#include <QvkHandler/Transports.h>

#include <HxCrypt/CRLs/CRL.h>
#include <HxPKI/Context.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/URL.h>
#include <HxUtil/Cab.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Text.h>

#include <Peers.h>

#include <sys/wait.h>
#include <unistd.h>

#include <HxCrypt/Algorithms/DERValue.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

using namespace handlertest;
using QvkHandler::CertCache;
using QvkHandler::CRLCache;

namespace {

struct Certs : HxUtil::CBase, HxCrypt::CertOutput {
    HxCrypt::CertOutput* Clone() const override { return new Certs(*this); }
    void Put(const HxCrypt::CCert& cert) override { ders.push_back(Bytes(cert.getEncoded())); }
    std::vector<std::string> ders;
};

struct CRLs : HxUtil::CBase, HxCrypt::ICRLCache::Sink {
    HxCrypt::ICRLCache::Sink* Clone() const override { return new CRLs(*this); }
    void Put(const HxCrypt::CRL& crl) override { ders.push_back(Bytes(crl.getDER())); }
    std::vector<std::string> ders;
};

// The python HTTP peer of the revocation tests: files of its folder, every request logged.
class HttpPeer {
public:
    HttpPeer()
        : port_(tarv::testing::FreePort()),
          peer_({"/usr/bin/python3", (tarv::testing::RevocationScripts() / "http_peer.py").string(),
                 std::to_string(port_)},
                dir_.Path(), port_) {
        EXPECT_TRUE(peer_.Running()) << peer_.Log();
    }
    void Put(const std::string& name, const std::string& bytes) {
        tarv::testing::WriteFile(dir_.Path() / name, bytes);
    }
    std::string URL(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
    }
    // How often the path was asked for.
    int Requests(const std::string& path) const {
        std::istringstream log(tarv::testing::ReadFile(dir_.Path() / "requests.log"));
        int n = 0;
        for (std::string line; std::getline(log, line);)
            n += line.rfind("GET /" + path + " ", 0) == 0 ? 1 : 0;
        return n;
    }

private:
    tarv::testing::TempDir dir_;
    int port_;
    tarv::testing::Peer peer_;
};

class Caches : public HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        Qvkline::RegisterHTTPTransports();
    }
    std::vector<std::string> Fetch(CertCache& cache, const std::string& url) {
        HxPKI::Context context;
        HxPKI::CabPrefContext prefs{HxUtil::CCab()};
        Certs out;
        cache.FetchFromURI(prefs, context, HxUtil::CText(url.c_str()), out);
        return out.ders;
    }
    std::string CacheFile(const std::string& url, const char* folder, const char* ext) {
        return QvkHandler::CacheFolder(folder) + "/" + QvkHandler::CacheFileName(Blob(url), ext);
    }
    int64_t now = 1'800'000'000;
    QvkHandler::Clock clock = [this] { return now; };
};

std::string Subjects(const std::string& p7c) {
    return RunShell("openssl pkcs7 -inform DER -in " + ShellQuote(p7c) +
                    " -print_certs -noout | grep subject | sort");
}

TEST_F(Caches, AnswersAreCachedInMemoryAndOnDiskForANewProcess) {
    const HxCrypt::CCert a = MakeCert("a", "/CN=Issuer A"), b = MakeCert("b", "/CN=Issuer B");
    const std::string aDer = Bytes(a.getEncoded()), bDer = Bytes(b.getEncoded());
    HttpPeer http;
    http.Put("one.cer", aDer);
    http.Put("two.pem", tarv::testing::ReadFile(Path("a.pem")) + "garbage between\n" +
                            tarv::testing::ReadFile(Path("b.pem")));
    RunShell("openssl crl2pkcs7 -nocrl -certfile " + ShellQuote(Path("a.pem")) + " -certfile " +
             ShellQuote(Path("b.pem")) + " -outform DER -out " + ShellQuote(Path("bundle.p7c")));
    http.Put("bundle.p7c", tarv::testing::ReadFile(Path("bundle.p7c")));
    struct Case {
        const char* path;
        std::vector<std::string> certs;
        const char* subjects;
    } cases[] = {{"one.cer", {aDer}, "subject=CN = Issuer A\n"},
                 {"two.pem", {aDer, bDer}, "subject=CN = Issuer A\nsubject=CN = Issuer B\n"},
                 {"bundle.p7c", {aDer, bDer}, "subject=CN = Issuer A\nsubject=CN = Issuer B\n"}};
    CertCache cache(clock);
    for (const Case& c : cases) {
        const std::string url = http.URL(c.path);
        EXPECT_EQ(Fetch(cache, url), c.certs) << c.path;
        EXPECT_EQ(Fetch(cache, url), c.certs) << c.path;
        EXPECT_EQ(http.Requests(c.path), 1) << c.path;
        const std::string file = CacheFile(url, "CertCache", ".p7c");
        EXPECT_EQ(Subjects(file), c.subjects) << c.path;
        // Another process has nothing in memory and reads the file.
        const pid_t child = fork();
        if (child == 0) {
            // A bundle is a SET OF certificates: DER sorts it.
            CertCache fresh(clock);
            std::vector<std::string> got = Fetch(fresh, url), want = c.certs;
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            _exit(got == want ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.path;
        EXPECT_EQ(http.Requests(c.path), 1) << c.path;
    }
    // A damaged cache file is a miss: the URL is asked again and the file replaced.
    const std::string url = http.URL("one.cer");
    tarv::testing::WriteFile(CacheFile(url, "CertCache", ".p7c"), "damaged");
    CertCache restarted(clock);
    EXPECT_EQ(Fetch(restarted, url), std::vector<std::string>{aDer});
    EXPECT_EQ(http.Requests("one.cer"), 2);
    EXPECT_EQ(Subjects(CacheFile(url, "CertCache", ".p7c")), "subject=CN = Issuer A\n");
}

// A profile folder whose name is outside ASCII holds the cache files, under its own name.
TEST_F(Caches, AProfileFolderOutsideAsciiHoldsTheCacheFiles) {
    const tarv::testing::TempDir dir;
    const std::filesystem::path profile = dir.Path() / "Prüfung";
    std::filesystem::create_directories(profile);
    std::optional<std::string> was;
    if (const char* home = std::getenv("TARVIX_HOME")) was = home;
    setenv("TARVIX_HOME", profile.c_str(), 1);
    const std::string folder = QvkHandler::CacheFolder("CertCache");
    HttpPeer http;
    const HxCrypt::CCert a = MakeCert("a", "/CN=Issuer A");
    http.Put("one.cer", Bytes(a.getEncoded()));
    CertCache cache(clock);
    const std::string url = http.URL("one.cer");
    EXPECT_EQ(Fetch(cache, url).size(), 1u);
    const std::string file = CacheFile(url, "CertCache", ".p7c");
    if (was)
        setenv("TARVIX_HOME", was->c_str(), 1);
    else
        unsetenv("TARVIX_HOME");
    EXPECT_EQ(folder.rfind(profile.string() + "/", 0), 0u) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    EXPECT_EQ(file.rfind(folder + "/", 0), 0u) << file;
    EXPECT_EQ(Subjects(file), "subject=CN = Issuer A\n");
}

TEST_F(Caches, AFailedURLWaits120Seconds) {
    HttpPeer http;
    http.Put("empty.pem", "-----BEGIN X509 CRL-----\nAAAA\n-----END X509 CRL-----\n");
    CertCache cache(clock);
    struct Case {
        const char* path;
        bool raises;
    } cases[] = {{"status/404", true}, {"empty.pem", false}};
    for (const Case& c : cases) {
        const std::string url = http.URL(c.path);
        const int64_t start = now;
        auto fetch = [&] {
            try {
                EXPECT_TRUE(Fetch(cache, url).empty()) << c.path;
                return false;
            } catch (const HxUtil::CErr&) {
                return true;
            }
        };
        EXPECT_EQ(fetch(), c.raises) << c.path;
        EXPECT_EQ(http.Requests(c.path), 1) << c.path;
        now = start + 60;
        EXPECT_FALSE(fetch()) << c.path;
        now = start + 120;
        EXPECT_FALSE(fetch()) << c.path;
        EXPECT_EQ(http.Requests(c.path), 1) << c.path;
        now = start + 121;
        EXPECT_EQ(fetch(), c.raises) << c.path;
        EXPECT_EQ(http.Requests(c.path), 2) << c.path;
        now = start + 1000;
    }
}

TEST_F(Caches, GoingOnlineNeedsTheUsersLeave) {
    HttpPeer http;
    std::vector<std::string> asked, prompts, failures;
    bool allow = false;
    CertCache cache(clock, [&](const std::string& url, const CHxText& prompt,
                               const CHxText& failure) {
        asked.push_back(url);
        prompts.push_back(Str(prompt));
        failures.push_back(Str(failure));
        return allow;
    });
    const std::string url = http.URL("nothing.cer");
    EXPECT_TRUE(Fetch(cache, url).empty());
    EXPECT_EQ(http.Requests("nothing.cer"), 0);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(asked[0], url);
    EXPECT_NE(prompts[0].find(url), std::string::npos) << prompts[0];
    EXPECT_EQ(prompts[0].find("%URL%"), std::string::npos);
    EXPECT_NE(failures[0].find(url), std::string::npos) << failures[0];
    // A refusal is no failure: the next call asks again.
    allow = true;
    EXPECT_THROW(Fetch(cache, url), HxUtil::CErr);
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_EQ(http.Requests("nothing.cer"), 1);
}

// The LDAP transport, recording the URLs it is given.
std::vector<std::string>& Recorded() {
    static std::vector<std::string> urls;
    return urls;
}
class RecordingLDAP : public HxUtil::CBase, public HxPKI::ITransport {
public:
    RecordingLDAP(const char* scheme, const char* kind)
        : real_(std::make_unique<Qvkline::CLDAPTransport>(scheme, kind)) {}
    HxPKI::ITransport* Clone() const override {
        return new RecordingLDAP(real_->GetScheme().c_str(), real_->GetKind().c_str());
    }
    HxUtil::STLBasicString GetScheme() const override { return real_->GetScheme(); }
    HxUtil::STLBasicString GetKind() const override { return real_->GetKind(); }
    void Send(HxPKI::Context& context, const HxPKI::URL& url, const HxUtil::IConstMem& request,
              Output& output, uint32_t timeout) override {
        Recorded().push_back(url.GetText().c_str());
        real_->Send(context, url, request, output, timeout);
    }

private:
    std::unique_ptr<Qvkline::CLDAPTransport> real_;
};
HxPKI::ITransport* NewRecordingLDAP(const char* scheme, const char* kind) {
    return new RecordingLDAP(scheme, kind);
}

TEST_F(Caches, DirectoryNamesTravelEscapedThroughTheLDAPTransport) {
    tarv::testing::RevocationPKI pki;
    const int port = tarv::testing::FreePort();
    tarv::testing::TempDir slapdDir;
    tarv::testing::Peer slapd(
        {"sh", (tarv::testing::RevocationScripts() / "slapd_peer.sh").string(),
         slapdDir.Path().string(), std::to_string(port), pki.File("ca.pem").parent_path().string()},
        slapdDir.Path(), port);
    ASSERT_TRUE(slapd.Running()) << slapd.Log();
    HxPKI::RegisterTransport("ldap", "CERT", &NewRecordingLDAP);
    Recorded().clear();
    HxUtil::CCab section;
    section.PutString("LDAP", ("127.0.0.1:" + std::to_string(port)).c_str());
    HxUtil::CCab sections;
    sections.PutCab("Orvane_ChainBuilder", section);
    HxPKI::CabPrefContext prefs(sections);
    HxPKI::Context context;
    CertCache cache(clock);

    // The CA's entry answers with its certificate and the forward certificate of its pair.
    const HxCrypt::CCert ca(Blob(tarv::testing::ReadFile(pki.File("ca.der"))));
    Certs found;
    cache.FetchFromDirectory(prefs, context, ca.getSubject(), found);
    ASSERT_FALSE(found.ders.empty());
    EXPECT_EQ(found.ders[0], Bytes(ca.getEncoded()));
    ASSERT_EQ(Recorded().size(), 1u);
    EXPECT_EQ(RunShell("ldapurl -H " + ShellQuote(Recorded()[0]) + " | grep '^dn:'"),
              "dn: cn=Test Root CA,o=Revocation Tests\n");

    struct Case {
        const char* subject; // openssl -subj
        const char* dn;      // RFC 4514, as ldapurl gives it back
    } cases[] = {
        {"/O=Comma, Inc./CN=A", "cn=A,o=Comma\\, Inc."},
        {"/CN=Plus\\+Minus", "cn=Plus\\+Minus"},
        {"/CN=a=b", "cn=a\\=b"},
        {"/CN=Say \"hi\"", "cn=Say \\\"hi\\\""},
        {"/CN=#hash", "cn=\\#hash"},
        {"/CN=Paren (x)?", "cn=Paren (x)?"},
        {"/CN=50%25 off", "cn=50%25 off"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const HxCrypt::CCert cert = MakeCert("s" + std::to_string(n++), c.subject);
        Certs none;
        cache.FetchFromDirectory(prefs, context, cert.getSubject(), none);
        EXPECT_TRUE(none.ders.empty()) << c.subject;
        const std::string url = Recorded().back();
        EXPECT_EQ(url.find('"'), std::string::npos) << url;
        EXPECT_EQ(url.find('?'), std::string::npos) << url;
        EXPECT_EQ(RunShell("ldapurl -H " + ShellQuote(url) + " | grep '^dn:'"),
                  std::string("dn: ") + c.dn + "\n")
            << url;
    }
    EXPECT_EQ(Recorded().size(), 1 + std::size(cases));
    // Without a server in the preferences nothing is asked.
    HxPKI::CabPrefContext none{HxUtil::CCab()};
    Certs nothing;
    cache.FetchFromDirectory(none, context, ca.getSubject(), nothing);
    EXPECT_EQ(Recorded().size(), 1 + std::size(cases));
}

// --- CRL cache ---

class CRLCaches : public HandlerTest {
protected:
    // A CRL from openssl ca -gencrl of a new CA, revoking the serials 1 to revoked.
    HxCrypt::CRL MakeCRL(const std::string& name, int revoked) {
        MakeCert(name, "/CN=CRL Cache CA " + name,
                 {"basicConstraints=critical,CA:TRUE", "keyUsage=cRLSign,keyCertSign"});
        std::string index;
        for (int i = 1; i <= revoked; ++i) {
            char line[128];
            std::snprintf(
                line, sizeof line,
                "R\t300101000000Z\t250101000000Z,keyCompromise\t%06X\tunknown\t/CN=Revoked %d\n", i,
                i);
            index += line;
        }
        tarv::testing::WriteFile(Path("index.txt"), index);
        tarv::testing::WriteFile(Path("crlnumber"), "01\n");
        tarv::testing::WriteFile(Path("ca.cnf"),
                                 "[ca]\ndefault_ca=c\n[c]\ndatabase=" + Path("index.txt") +
                                     "\ncrlnumber=" + Path("crlnumber") +
                                     "\ndefault_md=sha256\ndefault_crl_days=30\n");
        RunShell("openssl ca -batch -gencrl -config " + ShellQuote(Path("ca.cnf")) + " -keyfile " +
                 ShellQuote(Path(name + ".key")) + " -cert " + ShellQuote(Path(name + ".pem")) +
                 " -out " + ShellQuote(Path(name + ".crl.pem")) + " 2>&1");
        RunShell("openssl crl -in " + ShellQuote(Path(name + ".crl.pem")) + " -outform DER -out " +
                 ShellQuote(Path(name + ".crl")));
        return HxCrypt::CRL(Blob(tarv::testing::ReadFile(Path(name + ".crl"))));
    }
    static HxPKI::CabPrefContext Lifetime(std::optional<int32_t> seconds) {
        HxUtil::CCab section;
        if (seconds) section.PutInt("RevokeInfoCacheLifeTime", *seconds);
        HxUtil::CCab sections;
        if (seconds) sections.PutCab("HxPKI", section);
        return HxPKI::CabPrefContext(sections);
    }
    int64_t now = 1'800'000'000;
    QvkHandler::Clock clock = [this] { return now; };
};

TEST_F(CRLCaches, LargeCRLsRoundTripByIssuerAndByURL) {
    // About 200 KiB.
    const HxCrypt::CRL crl = MakeCRL("big", 6000);
    ASSERT_GT(crl.getDER().Size(), 200u * 1024);
    CRLCache cache(clock);
    HxPKI::CabPrefContext prefs = Lifetime(std::nullopt);
    const HxUtil::CText url("http://crl.example/big.crl");
    cache.Store(prefs, crl);
    cache.StoreByURI(prefs, url, crl);
    CRLs byIssuer, byURL;
    cache.FindByDN(prefs, crl.getIssuer(), byIssuer);
    cache.FindByURI(prefs, url, byURL);
    EXPECT_EQ(byIssuer.ders, std::vector<std::string>{Bytes(crl.getDER())});
    EXPECT_EQ(byURL.ders, std::vector<std::string>{Bytes(crl.getDER())});
    // The files are the CRL's DER, which openssl reads.
    const std::string file = QvkHandler::CacheFolder("CRLCache") + "/" +
                             QvkHandler::CacheFileName(Blob("http://crl.example/big.crl"), ".crl");
    EXPECT_NE(RunShell("openssl crl -inform DER -in " + ShellQuote(file) + " -noout -issuer"), "");
    // A garbage file is a miss, and the next store replaces it.
    tarv::testing::WriteFile(file, std::string(70000, 'x'));
    CRLs garbage;
    cache.FindByURI(prefs, url, garbage);
    EXPECT_TRUE(garbage.ders.empty());
    cache.StoreByURI(prefs, url, crl);
    CRLs again;
    cache.FindByURI(prefs, url, again);
    EXPECT_EQ(again.ders.size(), 1u);
    // Nothing cached under another name.
    CRLs other;
    cache.FindByURI(prefs, HxUtil::CText("http://crl.example/other.crl"), other);
    EXPECT_TRUE(other.ders.empty());
}

TEST_F(CRLCaches, FreshnessTable) {
    const HxCrypt::CRL crl = MakeCRL("small", 0);
    CRLCache cache(clock);
    HxPKI::CabPrefContext absent = Lifetime(std::nullopt);
    cache.Store(absent, crl);
    const std::string file =
        QvkHandler::CacheFolder("CRLCache") + "/" +
        QvkHandler::CacheFileName(HxCrypt::EncodeToBlob(crl.getIssuer()), ".crl");
    ASSERT_TRUE(std::filesystem::exists(file));
    constexpr int64_t kDays = 10 * 86400;
    struct Case {
        std::optional<int32_t> lifetime;
        int64_t age; // seconds before now; negative: a file dated after now
        bool served;
    } cases[] = {
        {std::nullopt, kDays, true},
        {0, 0, true},
        {0, 1, false},
        {0, -100, true},
        {-1, kDays, true},
        {0x7FFFFFFF, kDays, true},
        {3600, 3600, true},
        {3600, 3601, false},
        {3600, -5, true},
        {0x7FFFFFFE, kDays, true},
    };
    for (const Case& c : cases) {
        RunShell("touch -d @" + std::to_string(now - c.age) + " " + ShellQuote(file));
        CRLs out;
        HxPKI::CabPrefContext prefs = Lifetime(c.lifetime);
        cache.FindByDN(prefs, crl.getIssuer(), out);
        EXPECT_EQ(out.ders.size(), c.served ? 1u : 0u)
            << (c.lifetime ? *c.lifetime : -999) << " age " << c.age;
    }
}

} // namespace
