// Credentials with a scripted provider over an openssl key: signatures through the
// private-key facade checked by `openssl dgst -verify`, decryption of what `openssl pkeyutl`
// encrypted whichever step answers, the enumeration of a context's credentials, login
// handles, observers and the login user interface.
#include "PkiTestSupport.h"

#include <HxPKI/MultiSession.h>

#include <HxUtil/DataSource.h>

using namespace pkitest;
using HxPKI::Context;
using HxPKI::Credential;
using HxPKI::LoginHandle;

namespace {

// The tests look at one credential from two sides: through a Credential handle obtained from a
// Context, and through the scripted object in provider.credentials[0], whose fields they set.
// SetUp loads the key and its certificate and registers the provider, and each test then builds
// its Context, so enumeration finds that credential. Key operations and refreshes leave words in
// the Events() log, which the tests clear just before the call they measure. Login handles count
// references and cancel a pending login on the last release, while observers live in a list that
// the context's session store holds.
class CredentialTest : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        provider.SetKey(Load("signer.p8.der"));
        provider.AddCredential(Load("signer.der"));
        provider.Register();
    }

    // Dereferences the first position without comparing it with the end, so the context must have
    // at least one credential. SetUp's provider supplies it.
    Credential First(Context& context) { return *HxPKI::EnumCredentials(context); }

    // A fixture member, so it outlives the contexts and credential handles, which are locals of
    // the test bodies and point at it.
    FakeCredProvider provider{"Orvane_FileCredentialProvider"};
};

TEST_F(CredentialTest, SignaturesVerifyWithOpenssl) {
    TempDir dir;
    const HxUtil::CMemBlob data = Blob("The quick brown fox jumps over the lazy dog.\n");
    WriteFile(dir.File("data"), data);
    // `openssl dgst -verify` wants a bare public key, so it is taken out of the certificate. A
    // good signature then also proves that the certificate and the provider's key belong together.
    Shell("openssl x509 -inform DER -in " + Quote(Fixture("signer.der").string()) +
          " -pubkey -noout > " + Quote(dir.File("pub.pem").string()));

    Context context;
    const Credential credential = First(context);
    std::unique_ptr<HxCrypt::IPrivateKey> key = credential.GetPrivateKey();
    HxUtil::CDataSource source(data);
    // Cleared after GetPrivateKey, so the comparison below sees what sign() itself logs and
    // nothing from fetching the key.
    Events().clear();
    const HxUtil::CMemBlob signature = key->sign(source, Sha256());
    EXPECT_EQ(Events(), std::vector<std::string>{"creator:0"});
    // An RSA signature is as long as the modulus: 256 bytes for 2048 bits. A DER header left in
    // front of it would make it longer.
    EXPECT_EQ(signature.Size(), 256u) << "the raw value, out of its OCTET STRING";
    WriteFile(dir.File("sig"), signature);
    EXPECT_NE(Shell("openssl dgst -sha256 -verify " + Quote(dir.File("pub.pem").string()) +
                    " -signature " + Quote(dir.File("sig").string()) + " " +
                    Quote(dir.File("data").string()))
                  .find("Verified OK"),
              std::string::npos);
    EXPECT_TRUE(key->getAlgorithmID() == HxCrypt::CAlgorithmID(HxCrypt::RSAParams()));
}

