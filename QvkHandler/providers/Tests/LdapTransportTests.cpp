// The LDAP transport against slapd (tests/support/revocation/slapd_peer.sh): which attributes
// it asks for, which entry's values it puts out, crossCertificatePair values split into
// their certificates, escaped names, and the bounds of a search.
#include "ProviderTestSupport.h"

#include <QvkHandler/Transports.h>

#include <HxPKI/Context.h>
#include <HxPKI/URL.h>

#include <HostTestNet.h>

using namespace providertest;

namespace {

class LdapTransport : public ProviderTest {
protected:
    void SetUp() override {
        ProviderTest::SetUp();
        Qvkline::RegisterLDAPTransports();
    }
    struct Result {
        std::vector<Bytes> answers;
        Caught failure;
    };
    Result Run(const std::string& url, const char* kind) {
        Result r;
        BlobList out;
        r.failure = CatchAll([&] {
            HxPKI::URL u(url.c_str());
            std::unique_ptr<HxPKI::ITransport> t(HxPKI::CreateTransport("ldap", kind));
            HxPKI::Context context;
            t->Send(context, u, HxUtil::CMemBlob(), out, 0);
        });
        r.answers = out.blobs;
        return r;
    }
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
        {"scope in upper case: the base object only",
         base + "/?certificateRevocationList?SUB?(cn=Test%20Root%20CA)", "CRL", {}},
        {"three entries: the first one's values", base + "/ou=Lists,o=Revocation%20Tests??one", "CRL", {crl}},
        {"more entries than a search may return", base + "/ou=Many,o=Revocation%20Tests??one", "CRL", {}},
        {"no such entry", base + "/cn=Nobody,o=Revocation%20Tests", "CRL", {}},
        {"user and password in the address: still anonymous",
         "ldap://admin:unused@127.0.0.1:" + std::to_string(slapd.Port()) + caDN, "CRL", {crl}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Run(c.url, c.kind);
        EXPECT_EQ(r.failure.what, "");
        EXPECT_EQ(r.answers, c.answers);
    }
}

TEST_F(LdapTransport, DirectoryFailuresAreSilentOfflineIsNot) {
    const int closed = tarv::testing::FreePort();
    Result none = Run("ldap://127.0.0.1:" + std::to_string(closed) + "/o=x", "CRL");
    EXPECT_EQ(none.failure.what, "");
    EXPECT_TRUE(none.answers.empty());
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
