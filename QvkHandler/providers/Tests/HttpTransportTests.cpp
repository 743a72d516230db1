// The HTTP transport over the stand-in host's network service, against a python3 HTTP peer
// (tests/support/revocation/http_peer.py) and `openssl s_server -WWW` for HTTPS, both on
// 127.0.0.1 with free ports and folders of their own.
#include "ProviderTestSupport.h"
#include "SecretForms.h"

#include <QvkHandler/Transports.h>

#include <HxPKI/Context.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/URL.h>

#include <HostTestCore.h>
#include <HostTestNet.h>
#include <HostTestUser.h>

#include <TarvInetAxesHFT.h>
#include <TarvLimits.h>

using namespace providertest;
namespace net = tarv::host::net;

namespace {

class HttpTransport : public ProviderTest {
protected:
    void SetUp() override {
        ProviderTest::SetUp();
        Qvkline::RegisterHTTPTransports();
        Qvkline::SetHTTPCredentialServices({});
    }
    // The answers of one exchange, and its failure.
    struct Result {
        std::vector<Bytes> answers;
        Caught failure;
    };
    Result Run(const std::string& url, const char* kind, const Bytes& body = {},
               uint32_t timeout = 0) {
        Result r;
        BlobList out;
        r.failure = CatchAll([&] {
            HxPKI::URL u(url.c_str());
            std::unique_ptr<HxPKI::ITransport> t(HxPKI::CreateTransport(u.GetScheme().c_str(), kind));
            HxUtil::CMemBlob request(body.data(), static_cast<uint32_t>(body.size()));
            HxPKI::Context context;
            t->Send(context, u, request, out, timeout);
        });
        r.answers = out.blobs;
        EXPECT_EQ(net::OpenTransfers(), 0u);
        EXPECT_EQ(net::OpenConnections(), 0u);
        EXPECT_EQ(net::ServiceUsers(), 0);
        return r;
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(http.Port()); }
    HttpPeer http;
};

TEST_F(HttpTransport, AnswersArriveWholeInPiecesOf1K) {
    struct Case {
        size_t size;
        uint64_t reads;
    } cases[] = {{0, 1}, {1, 1}, {1023, 1}, {1024, 2}, {2048, 3}, {3000, 3}, {70000, 69}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        tarv::host::Host::Get().ClearLogs();
        const uint64_t before = tarv::host::Host::Get().CallCount("InetAxes", TarvInetAxes::kReadAsync);
        Result r = Run(Base() + "/bytes/" + std::to_string(c.size), "CRL");
        ASSERT_EQ(r.failure.what, "");
        ASSERT_EQ(r.answers.size(), 1u);
        EXPECT_EQ(r.answers[0], Pattern(c.size));
        EXPECT_EQ(tarv::host::Host::Get().CallCount("InetAxes", TarvInetAxes::kReadAsync) - before,
                  c.reads);
    }
    const net::Exchange& last = net::Exchanges().back();
    EXPECT_EQ(last.method, "GET");
    EXPECT_EQ(last.timeout, 60000) << "a CRL fetch with time-out 0";
}

TEST_F(HttpTransport, StatusesAndServiceFailuresAsOneTable) {
    const int closed = tarv::testing::FreePort();
    struct Case {
        const char* name;
        std::string url;
        const char* kind;
        uint32_t code;      // of a SimpleException; 0: none
        int32_t efsStatus;  // of an EFSErrorException; 0: none
        size_t answers;
    } cases[] = {
        {"404", Base() + "/status/404", "CRL", 0x3000010c, 0, 1},
        {"500 keeps its body", Base() + "/status/500", "CRL", 0, 500, 1},
        {"401 without credentials", Base() + "/status/401", "CERT", 0, 401, 1},
        {"POST 500 with an empty body", Base() + "/status/500", "OCSP", 0, 500, 0},
        {"nobody listening", "http://127.0.0.1:" + std::to_string(closed) + "/x", "CRL", 0x40000103, 0, 1},
        {"unknown host", "http://no-such-host.invalid/x", "CRL", 0x4000010e, 0, 1},
        {"redirect to ftp", Base() + "/redirect/ftp://127.0.0.1/x", "CRL", 0x4000010a, 0, 1},
        {"redirect within http", Base() + "/redirect/bytes/5", "CRL", 0, 0, 1},
        {"empty address", "", "CRL", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = c.url.empty() ? Result{} : Run(c.url, c.kind, Bytes(10, 1));
        EXPECT_EQ(r.failure.code, c.code) << r.failure.what;
        EXPECT_EQ(r.failure.httpStatus, c.efsStatus) << r.failure.what;
        EXPECT_EQ(r.answers.size(), c.answers);
    }
    Result body = Run(Base() + "/status/500", "CRL");
    ASSERT_EQ(body.answers.size(), 1u);
    EXPECT_EQ(std::string(body.answers[0].begin(), body.answers[0].end()), "status 500");
    EXPECT_EQ(body.failure.serviceCode, 0);
}

TEST_F(HttpTransport, PostsCarryTheKindsContentTypeAndTimeOut) {
    const Bytes request = Pattern(3000);
    struct Case {
        const char* kind;
        const char* type;
        uint32_t timeout;
        int32_t expected;
    } cases[] = {{"OCSP", "application/ocsp-request", 0, 60000},
                 {"SOAP", "application/soap+xml", 0, 60000},
                 {"TSP", "application/timestamp-query", 0, 30000},
                 {"OCSP", "application/ocsp-request", 0x80000000u, 0},
                 {"OCSP", "application/ocsp-request", 1234, 1234}};
    net::SetTrustAnswer(1, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.timeout));
        Result r = Run(Base() + "/echo", c.kind, request, c.timeout);
        ASSERT_EQ(r.failure.what, "");
        ASSERT_EQ(r.answers.size(), 1u);
        EXPECT_EQ(r.answers[0], request);
        EXPECT_EQ(net::Exchanges().back().timeout, c.expected);
        EXPECT_EQ(net::Exchanges().back().connectionTimeout, 30000);
        const std::string log = http.Requests();
        const std::string last = log.substr(log.rfind("POST /echo"));
        EXPECT_NE(last.find(std::string("Content-Type: ") + c.type), std::string::npos) << last;
        EXPECT_NE(last.find("Content-Length: 3000"), std::string::npos) << last;
        EXPECT_NE(last.find("User-Agent: QvkHandler"), std::string::npos) << last;
    }
}

