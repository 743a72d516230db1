// The engine validates signatures it made: the status table of digest and identity (valid,
// one byte changed, untrusted root, expired signer, the user's own ID), and revoked and valid
// signers told apart by `openssl ocsp` answering on 127.0.0.1, or by the CA's CRL, which the
// CRL cache folder keeps for the next run.
#include "EngineTestSupport.h"

#include "Peers.h"

#include "CSubPluginPrefs.h"

#include <HostTestViewer.h>

#include <QvkHandler/HandlerCaches.h>
#include <QvkHandler/Transports.h>

#include <filesystem>

using namespace enginetest;
using namespace sigtest;

namespace {

TEST_F(EngineTest, ValidationTable) {
    struct Case {
        const char* name;
        const char* id;     // the signer's file
        bool trustRoot;     // the test root trusted for the run
        bool changeByte;    // one signed byte changed after signing
        bool signerIsOwnID; // the signer's file stays among the user's IDs
        int32_t digest, idPriv;
    } cases[] = {
        // No revocation information: the identity is assumed valid.
        {"valid", "user", true, false, false, 7, 11},
        {"one byte changed", "user", true, true, false, 6, 11},
        {"untrusted root", "user", false, false, false, 7, 5},
        {"expired signer", "expired", true, false, false, 7, 3},
        {"own ID", "user", true, false, true, 7, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewEngine();
        ASSERT_TRUE(AddFile(c.id));
        LogIn(c.id);
        // No choice takes an ID that is not valid now: the signing dialog's login makes it the
        // current ID instead.
        SignerRequest request(2, 4, "");
        ASSERT_EQ(engine->LoginAndPrepareSigning(&request.rec, false, engine->DigitalIDs().at(0),
                                                 Password(c.id)),
                  1);
        const std::string path = Copy("form.pdf", std::string(c.id) + ".pdf");
        SignOptions o;
        o.kind = 2;
        o.password = std::string(c.id) + "-pass";
        ASSERT_TRUE(SignWithEngine(path, o).begun) << Exception();
        if (c.changeByte) ChangeSignedByte(path);
        NewEngine();
        if (c.signerIsOwnID) {
            ASSERT_TRUE(AddFile(c.id));
        }
        QvkHandler::SetTrustedCertificates(c.trustRoot
                                               ? std::vector<HxUtil::CMemBlob>{ids.Der("root.der")}
                                               : std::vector<HxUtil::CMemBlob>{});
        const Status s = ValidateWithEngine(path);
        EXPECT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.digest, c.digest);
        EXPECT_EQ(s.idPriv, c.idPriv);
        EXPECT_TRUE(s.session);
        EXPECT_EQ(s.chain0, ReadFile(ids.Path(std::string(c.id) + ".der"))) << "the signer first";
    }
}

} // namespace

namespace {

// The revocation tests' PKI, whose leaves name an OCSP responder on a port of this run; each
// leaf becomes a digital-ID file with the password "<leaf>-pass".
class EngineRevocation : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Qvkline::SetHTTPCredentialServices({});
        for (const char* leaf : {"good", "revoked"})
            tarv::testing::RunShell("openssl pkcs12 -export -legacy -inkey " +
                                    Quote(pki().Path(std::string(leaf) + ".key")) + " -in " +
                                    Quote(pki().Path(std::string(leaf) + ".pem")) + " -certfile " +
                                    Quote(pki().Path("ca.pem")) + " -name " + leaf +
                                    " -passout pass:" + leaf + "-pass -out " +
                                    Quote(pki().Path(std::string(leaf) + ".p12")));
    }
    static int OcspPort() {
        static const int port = tarv::testing::FreePort();
        return port;
    }
    static int HttpPort() {
        static const int port = tarv::testing::FreePort();
        return port;
    }
    static tarv::testing::RevocationPKI& pki() {
        static tarv::testing::RevocationPKI p(HttpPort(), OcspPort(), tarv::testing::FreePort());
        return p;
    }
    static HxUtil::CMemBlob CaDer() {
        const std::vector<uint8_t> b = pki().Read("ca.der");
        return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
    }
    // `openssl ocsp -index` behind the HTTP peer, answering at the leaves' address.
    std::unique_ptr<tarv::testing::Peer> StartResponder() {
        for (const char* f : {"ca.pem", "ocsp-index.txt", "responder.pem", "responder.key"})
            WriteFile(responder_.Path() / f, ReadFile(pki().Path(f)));
        WriteFile(responder_.Path() / "ocsp-signer", "responder");
        WriteFile(responder_.Path() / "ocsp-args", "");
        return HttpPeer(responder_.Path(), OcspPort());
    }
    static std::unique_ptr<tarv::testing::Peer> HttpPeer(const std::filesystem::path& folder,
                                                         int port) {
        return std::make_unique<tarv::testing::Peer>(
            std::vector<std::string>{"/usr/bin/python3",
                                     (tarv::testing::RevocationScripts() / "http_peer.py").string(),
                                     std::to_string(port)},
            folder, port);
    }
    void SignAs(const std::string& leaf, const std::string& path) {
        NewEngine();
        ASSERT_TRUE(QvkHandler::AddDigitalIDFile(pki().Path(leaf + ".p12"),
                                                 osutil::SecretBytes(leaf + "-pass")));
        QvkHandler::SetTrustedCertificates({CaDer()});
        SignOptions o;
        o.kind = 2;
        o.password = leaf + "-pass";
        ASSERT_TRUE(SignWithEngine(path, o).begun) << Exception();
    }

    tarv::testing::ScratchDir responder_;
};

