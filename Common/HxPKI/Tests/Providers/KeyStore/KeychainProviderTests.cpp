// The Keychain credential and directory providers on the host's keychains: the identities of a
// keychain made by openssl as credentials, logins by having the keychain unlocked, signatures
// openssl verifies, decryption of what openssl encrypted (a short secret and a whole CMS
// envelope), reloads after keychain changes announced to the observers, sessions that follow
// their stores, and the keychain's certificates for chain building.
#include "KeychainTestSupport.h"

#include <HxPKI/Context.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/CMS/CMSEnvelopedData.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include "HostTestUser.h"

using namespace kctest;
namespace Row = HxCrypt::OIDRow;
using HxPKI::Context;
using HxPKI::Credential;
using Keychain::CredentialProvider;
using tarv::host::Host;

namespace {

using Names = std::vector<std::string>;

std::string Text(const HxUtil::CText& text) {
    return HxUtil::ToString(text).c_str();
}

// What the observers of a store heard, in order ("added:NAME", "removed:NAME").
class Recorder : public HxUtil::CBase, public HxPKI::ICredObserver {
public:
    void CredentialAdded(const Credential& c) override { heard.push_back("added:" + Name(c)); }
    void CredentialRemoved(const Credential& c) override { heard.push_back("removed:" + Name(c)); }
    static std::string Name(const Credential& c) { return Text(c.Object().GetName()); }
    Names heard;
};

class KeychainProvider : public KeychainPkiTest {
protected:
    void SetUp() override {
        KeychainPkiTest::SetUp();
        provider = std::make_unique<CredentialProvider>();
        provider->Register();
    }
    void TearDown() override {
        provider.reset();
        EXPECT_EQ(hostkc::LiveReferences(), 0u);
        EXPECT_EQ(hostkc::CSSMInitCount(), 0u);
        KeychainPkiTest::TearDown();
    }

    Names NamesIn(HxUtil::MultiSession& store) {
        Names out;
        const HxPKI::CredPosition end = provider->CredentialsEnd(store);
        for (HxPKI::CredPosition it = provider->CredentialsBegin(store); !(it == end); ++it)
            out.push_back(Text(it->GetName()));
        return out;
    }
    HxPKI::CredPosition Find(HxUtil::MultiSession& store, const char* name) {
        const HxPKI::CredPosition end = provider->CredentialsEnd(store);
        for (HxPKI::CredPosition it = provider->CredentialsBegin(store); !(it == end); ++it)
            if (Text(it->GetName()) == name) return it;
        ADD_FAILURE() << "no credential " << name;
        return end;
    }
    Keychain::KeychainCredential& Cred(HxUtil::MultiSession& store, const char* name) {
        return dynamic_cast<Keychain::KeychainCredential&>(*Find(store, name));
    }

