// The engine's providers over a SoftHSM2 token (initialised per test under its own
// SOFTHSM2_CONF): the token's digital ID listed once its module is added and the token logged
// in, and after a restart listed before any login from the token certificates of the handler
// preferences ("QvkHandler:P11Credentials"); logins with the module's path, the token's label
// or its slot and the PIN; the chain builder's issuer download kept in the certificate cache
// folder, and served from there after a restart.
#include "EngineTestSupport.h"

#include "EngineInternal.h"

#include "CHxCab.h"
#include "CSubPluginPrefs.h"
#include "Peers.h"

#include <QvkHandler/HandlerCaches.h>

#include <HxCrypt/Certificates/CertParty.h>
#include <HxPKI/CertGraphImpl.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Providers/PKCS11Provider.h>

#include <HxUtil/Cab.h>

#include <Jq_PrefsImpl.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

using namespace enginetest;
using tarv::testing::RunShell;
using tarv::testing::ShellQuote;

namespace {

using Names = std::vector<std::string>;
constexpr const char* kSoftHsm = "/usr/lib/softhsm/libsofthsm2.so";
constexpr const char* kPin = "1234";

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class EngineTokens : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const auto tokens = scratch.Path() / "tokens";
        std::filesystem::create_directories(tokens);
        std::ofstream(scratch.Path() / "softhsm2.conf")
            << "directories.tokendir = " << tokens.string()
            << "\nobjectstore.backend = file\nlog.level = ERROR\n";
        setenv("SOFTHSM2_CONF", (scratch.Path() / "softhsm2.conf").c_str(), 1);
        // The issuer is served by the HTTP peer the signer's certificate names.
        port = tarv::testing::FreePort();
        Make();
        peer = std::make_unique<tarv::testing::Peer>(
            std::vector<std::string>{"/usr/bin/python3",
                                     (tarv::testing::RevocationScripts() / "http_peer.py").string(),
                                     std::to_string(port)},
            served.Path(), port);
        ASSERT_TRUE(peer->Running()) << peer->Log();
    }
    void TearDown() override {
        EngineTest::TearDown(); // the providers' shutdown unloads the modules
        peer.reset();
        unsetenv("SOFTHSM2_CONF");
    }

    std::string CAURL() const { return "http://127.0.0.1:" + std::to_string(port) + "/ca.der"; }

    // A CA, a signer it issued whose certificate names the CA's address, and a token holding
    // the signer's certificate and private key.
    void Make() {
        const std::string d = ShellQuote(scratch.Path().string());
        std::ofstream(scratch.Path() / "signer.ext")
            << "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,nonRepudiation\n"
            << "authorityInfoAccess=caIssuers;URI:" << CAURL() << "\n";
        RunShell("cd " + d +
                 " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -subj '/CN=Token CA'"
                 " -days 30 -addext basicConstraints=critical,CA:TRUE -out ca.pem 2>/dev/null"
                 " && openssl x509 -in ca.pem -outform DER -out " +
                 ShellQuote((served.Path() / "ca.der").string()) +
                 " && openssl req -new -newkey rsa:2048 -nodes -keyout signer.key"
                 " -subj '/CN=Token Signer' -out signer.csr 2>/dev/null"
                 " && openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -set_serial 7"
                 " -days 30 -extfile signer.ext -outform DER -out signer.der 2>/dev/null"
                 " && openssl pkcs8 -topk8 -nocrypt -in signer.key -outform DER -out signer.p8"
                 " && softhsm2-util --init-token --free --label 'Test Token' --so-pin 87654321"
                 " --pin " +
                 kPin + " >/dev/null");
        for (const char* object : {"signer.der --type cert", "signer.p8 --type privkey"})
            RunShell("cd " + d + " && pkcs11-tool --module " + kSoftHsm +
                     " --token-label 'Test Token' --login --pin " + kPin + " --write-object " +
                     object + " --id 01 --label 'Token Signer' >/dev/null 2>&1");
        signerDer = FileText(scratch.Path() / "signer.der");
    }

    // The engine's digital IDs: "signer" for the token's certificate, else the common name.
    std::vector<std::string> IDs() {
        std::vector<std::string> out;
        for (const HxPKI::Credential& id : engine->DigitalIDs()) {
            const HxUtil::CMemBlob der = id.GetCertificate().getEncoded();
            out.push_back(std::string(reinterpret_cast<const char*>(der.Data()), der.Size()) ==
                                  signerDer
                              ? "signer"
                              : ToUtf8(HxCrypt::getPartyCN(id.GetCertificate(), true)));
        }
        return out;
    }
    // The cached token certificates of the preferences, named as IDs names them.
    std::vector<std::string> CachedTokenCerts() {
        CQvkHandlerPrefs prefs;
        std::vector<std::string> out;
        CHxCab list = CHxCab::Adopt(prefs.GetCab("QvkHandler:P11Credentials"));
        for (int32_t i = 0; !list.IsEmpty() && list.HasKey(i); ++i) {
            CHxCab entry = list.GetCab(i);
            const HxUtil::CMemBlob cert = entry.GetBinary("Cert");
            out.push_back(std::string(reinterpret_cast<const char*>(cert.Data()), cert.Size()) ==
                                  signerDer
                              ? "signer"
                              : "another");
        }
        return out;
    }
    // Login code 1 with the answers fill puts and the PIN, every ID logged out first.
    int32_t LoginWithThePIN(const std::function<void(CHxCab&)>& fill) {
        for (const HxPKI::Credential& id : engine->DigitalIDs()) {
            HxPKI::Credential held(id);
            held.Logout();
        }
        CHxCab params;
        params.EnsureCab();
        fill(params);
        params.PutText("cPassword", CHxText(kPin, TextEncoding::PDFText).Text());
        return TarvCallbackProc<TarvHandlerLoginProc>(rec.login)(engine.get(), 1, params.Cab(), 0);
    }
    PKCS11::CPSession& Session() {
        PKCS11::CPSession* s = PKCS11::CredentialProvider::FindSession(engine->Context());
        if (!s) throw std::runtime_error("no PKCS#11 session in the engine's context");
        return *s;
    }
    // As the next run of the program: the engine and its providers end, the modules unload.
    void Restart() {
        engine.reset();
        QvkHandler::ShutdownProviders();
        NewEngine();
    }
    // The length of the signer's first chain as the context's chain builder makes it, with
    // issuers from the context's directories or (without) from a source that lacks them.
    size_t BuildSignerGraph(bool directories = false) {
        HxPKI::Context& context = engine->Context();
        const HxUtil::CMemBlob der(signerDer.data(), static_cast<uint32_t>(signerDer.size()));
        HxPKI::CertSourceFromSingleCert self(der, 0, nullptr);
        HxPKI::CertSourceFromDirectories found(context.DirProvidersBegin(),
                                               context.DirProvidersEnd());
        HxPKI::CertGraphImpl graph;
        auto builder = context.CertGraphBuildersBegin();
        if (builder == context.CertGraphBuildersEnd()) throw std::runtime_error("no chain builder");
        (*builder).BuildGraph(context, HxCrypt::CCert(der),
                              directories ? static_cast<HxPKI::ICertSource&>(found) : self, graph);
        if (graph.ChainsBegin() == graph.ChainsEnd()) return 0;
        return HxUtil::Distance(graph.ChainsBegin()->LinksBegin(), graph.ChainsBegin()->LinksEnd());
    }
    int CARequests() const {
        std::istringstream log(FileText(served.Path() / "requests.log"));
        int n = 0;
        for (std::string line; std::getline(log, line);)
            n += line.rfind("GET /ca.der ", 0) == 0 ? 1 : 0;
        return n;
    }

    tarv::testing::ScratchDir scratch, served;
    int port = 0;
    std::unique_ptr<tarv::testing::Peer> peer;
    std::string signerDer;
};