TEST_F(HttpTransport, OfflineAndRefusedTimeStampsSendNothing) {
    net::SetOnline(false);
    const size_t before = net::Exchanges().size();
    EXPECT_EQ(Run(Base() + "/bytes/5", "CRL").failure.code, 0x40000103u);
    net::SetOnline(true);
    net::SetTrustAnswer(0, true);
    Result refused = Run(Base() + "/echo", "TSP", Bytes(4, 2));
    EXPECT_EQ(refused.failure.code, 0x10000014u);
    EXPECT_EQ(net::Exchanges().size(), before);
    ASSERT_EQ(net::TrustQuestions().size(), 1u);
    EXPECT_EQ(net::TrustQuestions()[0].url, Base() + "/echo");
    EXPECT_EQ(net::ServiceUsers(), 0);
}

TEST_F(HttpTransport, CredentialsFromTheAddressNeverShow) {
    Bytes page = Pattern(100);
    http.Put("page", page);
    const std::string url = "http://alice:secret@127.0.0.1:" + std::to_string(http.Port()) + "/auth/page";
    Result r = Run(url, "CRL");
    ASSERT_EQ(r.failure.what, "");
    EXPECT_EQ(r.answers.at(0), page);
    EXPECT_EQ(net::Exchanges().back().url.find("alice"), std::string::npos);
    ASSERT_FALSE(net::CredentialStore().empty());
    const net::StoredCredentials& stored = net::CredentialStore().back();
    EXPECT_EQ(stored.host, "127.0.0.1");
    EXPECT_EQ(stored.realm, "Tests");
    EXPECT_EQ(stored.user, "");
    EXPECT_EQ(stored.password, "");
    for (const auto& call : tarv::host::Host::Get().Calls())
        EXPECT_EQ(secretforms::FormIn(call.args, "secret"), "") << call.table << " " << call.entry;

    // Wrong credentials in the address: the user is asked, and may cancel; the server's
    // refusal of the stored login is then the failure, not a cancel.
    const std::string wrong = "http://alice:wrong@127.0.0.1:" + std::to_string(http.Port()) + "/auth/page";
    int asked = 0;
    Qvkline::SetHTTPCredentialServices({[&](const Qvkline::AuthenticationRequest& q, std::string&,
                                            HxUtil::SecretBytes&) {
        ++asked;
        EXPECT_EQ(q.realm, "Tests");
        EXPECT_EQ(q.attempt, 1);
        return false;
    }, nullptr});
    Result cancelled = Run(wrong, "CRL");
    EXPECT_FALSE(cancelled.failure.cancel) << cancelled.failure.what;
    EXPECT_NE(cancelled.failure.what.find("0x40000108"), std::string::npos)
        << cancelled.failure.what;
    EXPECT_EQ(asked, 1);
    // ... or give the right ones.
    Qvkline::SetHTTPCredentialServices({[&](const Qvkline::AuthenticationRequest&, std::string& user,
                                            HxUtil::SecretBytes& password) {
        user = "alice";
        password = HxUtil::SecretBytes(std::string_view("secret"));
        return true;
    }, nullptr});
    Result given = Run(wrong, "CRL");
    EXPECT_EQ(given.failure.what, "");
    EXPECT_EQ(given.answers.at(0), page);
}