TEST_F(EngineRevocation, TheResponderDecidesRevokedAndValid) {
    // Signed while the responder is away (the signer's revocation cannot be told).
    const std::string revoked = Copy("form.pdf", "revoked.pdf");
    const std::string good = Copy("form.pdf", "good.pdf");
    SignAs("revoked", revoked);
    SignAs("good", good);
    std::unique_ptr<tarv::testing::Peer> responder = StartResponder();
    ASSERT_TRUE(responder->Running()) << responder->Log();
    struct Case {
        const std::string* path;
        int32_t idPriv;
    } cases[] = {{&revoked, 4}, {&good, 12}};
    // The evidence and the revocation log go back to the user, as the host allows.
    CQvkHandlerPrefs prefs;
    prefs.PutBool("QvkHandler:ReturnRevInfoToUser", true);
    tarv::host::sig::SetFeatureQuery(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.path);
        NewEngine();
        QvkHandler::SetTrustedCertificates({CaDer()});
        const Status s = ValidateWithEngine(*c.path);
        EXPECT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.digest, 7);
        EXPECT_EQ(s.idPriv, c.idPriv);
        EXPECT_EQ(s.ocspEvidence, 1) << "the responder's answer";
        EXPECT_GT(s.logLines, 0);
    }
    const std::string requests = ReadFile(responder_.Path() / "requests.log");
    EXPECT_NE(requests.find("application/ocsp-request"), std::string::npos) << requests;
}

// With the responder away the CA's CRL, fetched from the address the leaves name, decides; the
// CRL cache folder keeps it as fetched, and it decides again in the next run with its server
// gone too.
TEST_F(EngineRevocation, TheFetchedCRLDecidesAndIsKeptForTheNextRun) {
    const std::string revoked = Copy("form.pdf", "revoked.pdf");
    SignAs("revoked", revoked);
    tarv::testing::ScratchDir served;
    WriteFile(served.Path() / "ca.crl", ReadFile(pki().Path("ca.crl.der")));
    std::unique_ptr<tarv::testing::Peer> server = HttpPeer(served.Path(), HttpPort());
    ASSERT_TRUE(server->Running()) << server->Log();
    NewEngine();
    QvkHandler::SetTrustedCertificates({CaDer()});
    Status s = ValidateWithEngine(revoked);
    EXPECT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.idPriv, 4);
    EXPECT_NE(ReadFile(served.Path() / "requests.log").find("GET /ca.crl "), std::string::npos);

    const std::string url = "http://127.0.0.1:" + std::to_string(HttpPort()) + "/ca.crl";
    const std::filesystem::path cached =
        std::filesystem::path(QvkHandler::CacheFolder("CRLCache")) /
        QvkHandler::CacheFileName(HxUtil::CMemBlob(url.data(), static_cast<uint32_t>(url.size())),
                                  ".crl");
    ASSERT_TRUE(std::filesystem::exists(cached)) << cached;
    EXPECT_EQ(ReadFile(cached), ReadFile(pki().Path("ca.crl.der")));

    server.reset();
    engine.reset();
    QvkHandler::ShutdownProviders();
    NewEngine();
    QvkHandler::SetTrustedCertificates({CaDer()});
    s = ValidateWithEngine(revoked);
    EXPECT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.idPriv, 4) << "decided by the cached CRL";
}

} // namespace