TEST_F(EngineTokens, TheTokensIDIsListedAfterTheModuleAndAfterARestartBeforeLogin) {
    PKCS11::CredentialProvider& p11 = PKCS11::CredentialProvider::FromContext(engine->Context());
    p11.AddModule(engine->Context(), HxUtil::CText(kSoftHsm));
    ASSERT_EQ(Session().TokenList().size(), 1u) << "the spare uninitialised token is not shown";
    EXPECT_TRUE(IDs().empty()) << "the key is a private object and nothing is cached yet";
    PKCS11::CPToken& token = *Session().TokenList().front();
    token.PrepareLogin(false);
    ASSERT_EQ(token.LoginWithPassword(HxUtil::CText(kPin)), HxPKI::kLoggedIn);
    EXPECT_EQ(IDs(), Names{"signer"});
    EXPECT_EQ(CachedTokenCerts(), Names{"signer"});

    // The next run lists it from the preferences before any login, and it logs in.
    Restart();
    std::vector<HxPKI::Credential> ids = engine->DigitalIDs();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(IDs(), Names{"signer"});
    EXPECT_EQ(ids[0].GetLoginState(), HxPKI::kLoggedOut);
    EXPECT_STREQ(ids[0].GetProvider()->GetID(), PKCS11::kCredentialProviderID);
    EXPECT_EQ(engine->LoginDigitalID(ids[0], kPin, "", false), HxPKI::kLoggedIn);
    ids.clear();

    // Without the cached certificates the next run sees the token but no ID before login.
    {
        CQvkHandlerPrefs prefs;
        CHxCab none;
        none.EnsureCab();
        prefs.PutCab("QvkHandler:P11Credentials", none);
        prefs.Commit(true);
    }
    Restart();
    EXPECT_EQ(Session().TokenList().size(), 1u);
    EXPECT_TRUE(IDs().empty());
}