// One ciphertext is decrypted three times while the provider hands out the plaintext in the final
// step, in the update step, or part in each. The facade has to join what both steps return,
// because neither alone can be relied on to carry everything.
TEST_F(CredentialTest, DecryptionGivesTheWholePlaintextWhicheverStepAnswers) {
    TempDir dir;
    const std::string plain = "a content-encryption key, or any secret of 32 bytes";
    WriteFile(dir.File("plain"), Blob(plain));
    Shell("openssl x509 -inform DER -in " + Quote(Fixture("signer.der").string()) + " -out " +
          Quote(dir.File("cert.pem").string()));
    // The text is 51 bytes long, whatever it says of 32. A 256-byte RSA block with PKCS#1 v1.5
    // padding holds up to 245, so one block is enough.
    Shell("openssl pkeyutl -encrypt -certin -inkey " + Quote(dir.File("cert.pem").string()) +
          " -in " + Quote(dir.File("plain").string()) + " -out " +
          Quote(dir.File("cipher").string()));
    const Bytes cipher = ReadFile(dir.File("cipher"));
    const HxUtil::CMemBlob ciphertext(cipher.data(), static_cast<uint32_t>(cipher.size()));

    Context context;
    const Credential credential = First(context);
    for (DecryptAnswer answer :
         {DecryptAnswer::kFinal, DecryptAnswer::kUpdate, DecryptAnswer::kSplit}) {
        provider.answer = answer;
        Events().clear();
        // Each round gets a new key object, so nothing is carried over from the round before. The
        // log was cleared ahead of this call, and the three events expected below show that
        // fetching the key logs none.
        std::unique_ptr<HxCrypt::IPrivateKey> key = credential.GetPrivateKey();
        EXPECT_EQ(Str(key->decrypt(ciphertext)), plain) << static_cast<int>(answer);
        // All three steps run in each mode: final is still called when update has already given
        // the whole plaintext.
        EXPECT_EQ(Events(),
                  (std::vector<std::string>{"decrypt-init", "decrypt-update", "decrypt-final"}));
    }
}

// The enumeration is one flat walk over the credentials of several providers. It has to step over
// a provider that has no session and one that has no credentials, at the start as well as at the
// end.
TEST_F(CredentialTest, EnumerationSkipsProvidersWithoutSessionOrCredentials) {
    FakeCredProvider noSession("A_NoSession"), empty("B_Empty"), two("C_Two");
    // This provider does hold a credential, so when it is skipped the missing session is the
    // reason and not an empty list.
    noSession.AddCredential(Load("plain.der"));
    auto& x = two.AddCredential(Load("signer.der"));
    auto& y = two.AddCredential(Load("plain.der"));
    for (auto* p : {&noSession, &empty, &two})
        p->Register();
    // The providers of a context are listed in a cabinet under the keys "0", "1", "2". The
    // fixture's own provider is registered too but is not listed, so this context does not know
    // it.
    HxUtil::CCab config;
    HxUtil::CCab listed;
    listed.PutString("0", "A_NoSession");
    listed.PutString("1", "B_Empty");
    listed.PutString("2", "C_Two");
    config.PutCab("CredProvider", listed);
    Context context(config);
    context.RemoveSession("A_NoSession");

    std::vector<const HxPKI::ICredential*> seen;
    const auto end = HxPKI::CredentialsEnd(context);
    // The first position is already C_Two's first credential: A_NoSession and B_Empty are passed
    // over before anything is dereferenced.
    auto it = HxPKI::EnumCredentials(context);
    for (; !(it == end); ++it) {
        seen.push_back(&it->Object());
        EXPECT_EQ(it->GetProvider(), &two);
    }
    // Addresses are compared, so Object() has to give the provider's own objects, in the order in
    // which they were added.
    EXPECT_EQ(seen, (std::vector<const HxPKI::ICredential*>{&x, &y}));
    ++it; // at the end it stays there
    EXPECT_TRUE(it == end);

    const Credential found = HxPKI::FindCredential(context, &y);
    EXPECT_EQ(&found.Object(), &y);
    // This credential exists and its provider is registered, but the provider is not in the
    // context's list. The lookup raises kErrInternal instead of returning the end position.
    EXPECT_EQ(CodeOf([&] { HxPKI::FindCredential(context, provider.credentials[0].get()); }),
              HxPKI::kErrInternal);

    // With this session gone no provider can contribute, so begin equals end although two of the
    // providers still hold credentials.
    context.RemoveSession("C_Two");
    EXPECT_TRUE(HxPKI::EnumCredentials(context) == HxPKI::CredentialsEnd(context));

    Events().clear();
    // Refreshing goes by the list of providers and not by their sessions: A_NoSession and C_Two
    // are reached although their sessions were removed.
    HxPKI::RefreshCredentials(context, true);
    EXPECT_EQ(Events(), (std::vector<std::string>{"refresh:A_NoSession:force",
                                                  "refresh:B_Empty:force", "refresh:C_Two:force"}));
}

