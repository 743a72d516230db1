// The PKCS#11 workflows through the test driver on SoftHSM2: a legacy PKCS#12 file's ID
// imported onto a token (read back by pkcs11-tool: three objects, their labels, the ID, a
// sensitive key that cannot be extracted), imported twice, refused for a DSA key, cleaned up
// after a failure on the private key; a new self-signed ID made on the token for openssl
// verify; and finding a token's IDs in the discovery workflow with wrong and right PINs.
#include "P12TestSupport.h"
#include "PKCS11ProviderSupport.h"
#include "WorkflowTestDriver.h"

#include <HxPKI/Context.h>
#include <HxPKI/Discovery.h>
#include <HxPKI/Providers/FileAddWorkflow.h>
#include <HxPKI/SigCreator.h>

#include <HxUtil/DataSource.h>

using namespace p11test;
using HxPKI::Context;
using pkitest::Quote;
using pkitest::Shell;
using workflowtest::TestDriver;

namespace {

using Names = std::vector<std::string>;

class P11Workflow : public P11ProviderTest {
protected:
    void SetUp() override {
        P11ProviderTest::SetUp();
        files = std::make_unique<HxCrypt::FileCredentialProvider>(&imports);
        files->Register();
        InitToken("Test Token");
        ListModules({ShimCopy("shim")});
    }
    void TearDown() override {
        files.reset();
        P11ProviderTest::TearDown();
    }