// Login code 1 with a module's path and the PIN: the module is added, the discovery run opens
// its token with the PIN and the token's ID is logged in; a wrong PIN answers 0, says that the
// token refused it, and shows no ID.
TEST_F(EngineTokens, LoginWithTheModulesPathAndThePIN) {
    auto login = [&](const char* pin) {
        CHxCab params;
        params.PutText("cDIPath", CHxText(kSoftHsm, TextEncoding::PDFText).Text());
        params.PutText("cPassword", CHxText(pin, TextEncoding::PDFText).Text());
        return TarvCallbackProc<TarvHandlerLoginProc>(rec.login)(engine.get(), 1, params.Cab(), 0);
    };
    EXPECT_EQ(login("9999"), 0);
    const std::string why = Exception();
    EXPECT_NE(why.find("The token refused the PIN"), std::string::npos) << why;
    EXPECT_TRUE(IDs().empty());
    EXPECT_EQ(Session().TokenList().size(), 1u) << "the module was added all the same";

    EXPECT_EQ(login(kPin), 1) << Exception();
    EXPECT_EQ(IDs(), Names{"signer"});
    std::vector<HxPKI::Credential> ids = engine->DigitalIDs();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_LE(ids[0].GetLoginState(), HxPKI::kLoggedInAuthorized);
    EXPECT_TRUE(engine->IsStoredLastUsedCredential(ids[0], QvkHandler::kUseSign));
    ids.clear();

    // The next run loads the module from the preferences and lists the ID before any login.
    Restart();
    EXPECT_EQ(IDs(), Names{"signer"});
}

// Login code 1 naming the token by label or slot once its module is known: the one named
// logs in with the PIN; a label or slot no token has answers 0.
TEST_F(EngineTokens, LoginWithTheTokensLabelOrSlot) {
    PKCS11::CredentialProvider::FromContext(engine->Context())
        .AddModule(engine->Context(), HxUtil::CText(kSoftHsm));
    const int32_t slot = static_cast<int32_t>(Session().TokenList().front()->GetSlotID());
    struct Case {
        const char* what;
        const char* label; // null: none
        int32_t slot;      // -1: none
        int32_t result;
    } cases[] = {{"another label", "Other Token", -1, 0},
                 {"another slot", nullptr, slot + 100, 0},
                 {"the slot and another label", "Other Token", slot, 0},
                 {"the label", "Test Token", -1, 1},
                 {"the slot", nullptr, slot, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoginWithThePIN([&](CHxCab& params) {
                      if (c.label)
                          params.PutText("cTokenLabel",
                                         CHxText(c.label, TextEncoding::PDFText).Text());
                      if (c.slot >= 0) params.PutInt("iSlotID", c.slot);
                  }),
                  c.result)
            << Exception();
        if (c.result == 1) {
            std::vector<HxPKI::Credential> ids = engine->DigitalIDs();
            ASSERT_EQ(ids.size(), 1u);
            EXPECT_LE(ids[0].GetLoginState(), HxPKI::kLoggedInAuthorized);
        }
    }
}