TEST_F(CredentialTest, HandlesCacheTheCertificateAndFallBackOnNames) {
    Context context;
    Credential credential = First(context);
    // The leading 00 is part of the DER INTEGER: 0x80 has its top bit set, and without the extra
    // byte the number would read as negative.
    EXPECT_EQ(Hex(credential.GetCertificate().getSerialNumber()), "0080AB12");
    // Copied after the original has decoded its certificate. The copy still ends up with a
    // certificate object of its own, so a reference obtained from one handle says nothing about
    // the other's.
    Credential copy(credential);
    EXPECT_EQ(&copy.GetCertificate(), &copy.GetCertificate());
    EXPECT_NE(&copy.GetCertificate(), &credential.GetCertificate()) << "its own copy";
    EXPECT_STREQ(copy.GetStoreType(), "FILE");

    FakeCredential& object = *provider.credentials[0];
    // Until displayName is set the handle answers with a fallback. The change two lines on shows
    // at once, so the name is asked for anew each time, unlike the certificate, which is cached.
    EXPECT_TRUE(HxUtil::EqualCString(credential.GetDisplayName(), "Test ID"));
    object.displayName = "Test ID, Fixture";
    EXPECT_TRUE(HxUtil::EqualCString(credential.GetDisplayName(), "Test ID, Fixture"));
    EXPECT_TRUE(HxUtil::EqualCString(credential.GetStoreName(), "Unknown"));
    object.location = "/tmp/id.p12";
    EXPECT_TRUE(HxUtil::EqualCString(credential.GetStoreName(), "/tmp/id.p12"));

    FakeCredProvider bad("Z_Bad");
    bad.AddCredential(Blob("not a certificate"));
    // A handle can be built straight from a context, a provider and a position. Z_Bad is never
    // registered, so enumeration would not find it.
    Credential broken(&context, &bad, bad.CredentialsBegin(context));
    EXPECT_NE(CodeOf([&] { broken.GetCertificate(); }), 0u);
    EXPECT_NE(CodeOf([&] { broken.GetCertificate(); }), 0u) << "nothing was cached";
}

TEST_F(CredentialTest, ProviderDefaults) {
    Context context;
    EXPECT_FALSE(provider.CanCreateSelfSigned(context));
    EXPECT_FALSE(provider.CanFindLocations(context));
    // With CanDeleteCredential at 0, DeleteCredential still returns without throwing, so a caller
    // cannot take the absence of an exception for a deletion.
    EXPECT_EQ(provider.CanDeleteCredential(context, provider.CredentialsBegin(context)), 0u);
    EXPECT_NO_THROW(provider.DeleteCredential(context, provider.CredentialsBegin(context)));
}