    // An openssl pkcs12 -export -legacy file of the ID.
    std::string P12Of(const MadeID& id) {
        const std::string path = dir.File(id.name + ".p12");
        Shell("openssl pkcs12 -export -legacy -inkey " + Quote(id.keyPem) + " -in " +
              Quote(id.certPem) + " -passout pass:" + p12test::kPass + " -out " + Quote(path));
        return path;
    }
    // Fills the steps as a user of the wizard would.
    TestDriver::Answer Answers() {
        return [this](HxUtil::IWorkflowStep& step) {
            if (auto* choose = dynamic_cast<PKCS11::ChooseTokenAddWorkflowStep*>(&step)) {
                for (auto it = choose->ChoicesBegin(), end = choose->ChoicesEnd(); !(it == end);
                     ++it)
                    if (std::string(it->GetID()) == way) choose->SetChoice(it);
            } else if (auto* open = dynamic_cast<HxCrypt::SelectAndOpenCredFileStep*>(&step)) {
                open->SetFile(new HxCrypt::CFilePathAccessor(p12));
                open->SetPassword(p12test::Pw(p12test::kPass));
            } else if (auto* spec = dynamic_cast<HxPKI::CollectSelfSignedAttributesStep*>(&step)) {
                HxUtil::CCab rdn;
                rdn.PutString("cn", "Token Self-Signed");
                spec->GetCertSpec()->PutCab("oRDN", rdn);
            } else if (auto* token = dynamic_cast<PKCS11::SelectAndOpenTokenStep*>(&step)) {
                token->SetSelection(token->TokensBegin());
                token->SetPassword(HxUtil::CText(pin.c_str()));
            }
        };
    }
    int32_t AddToToken(Context& context) {
        TestDriver driver(&context, Answers());
        std::unique_ptr<HxUtil::StepSink> sink = driver.getStepSink();
        Session(context).TokenList().front()->AddWorkflowSteps(*sink);
        return driver.run();
    }
    PKCS11::CPToken& LoggedInToken(Context& context) {
        PKCS11::CPToken& token = *Session(context).TokenList().front();
        token.PrepareLogin(false);
        EXPECT_EQ(token.LoginWithPassword(HxUtil::CText(kPin)), HxPKI::kLoggedIn);
        return token;
    }
    // The SHA-1 of the certificate's SubjectPublicKeyInfo, lower-case hex.
    std::string KeyID(const MadeID& id) {
        const std::string out =
            Shell("openssl x509 -in " + Quote(id.certPem) +
                  " -pubkey -noout | openssl pkey -pubin -outform DER | openssl sha1 -r");
        return out.substr(0, 40);
    }
    size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    p12test::FakeImports imports;
    std::unique_ptr<HxCrypt::FileCredentialProvider> files;
    std::string way, p12, pin = kPin;
};

TEST_F(P11Workflow, APKCS12FilesIDIsImportedOntoTheTokenOnce) {
    const MadeID user = MakeID("user", "P12 User");
    p12 = P12Of(user);
    way = "Orvane_TAW_Import";
    Context context;
    CredRecorder heard(context);
    PKCS11::CPToken& token = LoggedInToken(context);
    ClearShimLog();
    ASSERT_EQ(AddToToken(context), 0);
    EXPECT_EQ(heard.heard, Names{"added P12 User"});
    // SoftHSM2 does not unwrap with DES3-CBC: the key is created from its components.
    EXPECT_EQ(ShimCalls("C_UnwrapKey 0x133"), 1u);
    EXPECT_EQ(ShimCalls("C_CreateObject class=3"), 1u);
    EXPECT_EQ(cache.certs[MemoryCache::Key(token)].size(), 1u);

    const std::string objects = ListObjects();
    EXPECT_EQ(Count(objects, "Object;"), 3u) << objects;
    EXPECT_EQ(Count(objects, "label:      Certificate\n"), 1u) << objects;
    EXPECT_EQ(Count(objects, "label:      RSA Public Key\n"), 1u) << objects;
    EXPECT_EQ(Count(objects, "label:      RSA Private Key\n"), 1u) << objects;
    EXPECT_EQ(Count(objects, "ID:         " + KeyID(user)), 3u) << objects;
    EXPECT_NE(objects.find("Access:     sensitive"), std::string::npos) << objects;
    EXPECT_EQ(objects.find("extractable"), std::string::npos) << objects;

    // A second import finds the three objects and creates nothing.
    ClearShimLog();
    heard.heard.clear();
    ASSERT_EQ(AddToToken(context), 0);
    EXPECT_EQ(ShimCalls("C_CreateObject"), 0u);
    EXPECT_TRUE(heard.heard.empty());
    EXPECT_EQ(Count(ListObjects(), "Object;"), 3u);

    // The imported key signs for openssl.
    std::unique_ptr<HxPKI::ISigCreator> cms(
        provider->CreateSigCreator(context, provider->CredentialsBegin(context),
                                   HxPKI::kSigKindCMSDetached, pkitest::Sha256()));
    const std::string data = "Signed with an imported key.\n";
    HxUtil::CDataSource source(pkitest::Blob(data));
    cms->Sign(source);
    EXPECT_TRUE(OpensslVerifiesCms(cms->GetSignatureValue(), data, user));
}

TEST_F(P11Workflow, ImportsThatCannotBeMadeLeaveNothingBehind) {
    Context context;
    PKCS11::CPToken& token = LoggedInToken(context);
    // A DSA certificate: refused before anything is stored.
    Shell("openssl dsaparam -genkey -out " + Quote(dir.File("dsa.key.pem")) + " 2048 2>/dev/null");
    Shell("openssl req -x509 -new -key " + Quote(dir.File("dsa.key.pem")) +
          " -subj /CN=DSA -days 30 -outform DER -out " + Quote(dir.File("dsa.der")));
    Shell("openssl pkcs8 -topk8 -nocrypt -in " + Quote(dir.File("dsa.key.pem")) +
          " -outform DER -out " + Quote(dir.File("dsa.key.der")));
    const Bytes dsaCert = pkitest::ReadFile(dir.File("dsa.der"));
    const Bytes dsaKey = pkitest::ReadFile(dir.File("dsa.key.der"));
    EXPECT_EQ(pkitest::CodeOf([&] {
                  token.AddCredential(HxCrypt::CCert(p12test::Blob(dsaCert)),
                                      HxCrypt::CPrivateKey(p12test::Blob(dsaKey)));
              }),
              PKCS11::kErrNotRSA);

    // The token refuses the private key: the certificate and public key made go again.
    const MadeID user = MakeID("user", "P12 User");
    const Bytes cert = pkitest::ReadFile(user.certDer);
    const Bytes key = pkitest::ReadFile(user.keyDer);
    ShimConfig("rv C_CreateObject:3 0x5\nrv C_UnwrapKey 0x5\n");
    EXPECT_EQ(pkitest::CodeOf([&] {
                  token.AddCredential(HxCrypt::CCert(p12test::Blob(cert)),
                                      HxCrypt::CPrivateKey(p12test::Blob(key)));
              }),
              CKR_GENERAL_ERROR);
    EXPECT_EQ(ShimCalls("C_CreateObject class=1"), 1u);
    EXPECT_EQ(ShimCalls("C_CreateObject class=2"), 1u);
    EXPECT_EQ(ShimCalls("C_DestroyObject"), 3u) << "the certificate, the public key, the DES3 key";
    ShimConfig("");
    EXPECT_EQ(Count(ListObjects(), "Object;"), 0u);
    EXPECT_TRUE(token.CredentialList().empty());
}

TEST_F(P11Workflow, ANewSelfSignedIDMadeOnTheTokenVerifiesWithOpenssl) {
    way = "Orvane_TAW_Generate";
    Context context;
    LoggedInToken(context);
    ASSERT_EQ(AddToToken(context), 0);
    ASSERT_EQ(
        HxUtil::Distance(provider->CredentialsBegin(context), provider->CredentialsEnd(context)),
        1u);
    const HxPKI::CredPosition cred = provider->CredentialsBegin(context);
    EXPECT_EQ(Text(cred->GetName()), "Token Self-Signed");
    pkitest::WriteFile(dir.File("self.der"), cred->GetCertificate());
    Shell("openssl x509 -inform DER -in " + Quote(dir.File("self.der")) + " -out " +
          Quote(dir.File("self.pem")));
    EXPECT_NE(Shell("openssl verify -partial_chain -CAfile " + Quote(dir.File("self.pem")) + " " +
                    Quote(dir.File("self.pem")))
                  .find(": OK"),
              std::string::npos);
    EXPECT_EQ(Count(ListObjects(), "Object;"), 3u);
}

TEST_F(P11Workflow, DiscoveryOpensTheTokenWithItsPinAndAddsItsIDs) {
    const MadeID id = MakeID("signer", "Token Signer");
    WriteID(id, "Token Signer", "01");
    Context context;
    // Offered while a token is present.
    struct Sink : HxUtil::CBase, HxUtil::IOutputIterator<HxPKI::IFindLocation*> {
        std::vector<std::unique_ptr<HxPKI::IFindLocation>>* out;
        explicit Sink(std::vector<std::unique_ptr<HxPKI::IFindLocation>>* o) : out(o) {}
        IOutputIterator* Clone() const override { return new Sink(out); }
        void Put(HxPKI::IFindLocation* const& l) override { out->emplace_back(l); }
    };
    std::vector<std::unique_ptr<HxPKI::IFindLocation>> locations;
    Sink sink(&locations);
    provider->GetFindLocations(context, sink);
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_STREQ(locations[0]->GetID(), "Orvane_P11_FL");
    EXPECT_EQ(locations[0]->GetKind(), 1u);
    EXPECT_EQ(Text(locations[0]->GetName()), "Look for Digital ID on a cryptographic token");

    PKCS11::CPToken& token = *Session(context).TokenList().front();
    for (const char* typed : {"9999", kPin}) {
        SCOPED_TRACE(typed);
        pin = typed;
        TestDriver driver(&context, Answers());
        locations[0]->StartWorkflow(driver);
        const bool right = pin == kPin;
        EXPECT_EQ(driver.run(), right ? 0 : 2);
        EXPECT_EQ(token.GetLoginState(), right ? HxPKI::kLoggedIn : HxPKI::kLoggedOut);
        Names results;
        if (auto found = driver.take<HxPKI::CredDiscoveryResults>(HxPKI::kCredDiscoveryResultsKey))
            for (HxPKI::Credential* c : *found)
                results.push_back(Text(c->Object().GetName()));
        EXPECT_EQ(results, right ? Names{"Token Signer"} : Names{});
    }
    // Logged in: a wrong PIN fails without logging out, an empty one passes.
    PKCS11::SelectAndOpenTokenStepImpl step;
    TestDriver driver(&context);
    step.prepare(driver);
    EXPECT_EQ(step.validate(driver).flag, 0) << "nothing chosen";
    step.SetSelection(step.TokensBegin());
    step.SetPassword(HxUtil::CText("9999"));
    EXPECT_EQ(step.validate(driver).flag, 0);
    EXPECT_EQ(token.GetLoginState(), HxPKI::kLoggedIn);
    step.SetPassword(HxUtil::CText(""));
    EXPECT_EQ(step.validate(driver).flag, 1);
}

// The key-usage extension decides the key objects' usage attributes: nonRepudiation alone
// allows none of signing, encryption or wrapping.
TEST_F(P11Workflow, KeyUsageDecidesTheUsageOfTheKeyObjects) {
    Context context;
    PKCS11::CPToken& token = LoggedInToken(context);
    const MadeID nr = MakeID("nr", "Non Repudiation", nullptr, "critical,nonRepudiation");
    const Bytes cert = pkitest::ReadFile(nr.certDer);
    const Bytes key = pkitest::ReadFile(nr.keyDer);
    token.AddCredential(HxCrypt::CCert(p12test::Blob(cert)),
                        HxCrypt::CPrivateKey(p12test::Blob(key)));
    const std::string objects = ListObjects();
    EXPECT_EQ(Count(objects, "Usage:      none"), 2u) << objects;
}

} // namespace