TEST_F(EngineTokens, TheChainBuildersDownloadIsKeptInTheCertificateCacheFolder) {
    {
        HxUtil::CCab root(Jq_PrefsRootCab());
        if (!root.KnownKey("Orvane_ChainBuilder"))
            root.PutCab("Orvane_ChainBuilder", HxUtil::CCab());
        root.GetCab("Orvane_ChainBuilder").PutBool("FollowURIsFromAIA", true);
    }
    EXPECT_EQ(BuildSignerGraph(), 2u) << "the issuer came from its address";
    EXPECT_EQ(BuildSignerGraph(), 2u);
    EXPECT_EQ(CARequests(), 1) << "the second build is served from memory";

    const std::string url = CAURL();
    const std::filesystem::path file =
        std::filesystem::path(QvkHandler::CacheFolder("CertCache")) /
        QvkHandler::CacheFileName(HxUtil::CMemBlob(url.data(), static_cast<uint32_t>(url.size())),
                                  ".p7c");
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_NE(
        RunShell("openssl pkcs7 -inform DER -print_certs -noout -in " + ShellQuote(file.string()))
            .find("CN = Token CA"),
        std::string::npos);

    // The next run finds it on disk.
    Restart();
    EXPECT_EQ(BuildSignerGraph(), 2u);
    EXPECT_EQ(CARequests(), 1);
}

// The token's directory provider offers its certificate objects, which need no login.
TEST_F(EngineTokens, TheTokensCertificatesServeChainBuilding) {
    RunShell("cd " + ShellQuote(served.Path().string()) + " && pkcs11-tool --module " + kSoftHsm +
             " --token-label 'Test Token' --login --pin " + kPin +
             " --write-object ca.der --type cert --id 02 --label 'Token CA' >/dev/null 2>&1");
    EXPECT_EQ(BuildSignerGraph(true), 1u) << "no module yet, and no downloads";
    PKCS11::CredentialProvider::FromContext(engine->Context())
        .AddModule(engine->Context(), HxUtil::CText(kSoftHsm));
    EXPECT_EQ(BuildSignerGraph(true), 2u) << "the issuer from the token";
    EXPECT_EQ(CARequests(), 0);
}

// Headless logins whose answers name both a place without a file extension, or the bytes of a
// file, and the token: the token is chosen, through its slot or label; "iSlotID" 0 names slot
// 0, which holds no initialised token here, and not the first token.
TEST_F(EngineTokens, HeadlessLoginsEndOnTheTokenTheAnswersName) {
    PKCS11::CredentialProvider::FromContext(engine->Context())
        .AddModule(engine->Context(), HxUtil::CText(kSoftHsm));
    const int32_t slot = static_cast<int32_t>(Session().TokenList().front()->GetSlotID());
    ASSERT_NE(slot, 0) << "SoftHSM2 moved the token to slot 0";
    const std::string pfxHex =
        RunShell("od -An -tx1 -v " + ShellQuote(ids.Path("user.p12")) + " | tr -d ' '");
    ASSERT_FALSE(pfxHex.empty());
    // A digital-ID file under a name without extension: the path marks neither a file nor a
    // module.
    const std::string bare = (scratch.Path() / "user").string();
    std::filesystem::copy_file(ids.Path("user.p12"), bare);
    struct Case {
        const char* what;
        std::function<void(CHxCab&)> fill;
        int32_t result;
    } cases[] = {
        // First, while no login has listed the token's ID.
        {"slot 0", [&](CHxCab& c) { c.PutInt("iSlotID", 0); }, 0},
        {"a path without extension, and the slot",
         [&](CHxCab& c) {
             c.PutText("cDIPath", CHxText(bare.c_str(), TextEncoding::PDFText).Text());
             c.PutInt("iSlotID", slot);
         },
         1},
        {"the bytes of a file and the token's label",
         [&](CHxCab& c) {
             c.PutText("cPFX", CHxText(pfxHex.c_str(), TextEncoding::PDFText).Text());
             c.PutText("cTokenLabel", CHxText("Test Token", TextEncoding::PDFText).Text());
         },
         1},
        // A script's number is a double.
        {"the slot as a script passes it", [&](CHxCab& c) { c.PutDouble("iSlotID", slot); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoginWithThePIN(c.fill), c.result) << Exception();
        // The token's ID alone, once a login succeeded: no file was added.
        EXPECT_EQ(IDs(), c.result == 1 ? Names{"signer"} : Names{});
        if (c.result == 1) {
            std::vector<HxPKI::Credential> ids = engine->DigitalIDs();
            ASSERT_EQ(ids.size(), 1u);
            EXPECT_LE(ids[0].GetLoginState(), HxPKI::kLoggedInAuthorized);
        }
    }
}

} // namespace