// Copies of a handle share one count, and the login is cancelled when that count reaches zero,
// provided it is still pending. The loop runs through the states 0 to 7: at 2 the object sees no
// cancel, at 3 it sees one.
TEST_F(CredentialTest, LoginHandleCancelsOnceOnItsLastRelease) {
    for (uint32_t state = 0; state <= 7; ++state) {
        FakeCredential object(Blob("cert"));
        object.state = state;
        {
            LoginHandle handle = object.BeginLogin(false);
            {
                LoginHandle copy(handle);
                EXPECT_EQ(copy.UseCount(), 2u);
            }
            EXPECT_EQ(object.cancels, 0) << "a copy's release leaves the login running";
            FakeCredential stranger(Blob("x"));
            stranger.state = HxPKI::kNeedsPassword;
            LoginHandle other = stranger.BeginLogin(false);
            // The stranger's count was 1, so giving up this reference brings it to zero and
            // cancels its login at once. The handle then joins the first login, whose count goes
            // from 1 to 2.
            other = handle; // the stranger's conversation ends
            EXPECT_EQ(stranger.cancels, 1);
            EXPECT_EQ(handle.UseCount(), 2u);
            const LoginHandle& same = other;
            other = same; // itself: nothing changes
            EXPECT_EQ(handle.UseCount(), 2u);
        }
        // Two handles, `handle` and `other`, were released at the end of the block, yet a pending
        // login is cancelled once and not once per handle.
        EXPECT_EQ(object.cancels, state >= 3 ? 1 : 0) << "state " << state;
    }
    FakeCredential pending(Blob("cert"));
    pending.state = HxPKI::kNeedsPassword;
    // Probing starts a login to see its state and drops it again. A login that would need a
    // password is therefore reported as kLoggedOut, and the cancel count shows that nothing is
    // left running.
    EXPECT_EQ(HxPKI::ProbeLoginState(pending), HxPKI::kLoggedOut);
    EXPECT_EQ(pending.cancels, 1);
}

TEST_F(CredentialTest, HandleLoginGoesToTheCredentialObject) {
    Context context;
    Credential credential = First(context);
    FakeCredential& object = *provider.credentials[0];
    object.state = HxPKI::kNeedsPassword;
    {
        LoginHandle handle = credential.BeginLogin(true);
        EXPECT_EQ(handle.GetLoginState(), HxPKI::kNeedsPassword);
    }
    EXPECT_EQ(object.cancels, 1);
    // The state is set again before each attempt, so each one starts from a pending login whatever
    // the previous cancel did to the object.
    object.state = HxPKI::kNeedsPassword;
    // Without a loginator in the context the call does not fail: it hands back the state in which
    // the login stopped.
    EXPECT_EQ(HxPKI::LoginWithUI(credential, 0), HxPKI::kNeedsPassword) << "no user interface";

    struct UI : HxPKI::ILoginatorUI {
        // The login has already begun when the user interface is called, so it finds the pending
        // state. Its return value becomes the result of LoginWithUI, and the argument arrives as
        // the caller passed it.
        uint32_t Login(HxPKI::IAuthenticatable& who, uint32_t argument) override {
            ++calls;
            lastArgument = argument;
            EXPECT_EQ(who.GetLoginState(), HxPKI::kNeedsPassword);
            return HxPKI::kLoggedIn;
        }
        int calls = 0;
        uint32_t lastArgument = 0;
    };
    auto* ui = new UI();
    // The session is handed over as a raw pointer and this test does not delete it. The counters
    // are read through `ui` while the context is still alive.
    context.AddSession(HxPKI::GetLoginatorKey(), ui);
    EXPECT_EQ(HxPKI::FindLoginator(context), ui);
    object.state = HxPKI::kNeedsPassword;
    EXPECT_EQ(HxPKI::LoginWithUI(credential, 9), HxPKI::kLoggedIn);
    EXPECT_EQ(ui->calls, 1);
    EXPECT_EQ(ui->lastArgument, 9u);
    object.state = HxPKI::kLoggedInAuthorized;
    EXPECT_EQ(HxPKI::LoginWithUI(credential, 9), HxPKI::kLoggedInAuthorized);
    EXPECT_EQ(ui->calls, 1) << "a logged-in credential needs no user interface";
}

// Records what it hears.
struct Observer : HxPKI::ICredObserver {
    void CredentialAdded(const Credential&) override { log += "added "; }
    // True is an objection, contrary to how the name reads: with refuse set,
    // AskCredentialObservers answers true.
    bool MayRemoveCredential(const Credential&) override {
        log += "asked ";
        return refuse;
    }
    void CredentialRemoved(const Credential&) override { log += "removed "; }
    void CredentialChanged(const Credential&) override { log += "changed "; }
    std::string log;
    bool refuse = false;
};

