// The LDAP transport against slapd (tests/support/revocation/slapd_peer.sh): which attributes
// it asks for, which entry's values it puts out, crossCertificatePair values split into
// their certificates, escaped names, and the bounds of a search; a CRL fetch that finds no
// value fails and says the server and the cause, a certificate fetch finds nothing.
#include "ProviderTestSupport.h"

#include <QvkHandler/Transports.h>

#include <HxPKI/Context.h>
#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxPKI/ServerNotice.h>
#include <HxPKI/URL.h>
#include <HxUtil/Logger.h>

#include <HostTestNet.h>

using namespace providertest;

namespace {

struct Lines : HxUtil::ILoggerSink {
    explicit Lines(std::vector<std::string>& out) : out(&out) {}
    void Write(const HxUtil::IConstText& line) override { out->push_back(HxUtil::ToString(line).c_str()); }
    void WriteIndent(uint32_t) override {}
    std::vector<std::string>* out;
};

class LdapTransport : public ProviderTest {
protected:
    void SetUp() override {
        ProviderTest::SetUp();
        Qvkline::RegisterLDAPTransports();
        log_ = std::make_unique<HxUtil::Logger>(1024);
        HxUtil::CHolderPtr<HxUtil::ILoggerSink> sink(new Lines(lines_));
        log_->AddSink(sink);
        HxPKI::SetRevocationLog(log_.get());
    }
    void TearDown() override {
        HxPKI::SetRevocationLog(nullptr);
        ProviderTest::TearDown();
    }
    struct Result {
        std::vector<Bytes> answers;
        Caught failure;
        std::vector<std::string> said; // the warnings of the fetch
    };
    Result Run(const std::string& url, const char* kind) {
        Result r;
        BlobList out;
        HxPKI::ForgetServerFailures();
        lines_.clear();
        r.failure = CatchAll([&] {
            HxPKI::URL u(url.c_str());
            std::unique_ptr<HxPKI::ITransport> t(HxPKI::CreateTransport("ldap", kind));
            HxPKI::Context context;
            t->Send(context, u, HxUtil::CMemBlob(), out, 0);
        });
        r.answers = out.blobs;
        r.said = lines_;
        return r;
    }

private:
    std::unique_ptr<HxUtil::Logger> log_;
    std::vector<std::string> lines_;
};

TEST_F(LdapTransport, SearchesAsTheUrlSays) {
    RevocationPKI& pki = SharedPKI();
    SlapdPeer slapd(pki);
    const Bytes crl = pki.Read("ca.crl.der"), ca = pki.Read("ca.der"), responder = pki.Read("responder.der");
    const std::string base = slapd.Base();
    const std::string caDN = "/cn=Test%20Root%20CA,o=Revocation%20Tests";
    struct Case {
        const char* name;
        std::string url;
        const char* kind;
        std::vector<Bytes> answers; // in order
    } cases[] = {
        {"DN only, CRL: certificateRevocationList of the base object", base + caDN, "CRL", {crl}},
        {"cACertificate asked: the defaults stay away", base + caDN + "?cACertificate", "CERT", {ca}},
        {"CERT defaults: the certificate, then the pair forward first", base + caDN, "CERT",
         {ca, ca, responder}},
        {"a pair with only its reverse certificate",
         base + "/cn=Reverse%20Only,o=Revocation%20Tests?crossCertificatePair", "CERT", {responder}},
        {"empty DN, two attributes, subtree and filter",
         base + "/?authorityRevocationList;binary,certificateRevocationList?sub?(cn=Test%20Root%20CA)",
         "CRL", {crl, crl}},
        {"three entries: the first one's values", base + "/ou=Lists,o=Revocation%20Tests??one", "CRL", {crl}},
        {"user and password in the address: still anonymous",
         "ldap://admin:unused@127.0.0.1:" + std::to_string(slapd.Port()) + caDN, "CRL", {crl}},
        {"no such certificate: nothing found", base + "/cn=Nobody,o=Revocation%20Tests", "CERT", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Run(c.url, c.kind);
        EXPECT_EQ(r.failure.what, "");
        EXPECT_EQ(r.answers, c.answers);
        EXPECT_EQ(r.said, std::vector<std::string>());
    }
}

// A CRL fetch that brings no CRL is no revocation information: it fails, and the user reads
// the server and the cause once.
TEST_F(LdapTransport, CRLFetchesWithoutAValueFailAndSayWhy) {
    RevocationPKI& pki = SharedPKI();
    SlapdPeer slapd(pki);
    const std::string base = slapd.Base();
    const std::string closed = "ldap://127.0.0.1:" + std::to_string(tarv::testing::FreePort());
    struct Case {
        std::string url, cause;
    } cases[] = {
        {base + "/cn=Nobody,o=Revocation%20Tests", "the directory has no such entry"},
        {base + "/?certificateRevocationList?SUB?(cn=Test%20Root%20CA)",
         "the directory has no entry (the root)"},
        {base + "/ou=Many,o=Revocation%20Tests??one", "the search failed: Size limit exceeded (4)"},
        {closed + "/o=x", "cannot connect (refused, or no route to the host)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Result r = Run(c.url, "CRL");
        EXPECT_NE(r.failure.code, 0u);
        EXPECT_TRUE(r.answers.empty());
        const HxUtil::STLBasicString text = HxPKI::URL(c.url.c_str()).GetDisplayText();
        const std::string display(text.data(), text.size());
        EXPECT_EQ(r.said, std::vector<std::string>{"CRL server " + display + " (LDAP): " + c.cause});
    }
}

TEST_F(LdapTransport, OfflineFailsAtOnce) {
    const int closed = tarv::testing::FreePort();
    tarv::host::net::SetOnline(false);
    EXPECT_EQ(Run("ldap://127.0.0.1:" + std::to_string(closed) + "/o=x", "CRL").failure.code,
              Qvkline::TransportError::kNotConnected);
}

// The bound of an answer, at a small bound: the CA's entry holds more than 300 bytes, so its
// search fails as too large, while the same search passes under the default bound; and the
// three entries of ou=Lists, each one smaller than the bound, fail together.
TEST_F(LdapTransport, AnswersPastTheBoundFail) {
    RevocationPKI& pki = SharedPKI();
    SlapdPeer slapd(pki);
    const std::string url = slapd.Base() + "/cn=Test%20Root%20CA,o=Revocation%20Tests";
    const std::string lists = slapd.Base() + "/ou=Lists,o=Revocation%20Tests??one";
    const Bytes crl = pki.Read("ca.crl.der"), ca = pki.Read("ca.der");
    ASSERT_GT(ca.size(), 300u);
    ASSERT_GT(crl.size(), 300u);
    const auto crlAndAHalf = static_cast<uint32_t>(crl.size() + crl.size() / 2);
    struct Case {
        const std::string& url;
        const char* kind;
        uint32_t bound;
        bool passes;
    } cases[] = {{url, "CRL", Qvkline::kMaxAnswerSize, true}, {url, "CERT", Qvkline::kMaxAnswerSize, true},
                 {url, "CERT", 300, false}, {url, "CRL", 64, false},
                 {url, "CERT", static_cast<uint32_t>(3 * ca.size() + 2000), true},
                 {lists, "CRL", crlAndAHalf, false},
                 {lists, "CRL", static_cast<uint32_t>(3 * crl.size() + 1000), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.kind + " " + std::to_string(c.bound));
        Qvkline::SetLDAPMaxAnswer(c.bound);
        Result r = Run(c.url, c.kind);
        EXPECT_EQ(r.failure.code, c.passes ? 0u : Qvkline::TransportError::kService)
            << r.failure.what;
        EXPECT_EQ(r.answers.empty(), !c.passes);
    }
    Qvkline::SetLDAPMaxAnswer(Qvkline::kMaxAnswerSize);
}

} // namespace