    std::unique_ptr<CredentialProvider> provider;
};

const std::string kData = "Bytes signed with a keychain identity.\n";

TEST_F(KeychainProvider, EachIdentityOnceAsAKeychainCredential) {
    AddKeychain("open.keychain");
    EXPECT_EQ(Text(provider->GetName()), "Keychain Credential Provider");
    EXPECT_EQ(Text(provider->GetDescription()),
              "All user Keychain credentials available to the currently logged on user.");
    EXPECT_STREQ(provider->GetID(), "Orvane_KeychainCredentialProvider");
    Context context;
    ASSERT_TRUE(provider->HasSession(context));
    EXPECT_EQ(NamesIn(context), (Names{"Keychain Dual", "Keychain Signer", "Keychain Decrypter"}));

    Keychain::KeychainCredential& dual = Cred(context, "Keychain Dual");
    EXPECT_STREQ(dual.GetType(), "KEYCHAIN");
    EXPECT_EQ(Text(dual.GetLocation()), "Mac Keychain Store");
    EXPECT_EQ(Text(dual.GetDisplayName()),
              Text(HxCrypt::getPartyDisplayName(dual.getCertificateValue(), true)));
    EXPECT_EQ(pkitest::Str(dual.GetCertificate()), pkitest::Str(KeychainFixtureBytes("dual.der")));
    // The key's own algorithm, not the one the issuer signed the certificate with.
    EXPECT_TRUE(dual.GetKeyAlgorithm().is(Row::kRsaEncryption));
    EXPECT_TRUE(dual.getAlgorithmID().is(Row::kRsaEncryption));
    EXPECT_TRUE(
        dual.getCertificateValue().getSignatureAlgorithm().is(Row::kSha256WithRSAEncryption));

    // Through the context's enumeration, with the store names of the handles.
    Names all;
    const auto end = HxPKI::CredentialsEnd(context);
    for (auto it = HxPKI::EnumCredentials(context); !(it == end); ++it) {
        all.push_back(Text(it->GetDisplayName()));
        EXPECT_STREQ(it->GetStoreType(), "KEYCHAIN");
    }
    EXPECT_EQ(all.size(), 3u);
}

// Locked: 4 without a prompt; the prompt then gives 1 (right password) or 2 (cancel, wrong).
TEST_F(KeychainProvider, LoginByHavingTheKeychainUnlocked) {
    AddKeychain("open.keychain");
    Context context;
    Keychain::KeychainCredential& signer = Cred(context, "Keychain Signer");
    EXPECT_EQ(signer.CancelLogin(), HxPKI::kLoggedOut); // never prepared
    EXPECT_EQ(signer.GetLoginState(), HxPKI::kLoggedOut);
    // The session's state is the keychain's, whatever the credential's own.
    EXPECT_EQ(provider->GetSessionLoginState(context, Find(context, "Keychain Signer")),
              HxPKI::kNeedsNoPassword);
    struct Case {
        const char* what;
        ui::Script script;
        uint32_t state;
    };
    Case cases[] = {{"cancel", CancelsPrompt(), HxPKI::kLoggedOut},
                    {"wrong password", TypesPassword("kc-pas"), HxPKI::kLoggedOut},
                    {"right password", TypesPassword(kPassword), HxPKI::kLoggedInAuthorized}};
    for (Case& c : cases) {
        EXPECT_EQ(signer.PrepareLogin(true), HxPKI::kNeedsNoPassword) << c.what;
        EXPECT_TRUE(ui::Events().empty()) << c.what;
        EXPECT_EQ(signer.PrepareLogin(true), HxPKI::kNeedsNoPassword) << "unchanged";
        ui::SetScript(std::move(c.script));
        EXPECT_EQ(signer.LoginWithoutPassword(), c.state) << c.what;
        EXPECT_EQ(signer.GetLoginState(), c.state) << c.what;
        EXPECT_EQ(signer.LoginWithoutPassword(), c.state) << "no second prompt";
        EXPECT_TRUE(ui::UnusedAnswers().empty()) << c.what;
        ui::Ui::Get().events.clear();
    }
    EXPECT_EQ(signer.CancelLogin(), HxPKI::kLoggedInAuthorized);
    EXPECT_EQ(signer.GetLoginState(), HxPKI::kLoggedOut);
    EXPECT_EQ(provider->GetSessionLoginState(context, Find(context, "Keychain Signer")),
              HxPKI::kLoggedInAuthorized);
    // Unlocked: 1 at once, for every credential of the keychain; logging out drops it.
    Keychain::KeychainCredential& dual = Cred(context, "Keychain Dual");
    EXPECT_EQ(dual.PrepareLogin(true), HxPKI::kLoggedInAuthorized);
    EXPECT_EQ(HxPKI::ProbeLoginState(signer), HxPKI::kLoggedInAuthorized);
    EXPECT_EQ(dual.Logout(), HxPKI::kLoggedOut);
    EXPECT_EQ(dual.GetLoginState(), HxPKI::kLoggedOut);
    EXPECT_TRUE(ui::Events().empty());
}

// A password given with the login unlocks the keychain without a prompt: a wrong one leaves
// 4, the right one gives 1, for every credential of the keychain.
TEST_F(KeychainProvider, LoginWithTheKeychainsPassword) {
    AddKeychain("open.keychain");
    Context context;
    Keychain::KeychainCredential& signer = Cred(context, "Keychain Signer");
    const HxUtil::CText right(kPassword), wrong("kc-pas");
    EXPECT_EQ(signer.LoginWithPassword(right), HxPKI::kLoggedOut) << "never prepared";
    EXPECT_EQ(signer.PrepareLogin(true), HxPKI::kNeedsNoPassword);
    EXPECT_EQ(signer.LoginWithPassword(wrong), HxPKI::kNeedsNoPassword);
    EXPECT_EQ(signer.LoginWithPassword(HxUtil::CText("")), HxPKI::kNeedsNoPassword);
    EXPECT_EQ(signer.LoginWithPassword(right), HxPKI::kLoggedInAuthorized);
    EXPECT_EQ(signer.LoginWithPassword(wrong), HxPKI::kLoggedInAuthorized) << "stays in";
    EXPECT_EQ(Cred(context, "Keychain Dual").PrepareLogin(true), HxPKI::kLoggedInAuthorized);
    EXPECT_TRUE(ui::Events().empty()) << "no prompt";
}

TEST_F(KeychainProvider, SignaturesVerifyWithOpensslUnderEachDigest) {
    AddKeychain("open.keychain");
    Unlock("open.keychain");
    Context context;
    const Keychain::KeychainCredential& signer = Cred(context, "Keychain Signer");
    const std::pair<uint32_t, const char*> digests[] = {{Row::kMd5, "md5"},
                                                        {Row::kSha1, "sha1"},
                                                        {Row::kSha256, "sha256"},
                                                        {Row::kSha384, "sha384"},
                                                        {Row::kSha512, "sha512"}};
    for (auto [row, name] : digests) {
        HxUtil::CDataSource data(pkitest::Blob(kData));
        const HxUtil::CMemBlob signature = signer.sign(data, Digest(row));
        EXPECT_EQ(signature.Size(), 256u) << name;
        EXPECT_TRUE(OpensslVerifies("signer.der", name, kData, signature)) << name;
    }
    // RIPEMD-160 fails before any call of the keychain services.
    Host::Get().ClearLogs();
    HxUtil::CDataSource data(pkitest::Blob(kData));
    EXPECT_EQ(pkitest::CodeOf([&] { signer.sign(data, Digest(Row::kRipemd160)); }), 0x30000180u);
    for (const auto& call : Host::Get().Calls())
        EXPECT_NE(call.table, "TarvKeychain") << call.entry << call.args;
    // The keychain's CSP refusing SHA-256 when signing starts: 0x30000180 too.
    ASSERT_EQ(hostkc::RefuseAlgorithm("open.keychain", kTarvCSSMAlgSHA256WithRSA), 0);
    EXPECT_EQ(pkitest::CodeOf([&] { signer.sign(data, Digest(Row::kSha256)); }), 0x30000180u);
    // A decryption-only identity cannot sign: 0x30000200.
    EXPECT_EQ(pkitest::CodeOf(
                  [&] { Cred(context, "Keychain Decrypter").sign(data, Digest(Row::kSha1)); }),
              0x30000200u);
}

// The creator gets a key of its own over the identity; the facade signs through a kind-0
// creator.
TEST_F(KeychainProvider, SignatureCreatorsAndTheFacade) {
    AddKeychain("open.keychain");
    Unlock("open.keychain");
    Context context;
    const HxPKI::CredPosition signer = Find(context, "Keychain Signer");
    std::unique_ptr<HxPKI::ISigCreator> creator(
        provider->CreateSigCreator(context, signer, HxPKI::kSigKindPKCS1, Digest(Row::kSha256)));
    ASSERT_NE(creator, nullptr);
    HxUtil::CDataSource data(pkitest::Blob(kData));
    creator->Sign(data);
    BER::CDecoder value(creator->GetSignatureValue());
    EXPECT_TRUE(OpensslVerifies("signer.der", "sha256", kData, value.readOctetString()));

    const Credential handle(&context, provider.get(), signer);
    std::unique_ptr<HxCrypt::IPrivateKey> key = handle.GetPrivateKey();
    HxUtil::CDataSource again(pkitest::Blob(kData));
    EXPECT_TRUE(
        OpensslVerifies("signer.der", "sha512", kData, key->sign(again, Digest(Row::kSha512))));
    EXPECT_TRUE(key->getAlgorithmID().is(Row::kRsaEncryption));

    // Not a keychain session, not a keychain credential: 0x30000002.
    HxUtil::MultiSession bare;
    EXPECT_EQ(
        pkitest::CodeOf([&] { provider->CreateSigCreator(bare, signer, 0, Digest(Row::kSha1)); }),
        0x30000002u);
    pkitest::FakeCredential foreign(KeychainFixtureBytes("signer.der"));
    HxUtil::CSTLIterator<HxPKI::ICredential, HxPKI::ICredential*> at(&foreign);
    const HxPKI::CredPosition other(at.Clone());
    EXPECT_EQ(
        pkitest::CodeOf([&] { provider->CreateSigCreator(context, other, 0, Digest(Row::kSha1)); }),
        0x30000002u);
    EXPECT_EQ(pkitest::CodeOf([&] { provider->DecryptInit(context, other); }), 0x30000002u);
    EXPECT_EQ(pkitest::CodeOf([&] { provider->DecryptInit(bare, signer); }), 0x30000002u);
    EXPECT_EQ(pkitest::CodeOf([&] { provider->DecryptUpdate(bare, pkitest::Blob("x")); }),
              0x30000002u);
    EXPECT_EQ(pkitest::CodeOf([&] { provider->DecryptFinal(bare); }), 0x30000002u);
}

#if __has_include(<HxPKI/CMSSig.h>)
// With the CMS creator: detached values openssl cms -verify accepts; with the keychain's CSP
// refusing SHA-256, the creator signs again with SHA-1.
TEST_F(KeychainProvider, CMSValuesOfTheCMSCreator) {
    AddKeychain("open.keychain");
    Unlock("open.keychain");
    Context context;
    const HxPKI::CredPosition signer = Find(context, "Keychain Signer");
    pkitest::WriteFile(dir.File("content"), pkitest::Blob(kData));
    pkitest::Shell("openssl x509 -inform DER -in " + pkitest::Quote(KeychainFixture("ca.der")) +
                   " -out " + pkitest::Quote(dir.File("ca.pem").string()));
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "SHA-256 refused" : "SHA-256");
        ASSERT_EQ(hostkc::RefuseAlgorithm("open.keychain", kTarvCSSMAlgSHA256WithRSA, refused), 0);
        std::unique_ptr<HxPKI::ISigCreator> creator(provider->CreateSigCreator(
            context, signer, HxPKI::kSigKindCMSDetached, Digest(Row::kSha256)));
        HxUtil::CDataSource data(pkitest::Blob(kData));
        creator->Sign(data);
        EXPECT_TRUE(creator->GetDigestAlgorithm().is(refused ? Row::kSha1 : Row::kSha256));
        pkitest::WriteFile(dir.File("value.der"), creator->GetSignatureValue());
        const std::string command = "openssl cms -verify -binary -inform DER -purpose any -in " +
                                    pkitest::Quote(dir.File("value.der").string()) + " -content " +
                                    pkitest::Quote(dir.File("content").string()) + " -CAfile " +
                                    pkitest::Quote(dir.File("ca.pem").string()) +
                                    " -out /dev/null 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}
#endif

TEST_F(KeychainProvider, DecryptionOfAShortSecretAndOfAnEnvelope) {
    AddKeychain("open.keychain");
    Unlock("open.keychain");
    Context context;
    const HxPKI::CredPosition decrypter = Find(context, "Keychain Decrypter");
    const std::string secret = "a content-encryption key of 32 b";
    const HxUtil::CMemBlob cipher = OpensslEncrypts("decrypter.der", secret);
    EXPECT_EQ(pkitest::Str(Cred(context, "Keychain Decrypter").decrypt(cipher)), secret);
    EXPECT_EQ(Cred(context, "Keychain Decrypter").decrypt(pkitest::Blob("short")).Size(), 0u);

    // Two initialisations in a row: the second answers false while the first is pending.
    ASSERT_TRUE(provider->StartDecryption(context, decrypter));
    EXPECT_FALSE(provider->StartDecryption(context, decrypter));
    EXPECT_EQ(pkitest::Str(provider->DecryptUpdate(context, cipher)), secret);
    EXPECT_EQ(provider->DecryptFinal(context).Size(), 0u);
    EXPECT_EQ(provider->DecryptUpdate(context, cipher).Size(), 0u); // none pending
    // A failing final step still ends the pending decryption.
    ASSERT_TRUE(provider->StartDecryption(context, decrypter));
    EXPECT_EQ(provider->DecryptUpdate(context, HxUtil::CMemBlob(cipher, 0, 100)).Size(), 0u);
    EXPECT_EQ(provider->DecryptFinal(context).Size(), 0u);
    EXPECT_TRUE(provider->StartDecryption(context, decrypter));
    EXPECT_EQ(provider->DecryptFinal(context).Size(), 0u);

    // An envelope openssl made for the decryption identity opens through the facade.
    pkitest::WriteFile(dir.File("content"), pkitest::Blob(kData));
    pkitest::Shell("openssl x509 -inform DER -in " +
                   pkitest::Quote(KeychainFixture("decrypter.der")) + " -out " +
                   pkitest::Quote(dir.File("recip.pem").string()));
    pkitest::Shell("openssl cms -encrypt -binary -aes-256-cbc -outform DER -in " +
                   pkitest::Quote(dir.File("content").string()) + " -out " +
                   pkitest::Quote(dir.File("env.der").string()) + " " +
                   pkitest::Quote(dir.File("recip.pem").string()));
    const Bytes env = pkitest::ReadFile(dir.File("env.der"));
    HxCrypt::CMSEnvelopedData envelope = HxCrypt::CMSEnvelopedData::fromContentInfo(
        HxUtil::CMemBlob(env.data(), static_cast<uint32_t>(env.size())));
    const Credential handle(&context, provider.get(), decrypter);
    std::unique_ptr<HxCrypt::IPrivateKey> key = handle.GetPrivateKey();
    ASSERT_TRUE(envelope.open(handle.GetCertificate(), *key));
    HxCrypt::CMSContentInfo content = envelope.getEncryptedContent().getContent();
    EXPECT_EQ(pkitest::Str(content.getData()->getData()), kData);
}

// A change of the keychains marks the open sessions; the next enumeration reloads the store,
// announcing every old credential removed and every new one added.  What was handed out before
// (a signature creator, a pending decryption) keeps working.
TEST_F(KeychainProvider, ChangesReloadTheStoreAtTheNextUse) {
    AddKeychain("open.keychain");
    Unlock("open.keychain");
    Context context;
    Recorder recorder;
    HxPKI::AddCredObserver(context, &recorder);
    std::unique_ptr<HxPKI::ISigCreator> creator(provider->CreateSigCreator(
        context, Find(context, "Keychain Signer"), HxPKI::kSigKindPKCS1, Digest(Row::kSha1)));
    const std::string secret = "pending across the reload";
    ASSERT_TRUE(provider->StartDecryption(context, Find(context, "Keychain Decrypter")));
    HxPKI::CredPosition stale = Find(context, "Keychain Dual");

    const Bytes extra = pkitest::ReadFile(KeychainFixture("extra.p12"));
    ASSERT_EQ(hostkc::AddIdentity(
                  "open.keychain",
                  std::string_view(reinterpret_cast<const char*>(extra.data()), extra.size()),
                  Secret("extra-pass")),
              0);
    EXPECT_TRUE(recorder.heard.empty()); // nothing until the session is used
    EXPECT_EQ(NamesIn(context),
              (Names{"Keychain Dual", "Keychain Signer", "Keychain Extra", "Keychain Decrypter"}));
    EXPECT_EQ(recorder.heard,
              (Names{"removed:Keychain Dual", "removed:Keychain Signer",
                     "removed:Keychain Decrypter", "added:Keychain Dual", "added:Keychain Signer",
                     "added:Keychain Extra", "added:Keychain Decrypter"}));

    // Made before the reload, still signing and decrypting.
    HxUtil::CDataSource data(pkitest::Blob(kData));
    creator->Sign(data);
    BER::CDecoder value(creator->GetSignatureValue());
    EXPECT_TRUE(OpensslVerifies("signer.der", "sha1", kData, value.readOctetString()));
    EXPECT_EQ(
        pkitest::Str(provider->DecryptUpdate(context, OpensslEncrypts("decrypter.der", secret))),
        secret);
    provider->DecryptFinal(context);
    EXPECT_EQ(Text(stale->GetName()), "Keychain Dual"); // an old position still reads

    // A walk over the credentials during which a nested enumeration reloads the store reads
    // the old credentials to their end.
    // The end is asked at every step, as the context's enumeration does.
    Names walked;
    for (HxPKI::CredPosition it = provider->CredentialsBegin(context);
         !(it == provider->CredentialsEnd(context)); ++it) {
        walked.push_back(Text(it->GetName()));
        if (walked.size() == 1) {
            provider->KeychainChanged();
            EXPECT_EQ(NamesIn(context).size(), 4u);
        }
        ASSERT_LE(walked.size(), 4u);
    }
    EXPECT_EQ(walked,
              (Names{"Keychain Dual", "Keychain Signer", "Keychain Extra", "Keychain Decrypter"}));

    // Refresh: with force an unmarked session reloads, without it nothing happens.
    recorder.heard.clear();
    provider->Refresh(context, false);
    EXPECT_TRUE(recorder.heard.empty());
    provider->Refresh(context, true);
    EXPECT_EQ(recorder.heard.size(), 8u);
    // Removing an identity, and the context's own refresh through every provider.
    recorder.heard.clear();
    const HxUtil::CMemBlob extraCert = KeychainFixtureBytes("extra.der");
    ASSERT_EQ(hostkc::RemoveIdentity("open.keychain", pkitest::Str(extraCert)), 0);
    HxPKI::RefreshCredentials(context, false);
    EXPECT_EQ(recorder.heard.size(), 7u);
    EXPECT_EQ(NamesIn(context), (Names{"Keychain Dual", "Keychain Signer", "Keychain Decrypter"}));
    HxPKI::RemoveCredObserver(context, &recorder);
}

// The provider's open sessions follow the stores: a session leaves when a second OpenSession
// replaces it, when it is closed and when its store goes; only open sessions are marked.
TEST_F(KeychainProvider, OpenSessionsFollowTheirStores) {
    AddKeychain("open.keychain");
    auto context = std::make_unique<Context>();
    HxUtil::MultiSession other;
    provider->OpenSession(other);
    EXPECT_EQ(provider->OpenSessions().size(), 2u);
    EXPECT_EQ(hostkc::CSSMInitCount(), 2u); // two identity lists at once
    provider->OpenSession(other);
    EXPECT_EQ(provider->OpenSessions().size(), 2u);
    provider->CloseSession(other);
    EXPECT_FALSE(provider->HasSession(other));
    EXPECT_EQ(provider->OpenSessions().size(), 1u);
    EXPECT_EQ(hostkc::CSSMInitCount(), 1u);
    context.reset();
    EXPECT_TRUE(provider->OpenSessions().empty());
    EXPECT_EQ(hostkc::CSSMInitCount(), 0u);
    hostkc::RemoveKeychain("open.keychain"); // a change with no session open
    EXPECT_EQ(NamesIn(other), Names{});      // no session: nothing

    // A store that outlives the provider deletes its session safely.
    auto store = std::make_unique<HxUtil::MultiSession>();
    provider->OpenSession(*store);
    provider.reset();
    store.reset();
    provider = std::make_unique<CredentialProvider>();
}

TEST_F(KeychainProvider, DirectoryProviderOffersTheKeychainsCertificates) {
    AddKeychain("open.keychain");
    Keychain::DirectoryProvider directory;
    EXPECT_EQ(Text(directory.GetName()), "Keychain Directory Provider");
    EXPECT_EQ(Text(directory.GetDescription()),
              "All user Keychain certificates available to the currently logged on user.");
    EXPECT_STREQ(directory.GetID(), "Orvane_KeychainDirectory");
    directory.Register();
    struct Sink : HxUtil::CBase, HxPKI::CertSink {
        IOutputIterator* Clone() const override { return new Sink(*this); }
        void Put(const std::pair<HxUtil::CMemBlob, HxPKI::CertInfo>& e) override {
            certs.push_back(pkitest::Str(e.first));
            trust.push_back(e.second.trustFlags);
            sources.push_back(e.second.sources.GetString("0"));
        }
        std::vector<std::string> certs, sources;
        std::vector<uint32_t> trust;
    } sink;
    Context context;
    HxPKI::CertQuery query;
    query.subject = KeychainFixtureBytes("signer.der");
    directory.FindCerts(context, query, sink);
    EXPECT_EQ(sink.certs, std::vector<std::string>{pkitest::Str(KeychainFixtureBytes("ca.der"))});
    EXPECT_EQ(sink.trust, std::vector<uint32_t>{0});
    EXPECT_EQ(sink.sources, std::vector<std::string>{"Orvane_KeychainDirectory"});

    HxPKI::CertInfo info(7, "Elsewhere");
    EXPECT_FALSE(directory.GetCertInfo(context, KeychainFixtureBytes("ca.der"), info));
    EXPECT_EQ(info.trustFlags, 0u);
    EXPECT_STREQ(info.sources.GetString("0"), "Orvane_KeychainDirectory");
    EXPECT_FALSE(info.sources.KnownKey("1"));
    HxPKI::SPIRegistry::UnregisterDirProvider(&directory);
}

} // namespace