TEST_F(CredentialTest, ObserversKeptInTheSessionStore) {
    Context context;
    const Credential credential = First(context);
    // With nobody registered the answer is false, no objection. Asking has a side effect, though:
    // it creates the observer list in the session store.
    EXPECT_FALSE(HxPKI::AskCredentialObservers(credential));
    EXPECT_NE(context.GetSession(HxPKI::CredObservers::kKey), nullptr)
        << "an empty list is left behind";

    Observer a, b;
    HxPKI::AddCredObserver(context, &a);
    // Adding the same observer again changes nothing, so three calls leave two entries and each
    // event reaches `a` once.
    HxPKI::AddCredObserver(context, &a);
    HxPKI::AddCredObserver(context, &b);
    EXPECT_EQ(context.Find<HxPKI::CredObservers>(HxPKI::CredObservers::kKey)->observers.size(), 2u);
    HxPKI::NotifyCredentialAdded(credential);
    HxPKI::NotifyCredentialChanged(credential);
    HxPKI::NotifyCredentialRemoved(credential);
    a.refuse = true;
    // Observers are asked in the order they were added. The refusal by `a` ends the round, so `b`
    // has no "asked " in its log.
    EXPECT_TRUE(HxPKI::AskCredentialObservers(credential));
    EXPECT_EQ(a.log, "added changed removed asked ");
    EXPECT_EQ(b.log, "added changed removed ") << "the first refusal answers";

    HxPKI::RemoveCredObserver(context, &a);
    // The list leaves the store together with its last observer. An empty list can thus come from
    // asking, as above, but not from removing.
    HxPKI::RemoveCredObserver(context, &b);
    EXPECT_EQ(context.GetSession(HxPKI::CredObservers::kKey), nullptr);
    HxPKI::AddCredObserver(context, &a);
    EXPECT_NE(context.GetSession(HxPKI::CredObservers::kKey), nullptr);
    // `a` was declared after the context and is destroyed before it, so it has to leave the list
    // first.
    HxPKI::RemoveCredObserver(context, &a);
}

TEST_F(CredentialTest, WatcherIgnoresOtherCredentials) {
    FakeCredProvider second("Orvane_P11CredentialProvider");
    second.SetKey(Load("signer.p8.der"));
    // The same certificate as the watched credential's, under another provider: an equal
    // certificate does not make it the same credential.
    second.AddCredential(Load("signer.der"));
    second.Register();
    provider.AddCredential(Load("plain.der"));
    Context context;
    const Credential mine(&context, &provider, provider.CredentialsBegin(context));
    // The second position of the watched provider, so a match on the provider alone would be
    // caught too.
    const Credential sibling(&context, &provider, ++provider.CredentialsBegin(context));
    const Credential elsewhere(&context, &second, second.CredentialsBegin(context));
    {
        HxPKI::CCredObserver watcher(mine);
        HxPKI::NotifyCredentialRemoved(sibling);
        HxPKI::NotifyCredentialChanged(elsewhere);
        EXPECT_FALSE(watcher.Removed());
        EXPECT_FALSE(watcher.Changed());
        // A new handle for the same provider and position counts as the watched credential. The
        // watcher compares what the handles stand for, not their addresses.
        HxPKI::NotifyCredentialChanged(
            Credential(&context, &provider, provider.CredentialsBegin(context)));
        EXPECT_TRUE(watcher.Changed());
        EXPECT_FALSE(watcher.Removed());
        HxPKI::NotifyCredentialRemoved(mine);
        EXPECT_TRUE(watcher.Removed());
    }
    EXPECT_EQ(context.GetSession(HxPKI::CredObservers::kKey), nullptr) << "it unregistered";
}

} // namespace