TEST_F(HttpTransport, CancelStopsTheExchange) {
    http.Put("late", Pattern(10));
    tarv::host::ui::SetStopRequested(true);
    Result stopped = Run(Base() + "/slow/1/late", "CRL");
    EXPECT_TRUE(stopped.failure.cancel);
    tarv::host::ui::SetStopRequested(false);

    // A slow answer shows the progress window; its cancel button ends the exchange.
    net::SetProgressCancel(true);
    Result slow = Run(Base() + "/slow/4/late", "CRL");
    EXPECT_TRUE(slow.failure.cancel) << slow.failure.what;
    ASSERT_EQ(net::ProgressWindows().size(), 1u);
    EXPECT_TRUE(net::ProgressWindows()[0].ended);
    EXPECT_EQ(net::ProgressWindows()[0].texts.size(), 1u);
}

TEST_F(HttpTransport, HttpsChecksChainAndHostName) {
    RevocationPKI& pki = SharedPKI();
    net::SetCABundle(pki.Path("ca.pem"));
    const Bytes crl = pki.Read("ca.crl.der");
    struct Case {
        const char* cert;
        uint32_t code;
    } cases[] = {{"server", 0}, {"wrong", 0x4000010c}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cert);
        TlsPeer https(pki, c.cert);
        https.Put("ca.crl", crl);
        Result r = Run("https://127.0.0.1:" + std::to_string(https.Port()) + "/ca.crl", "CRL");
        EXPECT_EQ(r.failure.code, c.code) << r.failure.what;
        if (!c.code) {
            EXPECT_EQ(r.answers.at(0), crl);
        }
    }
    net::SetCABundle("");
}

// The service's bound on an answer, at a small bound: an answer of that size passes, one byte
// more fails, and so does one without end, for a fetch and a post alike.
TEST_F(HttpTransport, AnswersPastTheServicesBoundFail) {
    net::SetMaxAnswer(10000);
    struct Case {
        const char* path;
        const char* kind;
        bool passes;
    } cases[] = {{"/bytes/10000", "CRL", true}, {"/bytes/9999", "CERT", true},
                 {"/bytes/10001", "CRL", false}, {"/bytes/200000", "CERT", false},
                 {"/endless", "CRL", false},      {"/endless", "OCSP", false},
                 {"/endless", "TSP", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.kind);
        if (std::string(c.kind) == "TSP") net::SetOnlineAccess(true);
        Result r = Run(Base() + c.path, c.kind, Bytes(10, 1));
        EXPECT_EQ(r.failure.code, c.passes ? 0u : Qvkline::TransportError::kService)
            << r.failure.what;
        if (c.passes) {
            ASSERT_EQ(r.answers.size(), 1u);
            EXPECT_EQ(r.answers[0].size(), std::stoul(std::string(c.path).substr(7)));
        } else if (!r.answers.empty()) {
            EXPECT_LE(r.answers[0].size(), 10000u) << "no more than the bound reached the caller";
        }
    }
    net::SetMaxAnswer(kTarvMaxObjectSize);
}

// A time-out of 0x7FFFFFFF ms or more is no "no limit": the service keeps its own bound.
TEST_F(HttpTransport, TimeOutsWithoutEndAreBounded) {
    for (uint32_t timeout : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(timeout);
        EXPECT_EQ(Run(Base() + "/echo", "OCSP", Bytes(10, 1), timeout).failure.code, 0u);
        const net::Exchange& last = net::Exchanges().back();
        EXPECT_EQ(last.timeout, 0);
        EXPECT_GT(last.boundMs, 0);
        EXPECT_LE(last.boundMs, 10 * 60 * 1000);
    }
    Run(Base() + "/echo", "OCSP", Bytes(10, 1), 5000);
    EXPECT_EQ(net::Exchanges().back().boundMs, 5000);
}

TEST_F(HttpTransport, UnknownServiceCodesAndHugeAnswersFail) {
    EXPECT_EQ(Run(Base() + "/huge", "CRL").failure.code, Qvkline::TransportError::kService);
    // A completion with a code the transport does not know: the partial answer is no success.
    tarv::host::Host::Get().Define<&FailingRead>("InetAxes", TarvInetAxes::kReadAsync);
    EXPECT_EQ(Run(Base() + "/bytes/10", "CRL").failure.code, Qvkline::TransportError::kService);
}

} // namespace
