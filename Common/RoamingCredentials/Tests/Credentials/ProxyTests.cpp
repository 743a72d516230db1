// The signing-server proxy against the test peer: version and capability checks, the
// security header, sign options, size prediction, certificates, decryption and failures.
#include "Credentials/ServerTestSupport.h"

#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/DataSource.h>
#include <HxPKI/EFSErrorException.h>
#include <RC/AuthFactory.h>
#include <RC/RCServerProxy.h>

#include <cmath>

namespace {

using namespace servertest;
using HxCrypt::CAlgorithmID;
using HxCrypt::COID;
namespace Row = HxCrypt::OIDRow;

class ProxyTest : public ServerTest {
protected:
    std::unique_ptr<RC::RCServerProxy> Proxy() {
        return std::make_unique<RC::RCServerProxy>(*pki, HxPKI::URL(Url().c_str()), 1.0f, 1.1f,
                                                   HxUtil::CText("en"));
    }
    std::unique_ptr<RC::RCServerProxy> LoggedIn() {
        auto proxy = Proxy();
        proxy->SetSecurityToken(Login());
        return proxy;
    }
    static CAlgorithmID Sha(uint32_t row) { return CAlgorithmID(COID(row)); }
    static HxUtil::CMemBlob Digest(uint32_t row, const std::string& data) {
        HxUtil::CMemBlob bytes = Blob(data);
        HxUtil::CDataSource source(bytes);
        return HxCrypt::digest(Sha(row), source);
    }
    RC::SignResponse Sign(RC::RCServerProxy& proxy, int32_t kind, const HxUtil::CMemBlob& digest, uint32_t row,
                          int32_t timestamp = -1, int32_t addRevocationInfo = -1,
                          const HxUtil::CMemBlob& revocationInfo = HxUtil::CMemBlob()) {
        return proxy.Sign(nullptr, Sha(row), kind, digest, nullptr, nullptr, nullptr, timestamp, addRevocationInfo,
                          revocationInfo);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
};

TEST_F(ProxyTest, TheServersVersionsMustMeetTheClients) {
    const float nan = std::nanf("");
    struct Case {
        float low, high;
        bool accepted;
    } cases[] = {
        {1.0f, 1.0f, true},    {1.12f, 2.0f, true}, {0.5f, 1.0f, true},   {0.5f, 0.98f, true},
        {1.13f, 2.0f, false},  {1.2f, 3.0f, false}, {0.5f, 0.97f, false}, {0.5f, 0.9f, false},
        {nan, 2.0f, false},
    };
    for (const Case& c : cases) {
        std::string range = "[" + (std::isnan(c.low) ? std::string("\"nan\"") : std::to_string(c.low)) + ", " +
                            std::to_string(c.high) + "]";
        SCOPED_TRACE(range);
        Demand(R"({"versions": )" + range + "}");
        size_t asked = Requests("ServerConfigRequest").size();
        auto proxy = Proxy();
        for (int call = 0; call < 2; ++call) {
            auto failure = Failure([&] { proxy->GetServerConfig(nullptr); });
            if (c.accepted) {
                EXPECT_EQ(failure, nullptr);
                continue;
            }
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(Codes(*failure), std::vector<uint32_t>{0x21000033});
            auto* mismatch = Find<RC::CapabilityMismatchException>(*failure);
            ASSERT_NE(mismatch, nullptr);
            EXPECT_EQ(mismatch->GetKind(), 0);
            EXPECT_EQ(mismatch->GetClientVersions(), std::make_pair(1.0f, 1.1f));
            EXPECT_EQ(mismatch->GetServerVersions().second, c.high);
            if (std::isnan(c.low))
                EXPECT_TRUE(std::isnan(mismatch->GetServerVersions().first));
            else
                EXPECT_EQ(mismatch->GetServerVersions().first, c.low);
        }
        // Refused each time, asked once.
        EXPECT_EQ(Requests("ServerConfigRequest").size(), asked + 1);
    }
}

TEST_F(ProxyTest, RefusalsRepeatWithoutASecondRequest) {
    struct Case {
        const char* demand;
        int32_t kind;
    } cases[] = {
        {R"({"versions": [2.0, 3.0]})", 0},
        {R"({"signing": false, "exchange": false})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.demand);
        Demand(c.demand);
        size_t asked = Requests("ServerConfigRequest").size();
        auto proxy = LoggedIn();
        for (int call = 0; call < 2; ++call) {
            auto config = Failure([&] { proxy->GetServerConfig(nullptr); });
            ASSERT_NE(config, nullptr);
            ASSERT_NE(Find<RC::CapabilityMismatchException>(*config), nullptr);
            EXPECT_EQ(Find<RC::CapabilityMismatchException>(*config)->GetKind(), c.kind);
            // The other operations stop at the same refusal, inside their own code.
            auto sign = Failure([&] { Sign(*proxy, 2, Digest(Row::kSha256, "x"), Row::kSha256); });
            ASSERT_NE(sign, nullptr);
            EXPECT_EQ(Codes(*sign), (std::vector<uint32_t>{0x21000037, 0x21000033}));
            auto certs = Failure([&] { proxy->GetUserCert(nullptr, false); });
            ASSERT_NE(certs, nullptr);
            EXPECT_EQ(Codes(*certs), (std::vector<uint32_t>{0x21000034, 0x21000033}));
        }
        EXPECT_EQ(Requests("ServerConfigRequest").size(), asked + 1);
        EXPECT_TRUE(Requests("SignRequest").empty());
        EXPECT_TRUE(Requests("UserCertRequest").empty());
    }
}

TEST_F(ProxyTest, WithoutATokenNoKnownMechanismIsAKind3Refusal) {
    Demand(R"({"auth": ["PLAIN", "Tqrv-QnA", "x-unknown"]})");
    auto proxy = Proxy();
    auto failure = Failure([&] { Sign(*proxy, 2, Digest(Row::kSha256, "x"), Row::kSha256); });
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(Codes(*failure), std::vector<uint32_t>{0x21000037});
    auto* mismatch = Find<RC::CapabilityMismatchException>(*failure);
    ASSERT_NE(mismatch, nullptr);
    EXPECT_EQ(mismatch->GetKind(), 3);
    std::vector<std::string> client, server;
    for (auto it = mismatch->ClientMechanismsBegin(); !(it == mismatch->ClientMechanismsEnd()); ++it)
        client.push_back(it->c_str());
    for (auto it = mismatch->ServerMechanismsBegin(); !(it == mismatch->ServerMechanismsEnd()); ++it)
        server.push_back(it->c_str());
    std::vector<std::string> registered;
    for (auto it = RC::AuthFactory::MechanismsBegin(); !(it == RC::AuthFactory::MechanismsEnd()); ++it)
        registered.push_back(it->c_str());
    EXPECT_EQ(client, registered);
    EXPECT_EQ(server, (std::vector<std::string>{"PLAIN", "Tqrv-QnA", "x-unknown"}));
    EXPECT_EQ(mismatch->GetClientVersions(), std::make_pair(0.0f, 0.0f));
    EXPECT_TRUE(Requests("SignRequest").empty());
}

TEST_F(ProxyTest, DecryptionTheServerDoesNotOfferIsRefusedBeforeAnyLogin) {
    for (const char* decrypt : {"null", "false"}) {
        SCOPED_TRACE(decrypt);
        Demand(std::string(R"({"decrypt": )") + decrypt + "}");
        auto proxy = Proxy();
        RC::KeyInfo key(ctx, HxCrypt::CCert(Blob(Sh("openssl x509 -in " + Path("alice.pem") + " -outform DER"))));
        auto failure = Failure([&] {
            proxy->Decrypt(key, RC::SignatureType(RC::RCString("http://www.w3.org/2001/04/xmlenc#rsa-1_5")),
                           RC::Base64Binary(ctx, Blob("cipher")));
        });
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(Codes(*failure), std::vector<uint32_t>{0x21000039});
        auto* mismatch = Find<RC::CapabilityMismatchException>(*failure);
        ASSERT_NE(mismatch, nullptr);
        EXPECT_EQ(mismatch->GetKind(), 4);
        EXPECT_EQ(mismatch->GetParam1(), 0);
        EXPECT_EQ(mismatch->GetParam2(), 0);
    }
    EXPECT_TRUE(Requests("SASLRequest").empty());
    EXPECT_TRUE(Requests("DecryptRequest").empty());
}

TEST_F(ProxyTest, AHolderOfKeyTokenNamesTheUserButIsNotSent) {
    RC::SecurityToken bearer = Login();
    std::string assertion = Str(bearer.GetValue().GetSamlBearer()->GetAssertion().GetXml());
    std::string key = Sh("openssl pkcs8 -topk8 -nocrypt -in " + Path("alice.key") + " -outform DER | base64 -w0");
    RC::SecurityToken hok = ReadToken(
        std::string("<tqrv:SecurityToken xmlns:tqrv=\"urn:orvane:names:tarvix:tqrv\"><tqrv:Server>peer</tqrv:Server>"
                    "<tqrv:Type>") +
        RC::kHolderOfKeyTokenType + "</tqrv:Type><tqrv:Value><tqrv:SecurityTokenOrvaneSAMLHoK><tqrv:PrivKey>" + key +
        "</tqrv:PrivKey>" + assertion + "</tqrv:SecurityTokenOrvaneSAMLHoK></tqrv:Value></tqrv:SecurityToken>");
    ASSERT_NE(hok.GetValue().GetSamlHoK(), nullptr);
    auto proxy = Proxy();
    proxy->SetSecurityToken(hok);
    EXPECT_NO_THROW(proxy->GetServerConfig(nullptr));
    RC::KeyInfo keyInfo(ctx, HxCrypt::CCert(Blob(Sh("openssl x509 -in " + Path("alice.pem") + " -outform DER"))));
    struct Case {
        const char* what;
        uint32_t code;
        std::function<void()> operation;
    } cases[] = {
        {"GetUserCert", 0x21000034, [&] { proxy->GetUserCert(nullptr, true); }},
        {"Sign", 0x21000037, [&] { Sign(*proxy, 2, Digest(Row::kSha256, "x"), Row::kSha256); }},
        {"PredictSignatureSize", 0x21000037,
         [&] { proxy->PredictSignatureSize(nullptr, Sha(Row::kSha256), 2, nullptr, nullptr, nullptr, -1, -1, HxUtil::CMemBlob()); }},
        {"Decrypt", 0x21000039,
         [&] { proxy->Decrypt(keyInfo, RC::SignatureType(RC::RCString("urn:x")), RC::Base64Binary(ctx, Blob("c"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto failure = Failure(c.operation);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(Codes(*failure), (std::vector<uint32_t>{c.code, 0x22000038}));
    }
    EXPECT_TRUE(Requests("UserCertRequest").empty());
    EXPECT_TRUE(Requests("SignRequest").empty());
    EXPECT_TRUE(Requests("DecryptRequest").empty());
}

TEST_F(ProxyTest, TimeStampAndRevocationOptionsAsAsked) {
    auto proxy = LoggedIn();
    const std::string ts = R"(["Timestamp", {"Add": "%s", "Type": "urn:ietf:rfc:3161"}])";
    const std::string rev =
        R"(["AddRevocationInfo", {"Type": "urn:orvane:names:tarvix:security:signature:properties:revocationInfo"}])";
    auto timestamp = [&](const char* add) {
        std::string s = ts;
        return s.replace(s.find("%s"), 2, add);
    };
    struct Case {
        int32_t timestamp, addRevocationInfo;
        std::string revocationInfo;
        std::string options; // "" when nothing may be sent
    } cases[] = {
        {-1, -1, "", "[]"},
        {0, -1, "", "[" + timestamp("false") + "]"},
        {1, -1, "", "[" + timestamp("true") + "]"},
        {7, 1, "", "[" + timestamp("true") + ", " + rev + "]"},
        {-1, 1, "", "[" + rev + "]"},
        {-1, 0, "evidence", R"([["Properties", {}]])"},
        {-1, 1, "evidence", ""},
        {-1, -1, "evidence", ""},
    };
    HxUtil::CMemBlob digest = Digest(Row::kSha256, "data");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timestamp) + " " + std::to_string(c.addRevocationInfo) + " " + c.revocationInfo);
        size_t before = Requests().size();
        auto failure = Failure([&] { Sign(*proxy, 2, digest, Row::kSha256, c.timestamp, c.addRevocationInfo,
                                          Blob(c.revocationInfo)); });
        if (c.options.empty()) {
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(Codes(*failure), (std::vector<uint32_t>{0x21000037, 0x10000007}));
            EXPECT_EQ(Requests().size(), before);
            continue;
        }
        ASSERT_EQ(failure, nullptr);
        EXPECT_EQ(Json(Requests("SignRequest").back(), "options"), c.options);
    }
    // The revocation information travels as the signed property of that name.
    std::string file = Json(Requests("SignRequest").back(), "file");
    EXPECT_EQ(JudgeXml(testtools::ReadFile(Path(file.substr(1, file.size() - 2))),
                       {{"count(//*[local-name()='SignedProperties']/*[local-name()='Property']"
                         "[*[local-name()='Identifier']='urn:orvane:names:tarvix:security:signature:properties:"
                         "revocationInfo'])",
                         "1"}}),
              "");
}

TEST_F(ProxyTest, SignaturesOfEveryKindVerifyWithOpenssl) {
    auto proxy = LoggedIn();
    const std::string data = "the signed byte ranges";
    std::string content = Write("content.bin", data);
    struct Case {
        int32_t kind;
        uint32_t row;
        const char* digestName;
    } cases[] = {{2, Row::kSha256, "sha256"}, {3, Row::kSha1, "sha1"}, {0, Row::kSha256, "sha256"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        HxUtil::CMemBlob digest = Digest(c.row, data);
        RC::SignResponse response = Sign(*proxy, c.kind, digest, c.row);
        std::string signature = Write("sig.der", Str(response.GetSignature()));
        std::string logged = Requests("SignRequest").back();
        EXPECT_EQ(Json(logged, "digest"), "\"" + Hex(digest) + "\"");
        EXPECT_NE(Json(logged, "assertion"), "null");
        if (c.kind == 0) {
            EXPECT_EQ(response.GetSignature().Size(), 256u);
            Sh("openssl x509 -in " + Path("alice.pem") + " -pubkey -noout > " + Path("alice.pub"));
            EXPECT_NO_THROW(Sh("openssl dgst -" + std::string(c.digestName) + " -verify " + Path("alice.pub") +
                               " -signature " + signature + " " + content));
        } else {
            EXPECT_NO_THROW(Sh("openssl cms -verify -binary -inform DER -in " + signature + " -content " + content +
                               " -CAfile " + Path("ca.pem") + " -out /dev/null 2>&1"));
        }
        // The size prediction is the true size, over the digest of the same five bytes.
        int32_t predicted =
            proxy->PredictSignatureSize(nullptr, Sha(c.row), c.kind, nullptr, nullptr, nullptr, -1, -1, HxUtil::CMemBlob());
        EXPECT_EQ(predicted, static_cast<int32_t>(response.GetSignature().Size()));
        EXPECT_EQ(Json(Requests("SignRequest").back(), "digest"),
                  "\"" + Hex(Digest(c.row, std::string("0000", 5))) + "\"");
        EXPECT_EQ(Json(Requests("SignRequest").back(), "predict"), "true");
    }
}

TEST_F(ProxyTest, UserCertificatesAreFetchedOnceUnlessRefreshed) {
    auto proxy = LoggedIn();
    EXPECT_TRUE(proxy->EECertsBegin() == proxy->EECertsEnd());
    EXPECT_TRUE(proxy->AllCertsBegin() == proxy->AllCertsEnd());
    proxy->GetUserCert(nullptr, false);
    proxy->GetUserCert(nullptr, false);
    EXPECT_EQ(Requests("UserCertRequest").size(), 1u);
    proxy->GetUserCert(nullptr, true);
    EXPECT_EQ(Requests("UserCertRequest").size(), 2u);
    auto der = [&](const char* name) { return Sh("openssl x509 -in " + Path(name) + " -outform DER"); };
    std::vector<std::string> ee, cas;
    for (auto it = proxy->EECertsBegin(); !(it == proxy->EECertsEnd()); ++it) ee.push_back(Str(it->getEncoded()));
    for (auto it = proxy->AllCertsBegin(); !(it == proxy->AllCertsEnd()); ++it) cas.push_back(Str(it->getEncoded()));
    EXPECT_EQ(ee, (std::vector<std::string>{der("alice.pem"), der("alice2.pem")}));
    EXPECT_EQ(cas, (std::vector<std::string>{der("ca.pem"), der("ca2.pem")}));
    EXPECT_TRUE(proxy->CredentialBundlesBegin() == proxy->CredentialBundlesEnd());
    for (const std::string& line : Requests("UserCertRequest")) EXPECT_EQ(Json(line, "user"), "\"alice\"");
}

TEST_F(ProxyTest, EverySecurityHeaderCarriesTheIssuedAssertionUnchanged) {
    auto proxy = LoggedIn();
    proxy->GetUserCert(nullptr, false);
    Sign(*proxy, 2, Digest(Row::kSha256, "a"), Row::kSha256);
    std::string cipher = Write("key.bin", "0123456789abcdef0123456789abcdef");
    Sh("openssl pkeyutl -encrypt -certin -inkey " + Path("alice.pem") + " -in " + cipher + " -out " + Path("key.enc"));
    RC::KeyInfo key(ctx, HxCrypt::CCert(Blob(Sh("openssl x509 -in " + Path("alice.pem") + " -outform DER"))));
    HxUtil::SecretBytes plain =
        proxy->Decrypt(key, RC::SignatureType(RC::RCString("http://www.w3.org/2001/04/xmlenc#rsa-1_5")),
                       RC::Base64Binary(ctx, Blob(testtools::ReadFile(Path("key.enc")))));
    EXPECT_EQ(std::string(plain.View()), "0123456789abcdef0123456789abcdef");
    int checked = 0;
    for (const char* element : {"UserCertRequest", "SignRequest", "DecryptRequest"}) {
        for (const std::string& line : Requests(element)) {
            SCOPED_TRACE(line);
            std::string file = Json(line, "file");
            file = file.substr(1, file.size() - 2);
            // lxml's exclusive canonical form of the header's assertion and of the issued one.
            EXPECT_NO_THROW(Sh("/usr/bin/python3 " RCSOAP_SUPPORT "/c14n_equal.py " + Path(file) + " " +
                               Path("assertion-1.xml")));
            EXPECT_EQ(Json(line, "assertion"), "1");
            ++checked;
        }
    }
    EXPECT_EQ(checked, 3);
}

// Ends every call normally, as a handler that reports and carries on would.
class Returning : public HxUtil::virtual_nullary_function<void> {
public:
    explicit Returning(std::vector<uint32_t>& seen) : seen_(seen) {}
    void operator()() const override {
        try {
            throw;
        } catch (const HxUtil::SimpleException& e) {
            seen_.push_back(e.Code());
        }
    }

private:
    std::vector<uint32_t>& seen_;
};

TEST_F(ProxyTest, AHandlerThatReturnsGetsTheFallbackValues) {
    auto proxy = LoggedIn();
    std::vector<uint32_t> seen;
    proxy->SetErrorHandler(new Returning(seen));
    Demand(R"({"faults": {"SignRequest": [{"kind": "tqrv", "code": 16}, {"kind": "tqrv", "code": 16}],
                          "DecryptRequest": [{"kind": "status", "status": 500}]}})");
    RC::SignResponse response = Sign(*proxy, 2, Digest(Row::kSha256, "a"), Row::kSha256);
    EXPECT_EQ(response.GetSigSize(), -1);
    EXPECT_EQ(response.GetSignature().Size(), 0u);
    EXPECT_FALSE(response.IsSizePrediction());
    EXPECT_EQ(proxy->PredictSignatureSize(nullptr, Sha(Row::kSha256), 2, nullptr, nullptr, nullptr, -1, -1, HxUtil::CMemBlob()), -1);
    RC::KeyInfo key(ctx, HxCrypt::CCert(Blob(Sh("openssl x509 -in " + Path("alice.pem") + " -outform DER"))));
    EXPECT_TRUE(proxy->Decrypt(key, RC::SignatureType(RC::RCString("urn:x")), RC::Base64Binary(ctx, Blob("c"))).empty());
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x21000037, 0x21000037, 0x21000039}));
    proxy->ClearErrorHandler();
}

// Each operation wraps the failure in its own code with the server's exception or the SOAP
// layer's as its cause: a tqrv:Error fault names the server's code and reason, a SOAP 1.1
// fault reads as code 25 without a reason, an HTTP 500 without a body and a cut body as the
// SOAP layer's kinds.
TEST_F(ProxyTest, ServerFaultsReachTheCallerAsTheOperationsCause) {
    RC::KeyInfo key(ctx, HxCrypt::CCert(Blob(Sh("openssl x509 -in " + Path("alice.pem") + " -outform DER"))));
    const RC::SignatureType rsa15(RC::RCString("http://www.w3.org/2001/04/xmlenc#rsa-1_5"));
    struct Operation {
        const char* element;
        uint32_t code;
        std::function<void(RC::RCServerProxy&)> call;
    } operations[] = {
        {"ServerConfigRequest", 0x21000033, [](RC::RCServerProxy& p) { p.GetServerConfig(nullptr); }},
        {"UserCertRequest", 0x21000034, [](RC::RCServerProxy& p) { p.GetUserCert(nullptr, true); }},
        {"SignRequest", 0x21000037, [&](RC::RCServerProxy& p) { Sign(p, 2, Digest(Row::kSha256, "a"), Row::kSha256); }},
        {"DecryptRequest", 0x21000039,
         [&](RC::RCServerProxy& p) { p.Decrypt(key, rsa15, RC::Base64Binary(ctx, Blob(std::string(256, 'c')))); }},
    };
    // The cause the chain ends in, in words.
    auto cause = [](const HxUtil::ChainedException& e) -> std::string {
        const HxUtil::ChainedException& last = e.Innermost();
        if (auto* server = dynamic_cast<const RC::RCServerException*>(&last))
            return "server " + std::to_string(server->GetCode()) + " \"" + HxUtil::ToString(server->GetReason()).c_str() +
                   "\"";
        if (auto* soapError = dynamic_cast<const RC::SoapException*>(&last))
            return "soap " + std::to_string(soapError->GetKind()) + " " + MessageOf(*soapError);
        if (auto* network = dynamic_cast<const Qvkline::EFSErrorException*>(&last))
            return "HTTP " + std::to_string(network->HTTPStatus());
        return "other";
    };
    struct Reply {
        const char* json;
        const char* cause; // how the cause's words begin
    } replies[] = {
        {R"({"kind": "tqrv", "code": 19, "reason": "SHA-1 only"})", "server 19 \"SHA-1 only\""},
        {R"({"kind": "tqrv", "code": 24, "reason": "busy"})", "server 24 \"busy\""},
        {R"({"kind": "fault11", "faultstring": "old"})", "server 25 \"\""},
        // The network layer's failure, passed on with its own cause.
        {R"({"kind": "status", "status": 500})", "HTTP 500"},
        // Whatever the runtime met where the body ends, by its own code.
        {R"({"kind": "cut"})", "soap 7 gSOAP Error code :"},
    };
    for (const Operation& o : operations) {
        for (const Reply& r : replies) {
            SCOPED_TRACE(std::string(o.element) + " " + r.json);
            // A configuration fetched first, but for the configuration's own case.
            auto proxy = LoggedIn();
            if (std::string(o.element) != "ServerConfigRequest") proxy->GetServerConfig(nullptr);
            Demand(std::string(R"({"faults": {")") + o.element + "\": [" + r.json + "]}}");
            const size_t before = Requests(o.element).size();
            auto failure = Failure([&] { o.call(*proxy); });
            ASSERT_NE(failure, nullptr);
            EXPECT_EQ(Requests(o.element).size(), before + 1);
            EXPECT_EQ(Codes(*failure).front(), o.code);
            EXPECT_EQ(cause(*failure).rfind(r.cause, 0), 0u) << cause(*failure);
        }
    }
}

using CapabilityMismatchTest = rctest::SoapTest;

TEST_F(CapabilityMismatchTest, MatchesByKindAndClonesItsNames) {
    HxUtil::STLVector<RC::RCString> client{RC::RCString("PLAIN")}, server{RC::RCString("a"), RC::RCString("b")};
    auto names = [](const HxUtil::STLVector<RC::RCString>& list, bool end) {
        return RC::PositionIn<RC::RCString>(end ? list.end() : list.begin());
    };
    auto* kind3 = new RC::CapabilityMismatchExceptionImpl(3, names(client, false), names(client, true),
                                                          names(server, false), names(server, true), "f", 1);
    std::unique_ptr<HxUtil::ChainedException> clone(kind3->Clone());
    RC::CapabilityMismatchExceptionImpl other3(3, names(server, false), names(server, true), names(client, false),
                                               names(client, true), "g", 2);
    RC::CapabilityMismatchExceptionImpl kind0(0, 1.0f, 1.1f, 2.0f, 3.0f, "f", 1);
    RC::CapabilityMismatchExceptionImpl kind4(4, 0, 0, "f", 1);
    EXPECT_TRUE(kind3->Matches(&other3));
    EXPECT_FALSE(kind3->Matches(&kind0));
    EXPECT_FALSE(kind4.Matches(&kind0));
    HxUtil::SimpleException simple(3, "f", 1);
    EXPECT_FALSE(kind3->Matches(&simple));
    delete kind3;
    auto* copy = dynamic_cast<RC::CapabilityMismatchException*>(clone.get());
    ASSERT_NE(copy, nullptr);
    std::vector<std::string> seen;
    for (auto it = copy->ServerMechanismsBegin(); !(it == copy->ServerMechanismsEnd()); ++it)
        seen.push_back(it->c_str());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(copy->ClientEnrollProtocolsBegin() == copy->ClientEnrollProtocolsEnd());
    EXPECT_EQ(copy->GetClientVersions(), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(copy->GetServerVersions(), std::make_pair(0.0f, 0.0f));
    EXPECT_TRUE(kind0.ClientMechanismsBegin() == kind0.ClientMechanismsEnd());
    EXPECT_TRUE(kind0.ServerEnrollProtocolsBegin() == kind0.ServerEnrollProtocolsEnd());
    EXPECT_EQ(kind0.GetServerVersions(), std::make_pair(2.0f, 3.0f));
    // Kind 2 keeps its names as enrollment protocols.
    RC::CapabilityMismatchExceptionImpl kind2(2, names(client, false), names(client, true), names(server, false),
                                              names(server, true), "f", 1);
    EXPECT_TRUE(kind2.ClientMechanismsBegin() == kind2.ClientMechanismsEnd());
    EXPECT_EQ(std::string(kind2.ClientEnrollProtocolsBegin()->c_str()), "PLAIN");
}

} // namespace

namespace {

using namespace servertest;

class PeerLoginTest : public ServerTest {};

// The peer's logins: its users' passwords, assertions it may not cache, and only the
// assertions it issued, unchanged, in a request's header.
TEST_F(PeerLoginTest, OnlyItsUsersAndItsAssertionsAreServed) {
    HxAuth::PlainAuthMechanism plain;
    auto exchange = Exchange();
    exchange->SetMechanism(&plain);
    EXPECT_EQ(exchange->SendStep(Blob(std::string("\0alice\0wrong", 12))), HxAuth::Abort);
    ASSERT_NE(exchange->CurrentStep(), nullptr);
    EXPECT_EQ(HxUtil::ToString(exchange->CurrentStep()->error.reason), "The user name or the password is wrong");
    EXPECT_EQ(exchange->CurrentStep()->token.Size(), 0u);

    EXPECT_FALSE(Login().GetValue().GetSamlBearer()->GetAssertion().GetDoNotCache());
    Demand(R"({"nocache": true})");
    RC::SecurityToken once = Login();
    EXPECT_TRUE(once.GetValue().GetSamlBearer()->GetAssertion().GetDoNotCache());

    // An assertion the peer did not issue: the same one with another subject.
    std::string xml = Str(once.GetValue().GetSamlBearer()->GetAssertion().GetXml());
    size_t at = xml.find(">alice<");
    ASSERT_NE(at, std::string::npos);
    xml.replace(at + 1, 5, "alicf");
    RC::SecurityToken forged = ReadToken(
        std::string("<tqrv:SecurityToken xmlns:tqrv=\"urn:orvane:names:tarvix:tqrv\"><tqrv:Server>peer</tqrv:Server>"
                    "<tqrv:Type>") +
        RC::kBearerTokenType + "</tqrv:Type><tqrv:Value><tqrv:SecurityTokenOrvaneSAMLBearer>" + xml +
        "</tqrv:SecurityTokenOrvaneSAMLBearer></tqrv:Value></tqrv:SecurityToken>");
    RC::RCServerProxy proxy(*pki, HxPKI::URL(Url().c_str()), 1.0f, 1.1f, HxUtil::CText("en"));
    proxy.SetSecurityToken(forged);
    auto failure = Failure([&] { proxy.GetUserCert(nullptr, false); });
    ASSERT_NE(failure, nullptr);
    auto* server = Find<RC::RCServerException>(*failure);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetCode(), 9);
    EXPECT_EQ(Json(Requests("UserCertRequest").back(), "assertion"), "null");
    EXPECT_EQ(Json(Requests("UserCertRequest").back(), "user"), "\"alicf\"");

    // An assertion whose time is over is refused like an unknown one, and says so.
    Demand(R"({"lifetime": 0})");
    RC::SecurityToken over = Login();
    const RC::SamlAssertion& assertion = over.GetValue().GetSamlBearer()->GetAssertion();
    EXPECT_EQ(assertion.GetNotOnOrAfterUnix(), assertion.GetNotBeforeUnix());
    proxy.SetSecurityToken(over);
    failure = Failure([&] { proxy.GetUserCert(nullptr, true); });
    ASSERT_NE(failure, nullptr);
    server = Find<RC::RCServerException>(*failure);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetCode(), 9);
    EXPECT_NE(Json(Requests("UserCertRequest").back(), "assertion"), "null");
}

} // namespace
