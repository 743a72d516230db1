// The CSSM of "TarvKeychain": counted initialisations, signature contexts whose values openssl
// verifies under each digest, decryption contexts that hand out the plaintext of whole RSA
// blocks, the keychain's refusal switch, key usages, and locked keys that ask the user first.
#include "KeychainTestSupport.h"

#include <cstdlib>
#include <cstring>

using namespace kctest;
using namespace TarvKeychain;

namespace {

// Follows the path a signing or decrypting caller takes: Find goes from a certificate to its
// private key and gathers what a context needs, a context is created from those parts, then init,
// update and final run on its handle before it is deleted. SetUp initialises CSSM once and
// TearDown terminates it once, so a test that changes the count has to bring it back to one.
// Results are compared with openssl, and the counts of live contexts and references show what was
// left behind.
constexpr CSSM_VERSION kVersion{2, 0};
constexpr CSSM_GUID kGuid{0x51564B31, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// Hands the code back unchecked, because SetUp expects 0 while the counting test expects the
// answer for a repeated initialisation.
CSSM_RETURN InitCSSM() {
    uint32_t pvc = 0;
    return Kc<CSSM_InitProc>(kCSSM_Init)(&kVersion, kTarvCSSMPrivilegeScope, &kGuid, 0, &pvc,
                                         nullptr);
}

// One identity's key as the access layer takes it apart: key, CSSM key, credentials, CSP.
struct KeyParts {
    SecIdentityRef identity = nullptr;
    SecKeyRef key = nullptr;
    SecKeychainRef keychain = nullptr;
    // This and the next two members come from Get calls, not Copy calls, so they are borrowed:
    // keep the KeyParts alive while contexts are made from them.
    const CSSM_KEY* cssmKey = nullptr;
    const CSSM_ACCESS_CREDENTIALS* credentials = nullptr;
    CSSM_CSP_HANDLE csp = 0;
    // Releases only the three references that were copied. A copied KeyParts would release them a
    // second time, which is why the helpers take it by reference.
    ~KeyParts() {
        Release(keychain);
        Release(key);
        Release(identity);
    }
};

// Every test starts with open.keychain on the search list and still locked. Its certificates can
// be read in that state, so Find works before any unlocking; using a key needs the unlock.
class KeychainCssm : public KeychainTest {
protected:
    void SetUp() override {
        KeychainTest::SetUp();
        AddFixture("open.keychain");
        ASSERT_EQ(InitCSSM(), 0u);
    }
    void TearDown() override {
        Kc<CSSM_TerminateProc>(kCSSM_Terminate)();
        // The KeyParts of a test are locals of its body, so they have been destroyed by now and no
        // reference may remain.
        EXPECT_EQ(kc::LiveReferences(), 0u);
        KeychainTest::TearDown();
    }

    // Fills p for the identity whose certificate has exactly the bytes in cert. The operation and
    // type go into the credentials, which later decide what kind of context they open and whether
    // a prompt may appear. A failed ASSERT ends only this function, not the test that called it.
    void Find(const std::string& cert, uint32_t operation, KeyParts& p,
              uint32_t type = kTarvKcCredentialsPromptAllowed) {
        CFArrayRef list = nullptr;
        Kc<SecKeychainCopySearchListProc>(kSecKeychainCopySearchList)(&list);
        SecIdentitySearchRef search = nullptr;
        // Usage 0 asks for identities of every use, so the decryption-only key is found even when
        // signing credentials are wanted.
        Kc<SecIdentitySearchCreateProc>(kSecIdentitySearchCreate)(list, 0, &search);
        SecIdentityRef id = nullptr;
        // The identity is tested first: once a match is kept, no further identity is copied that
        // nobody would release.
        while (!p.identity &&
               Kc<SecIdentitySearchCopyNextProc>(kSecIdentitySearchCopyNext)(search, &id) == 0) {
            SecCertificateRef c = nullptr;
            Kc<SecIdentityCopyCertificateProc>(kSecIdentityCopyCertificate)(id, &c);
            // On a match p takes over the reference to the identity; otherwise it is released
            // here. The certificate was only needed for the comparison and is released either way.
            if (DataOf(c) == cert)
                p.identity = id;
            else
                Release(id);
            Release(c);
        }
        Release(search);
        Release(list);
        ASSERT_NE(p.identity, nullptr);
        ASSERT_EQ(Kc<SecIdentityCopyPrivateKeyProc>(kSecIdentityCopyPrivateKey)(p.identity, &p.key),
                  0);
        ASSERT_EQ(Kc<SecKeyGetCSSMKeyProc>(kSecKeyGetCSSMKey)(p.key, &p.cssmKey), 0);
        // The key is passed as a keychain item to reach the keychain it lives in, and that
        // keychain gives the CSP handle.
        ASSERT_EQ(
            Kc<SecKeychainItemCopyKeychainProc>(kSecKeychainItemCopyKeychain)(p.key, &p.keychain),
            0);
        ASSERT_EQ(Kc<SecKeychainGetCSPHandleProc>(kSecKeychainGetCSPHandle)(p.keychain, &p.csp), 0);
        ASSERT_EQ(Kc<SecKeyGetCredentialsProc>(kSecKeyGetCredentials)(p.key, operation, type,
                                                                      &p.credentials),
                  0);
    }

    // Only creates the context. A refused algorithm, a wrong key usage or a locked keychain shows
    // up later, at CSSM_SignDataInit. The caller deletes the handle.
    CSSM_CC_HANDLE SignContext(const KeyParts& p, uint32_t algorithm) {
        CSSM_CC_HANDLE cc = 0;
        EXPECT_EQ(Kc<CSSM_CSP_CreateSignatureContextProc>(kCSSM_CSP_CreateSignatureContext)(
                      p.csp, algorithm, p.credentials, p.cssmKey, &cc),
                  0u);
        return cc;
    }

    // Needs credentials made for kTarvKcAuthDecrypt; with signing credentials the creation itself
    // is refused. The caller deletes the handle.
    CSSM_CC_HANDLE DecryptContext(const KeyParts& p) {
        CSSM_CC_HANDLE cc = 0;
        EXPECT_EQ(Kc<CSSM_CSP_CreateAsymmetricContextProc>(kCSSM_CSP_CreateAsymmetricContext)(
                      p.csp, kTarvCSSMAlgRSA, p.credentials, p.cssmKey, kTarvCSSMPaddingPKCS1, &cc),
                  0u);
        return cc;
    }

    // Feeds the data in two buffers and answers the signature, or empty.
    std::string Sign(const KeyParts& p, uint32_t algorithm, const std::string& data) {
        CSSM_CC_HANDLE cc = SignContext(p, algorithm);
        std::string out;
        // If signing does not start, the result stays empty, but the context is still deleted
        // below.
        if (Kc<CSSM_SignDataInitProc>(kCSSM_SignDataInit)(cc) == 0) {
            // The split shows that update joins its buffers: 33 bytes go in as 16 and 17, and the
            // single byte "x" as an empty buffer followed by one byte.
            const size_t half = data.size() / 2;
            CSSM_DATA parts[2] = {{uint32_t(half), (uint8_t*)data.data()},
                                  {uint32_t(data.size() - half), (uint8_t*)data.data() + half}};
            EXPECT_EQ(Kc<CSSM_SignDataUpdateProc>(kCSSM_SignDataUpdate)(cc, parts, 2), 0u);
            CSSM_DATA sig{};
            EXPECT_EQ(Kc<CSSM_SignDataFinalProc>(kCSSM_SignDataFinal)(cc, &sig), 0u);
            out.assign(reinterpret_cast<char*>(sig.Data), sig.Length);
            // Final allocates the signature and leaves it to the caller, so it is copied out and
            // then freed.
            std::free(sig.Data);
        }
        EXPECT_EQ(Kc<CSSM_DeleteContextProc>(kCSSM_DeleteContext)(cc), 0u);
        return out;
    }

    // Writes the certificate's public key as PEM and answers the path. Each call overwrites the
    // same pub.pem, so only the key asked for last is there. In the command, / binds tighter than
    // +, so the path is joined before it is appended.
    std::string PublicKeyOf(const std::string& cert) {
        auto r = Shell("openssl x509 -inform DER -in " + Fixture(cert) + " -pubkey -noout > " +
                       tmp / "pub.pem");
        EXPECT_EQ(r.status, 0) << r.out;
        return tmp / "pub.pem";
    }
};

TEST_F(KeychainCssm, InitialisationsAreCountedAndChecked) {
    EXPECT_EQ(InitCSSM(), kTarvCSSMAlreadyInitialized); // counts too
    // One from SetUp and one from the line above.
    EXPECT_EQ(kc::CSSMInitCount(), 2u);
    uint32_t pvc = 0;
    const CSSM_VERSION v1{1, 0};
    auto init = Kc<CSSM_InitProc>(kCSSM_Init);
    // Each of the four calls has one thing wrong: the version, the privilege scope, a missing
    // GUID, or a fourth argument other than 0. None of them may raise the count, which is still 2
    // afterwards.
    EXPECT_EQ(init(&v1, 1, &kGuid, 0, &pvc, nullptr), kTarvCSSMErrBadInit);
    EXPECT_EQ(init(&kVersion, 2, &kGuid, 0, &pvc, nullptr), kTarvCSSMErrBadInit);
    EXPECT_EQ(init(&kVersion, 1, nullptr, 0, &pvc, nullptr), kTarvCSSMErrBadInit);
    EXPECT_EQ(init(&kVersion, 1, &kGuid, 1, &pvc, nullptr), kTarvCSSMErrBadInit);
    EXPECT_EQ(kc::CSSMInitCount(), 2u);
    auto terminate = Kc<CSSM_TerminateProc>(kCSSM_Terminate);
    EXPECT_EQ(terminate(), 0u);
    EXPECT_EQ(terminate(), 0u);
    // The two terminations above used up the count of 2, so a third has nothing to end.
    EXPECT_EQ(terminate(), kTarvCSSMErrNotInitialized);

    // Without an initialisation no context is made; the last termination ends every context.
    KeyParts p;
    // The key's parts, the CSP handle included, come from the keychain entries and can be had
    // without CSSM; only the context creation below is refused.
    Find(FixtureBytes("signer.der"), kTarvKcAuthSign, p);
    CSSM_CC_HANDLE cc = 0;
    EXPECT_EQ(Kc<CSSM_CSP_CreateSignatureContextProc>(kCSSM_CSP_CreateSignatureContext)(
                  p.csp, kTarvCSSMAlgSHA256WithRSA, p.credentials, p.cssmKey, &cc),
              kTarvCSSMErrNotInitialized);
    ASSERT_EQ(InitCSSM(), 0u);
    cc = SignContext(p, kTarvCSSMAlgSHA256WithRSA);
    EXPECT_EQ(kc::LiveContexts(), 1u);
    // The count is 1 here, so this is the last termination: the context goes with it and its
    // handle is refused afterwards.
    ASSERT_EQ(terminate(), 0u);
    EXPECT_EQ(kc::LiveContexts(), 0u);
    EXPECT_EQ(Kc<CSSM_SignDataInitProc>(kCSSM_SignDataInit)(cc), kTarvCSSMErrBadHandle);
    // Brings the count back to one for the termination in TearDown.
    ASSERT_EQ(InitCSSM(), 0u);
}

TEST_F(KeychainCssm, SignaturesVerifyWithOpensslUnderEachDigest) {
    ASSERT_EQ(kc::Unlock("open.keychain", Secret(kPassword)), 0);
    const std::string data = "Data signed with a keychain key.\n";
    tarv::testing::pdf::WriteFile(tmp / "data", data);
    const std::string pub = PublicKeyOf("signer.der");
    const std::pair<uint32_t, const char*> algorithms[] = {
        {kTarvCSSMAlgMD5WithRSA, "md5"},       {kTarvCSSMAlgSHA1WithRSA, "sha1"},
        {kTarvCSSMAlgSHA256WithRSA, "sha256"}, {kTarvCSSMAlgSHA384WithRSA, "sha384"},
        {kTarvCSSMAlgSHA512WithRSA, "sha512"},
    };
    KeyParts p;
    Find(FixtureBytes("signer.der"), kTarvKcAuthSign, p);
    for (auto [algorithm, digest] : algorithms) {
        std::string sig = Sign(p, algorithm, data);
        // An RSA signature is as long as the modulus, here 256 bytes for a 2048-bit key, whatever
        // the digest.
        ASSERT_EQ(sig.size(), 256u) << digest;
        tarv::testing::pdf::WriteFile(tmp / "sig", sig);
        auto r = Shell(std::string("openssl dgst -") + digest + " -verify " + pub + " -signature " +
                       tmp / "sig" + " " + tmp / "data");
        EXPECT_EQ(r.status, 0) << digest << ": " << r.out;
        // Flips one bit of byte 128. openssl has to reject the result, which shows that the
        // success above came from the signature and not from a command that accepts anything.
        sig[sig.size() / 2] ^= 1;
        tarv::testing::pdf::WriteFile(tmp / "sig", sig);
        EXPECT_NE(Shell(std::string("openssl dgst -") + digest + " -verify " + pub +
                        " -signature " + tmp / "sig" + " " + tmp / "data")
                      .status,
                  0);
    }
    CSSM_CC_HANDLE cc = 0;
    // An unknown algorithm is refused when the context is created, unlike one the keychain
    // refuses, and leaves no context behind.
    EXPECT_EQ(Kc<CSSM_CSP_CreateSignatureContextProc>(kCSSM_CSP_CreateSignatureContext)(
                  p.csp, 0x80000017, p.credentials, p.cssmKey, &cc),
              kTarvCSSMErrUnknownAlgorithm);
    EXPECT_EQ(kc::LiveContexts(), 0u);
}

// The keychain's switch refuses an algorithm when signing starts; others still sign.
TEST_F(KeychainCssm, RefusedAlgorithmAndWrongUsesAreAnswered) {
    ASSERT_EQ(kc::Unlock("open.keychain", Secret(kPassword)), 0);
    ASSERT_EQ(kc::RefuseAlgorithm("open.keychain", kTarvCSSMAlgSHA256WithRSA), 0);
    KeyParts p;
    Find(FixtureBytes("signer.der"), kTarvKcAuthSign, p);
    CSSM_CC_HANDLE cc = SignContext(p, kTarvCSSMAlgSHA256WithRSA);
    EXPECT_EQ(Kc<CSSM_SignDataInitProc>(kCSSM_SignDataInit)(cc), kTarvCSSMErrAlgorithmRefused);
    CSSM_DATA sig{};
    // The refused init never started the operation, so final answers for the state.
    EXPECT_EQ(Kc<CSSM_SignDataFinalProc>(kCSSM_SignDataFinal)(cc, &sig), kTarvCSSMErrBadState);
    Kc<CSSM_DeleteContextProc>(kCSSM_DeleteContext)(cc);
    EXPECT_EQ(Sign(p, kTarvCSSMAlgSHA1WithRSA, "x").size(), 256u);
    // The last argument false lifts the refusal, and the same key then signs with SHA-256 again.
    ASSERT_EQ(kc::RefuseAlgorithm("open.keychain", kTarvCSSMAlgSHA256WithRSA, false), 0);
    EXPECT_EQ(Sign(p, kTarvCSSMAlgSHA256WithRSA, "x").size(), 256u);

    // A decryption-only key does not sign; signing credentials do not decrypt.
    KeyParts d;
    // Signing credentials are handed out even for this key; its usage is checked only when signing
    // starts.
    Find(FixtureBytes("decrypter.der"), kTarvKcAuthSign, d);
    cc = SignContext(d, kTarvCSSMAlgSHA256WithRSA);
    EXPECT_EQ(Kc<CSSM_SignDataInitProc>(kCSSM_SignDataInit)(cc), kTarvCSSMErrKeyUsage);
    Kc<CSSM_DeleteContextProc>(kCSSM_DeleteContext)(cc);
    EXPECT_EQ(Kc<CSSM_CSP_CreateAsymmetricContextProc>(kCSSM_CSP_CreateAsymmetricContext)(
                  d.csp, kTarvCSSMAlgRSA, d.credentials, d.cssmKey, kTarvCSSMPaddingPKCS1, &cc),
              kTarvCSSMErrBadHandle);
    // Another key's CSSM key with these credentials, another CSP: refused.
    EXPECT_EQ(Kc<CSSM_CSP_CreateSignatureContextProc>(kCSSM_CSP_CreateSignatureContext)(
                  p.csp, kTarvCSSMAlgSHA1WithRSA, d.credentials, p.cssmKey, &cc),
              kTarvCSSMErrBadHandle);
    // The parts all belong together here except the CSP handle, which is moved to a number that is
    // not this keychain's.
    EXPECT_EQ(Kc<CSSM_CSP_CreateSignatureContextProc>(kCSSM_CSP_CreateSignatureContext)(
                  p.csp + 1000, kTarvCSSMAlgSHA1WithRSA, p.credentials, p.cssmKey, &cc),
              kTarvCSSMErrBadHandle);
    // The context was deleted above and the three refused creations made no new one, so there is
    // nothing under this handle.
    EXPECT_EQ(Kc<CSSM_DeleteContextProc>(kCSSM_DeleteContext)(cc), kTarvCSSMErrBadHandle);
    EXPECT_EQ(kc::LiveContexts(), 0u);
}

// Update hands out the plaintext of every whole block; a part block waits; final refuses one
// left over.
TEST_F(KeychainCssm, DecryptionByWholeBlocks) {
    ASSERT_EQ(kc::Unlock("open.keychain", Secret(kPassword)), 0);
    const std::string pub = PublicKeyOf("decrypter.der");
    tarv::testing::pdf::WriteFile(tmp / "secret", "a short secret: 0123456789abcdef");
    // The padding option is part of the text joined to tmp; the shell splits it from the file name
    // at the space. The padding has to be the PKCS#1 kind that DecryptContext asks for.
    auto r = Shell("openssl pkeyutl -encrypt -pubin -inkey " + pub + " -in " + tmp / "secret" +
                   " -out " + tmp / "cipher -pkeyopt rsa_padding_mode:pkcs1");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string cipher = ReadFile(tmp / "cipher");
    ASSERT_EQ(cipher.size(), 256u);

    KeyParts p;
    Find(FixtureBytes("decrypter.der"), kTarvKcAuthDecrypt, p);
    auto update = Kc<CSSM_DecryptDataUpdateProc>(kCSSM_DecryptDataUpdate);
    auto final = Kc<CSSM_DecryptDataFinalProc>(kCSSM_DecryptDataFinal);
    CSSM_CC_HANDLE cc = DecryptContext(p);
    ASSERT_EQ(Kc<CSSM_DecryptDataInitProc>(kCSSM_DecryptDataInit)(cc), 0u);
    // A context that is already started cannot be started again, and the refusal does not disturb
    // it: the decryption goes on below.
    EXPECT_EQ(Kc<CSSM_DecryptDataInitProc>(kCSSM_DecryptDataInit)(cc), kTarvCSSMErrBadState);
    ASSERT_EQ(kc::Lock("open.keychain"), 0); // a started context keeps its key
    CSSM_DATA in{100, (uint8_t*)cipher.data()}, out{}, rest{};
    // Starts at a value that cannot be right, so the 0 checked after the update must have been
    // written by the call.
    uint32_t n = 99;
    ASSERT_EQ(update(cc, &in, 1, &out, 1, &n), 0u);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(out.Data, nullptr);
    in = {156, (uint8_t*)cipher.data() + 100};
    // 100 and 156 bytes make the 256 of one block, so the plaintext comes out now: the 32 bytes of
    // the secret, without padding.
    ASSERT_EQ(update(cc, &in, 1, &out, 1, &n), 0u);
    ASSERT_EQ(n, 32u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.Data), out.Length), ReadFile(tmp / "secret"));
    std::free(out.Data);
    // No part block is waiting, so final succeeds and has nothing more to give.
    EXPECT_EQ(final(cc, &rest), 0u);
    EXPECT_EQ(rest.Length, 0u);
    Kc<CSSM_DeleteContextProc>(kCSSM_DeleteContext)(cc);

    // A part block left at the end; a block that is not ours.
    ASSERT_EQ(kc::Unlock("open.keychain", Secret(kPassword)), 0);
    cc = DecryptContext(p);
    ASSERT_EQ(Kc<CSSM_DecryptDataInitProc>(kCSSM_DecryptDataInit)(cc), 0u);
    in = {10, (uint8_t*)cipher.data()};
    ASSERT_EQ(update(cc, &in, 1, &out, 1, &n), 0u);
    // The 10 bytes waiting are no whole block. This answer also ends the operation, so the second
    // final finds the wrong state.
    EXPECT_EQ(final(cc, &rest), kTarvCSSMErrInputLength);
    EXPECT_EQ(final(cc, &rest), kTarvCSSMErrBadState);
    Kc<CSSM_DeleteContextProc>(kCSSM_DeleteContext)(cc);
    std::string wrong = cipher;
    wrong[0] ^= 0x55;
    cc = DecryptContext(p);
    ASSERT_EQ(Kc<CSSM_DecryptDataInitProc>(kCSSM_DecryptDataInit)(cc), 0u);
    in = {256, (uint8_t*)wrong.data()};
    // The altered block fails in update itself, without waiting for final, and the failure ends
    // the operation. The next update therefore answers for the state, although its output pointer
    // is null too.
    EXPECT_EQ(update(cc, &in, 1, &out, 1, &n), kTarvCSSMErrInternal);
    EXPECT_EQ(update(cc, &in, 1, nullptr, 1, &n), kTarvCSSMErrBadState);
    Kc<CSSM_DeleteContextProc>(kCSSM_DeleteContext)(cc);
    EXPECT_EQ(kc::LiveContexts(), 0u);
}

// A locked keychain is unlocked when the operation starts: through the prompt when the
// credentials allow it, else not at all.
TEST_F(KeychainCssm, LockedKeysAskTheUserWhenAllowed) {
    // Both hold the same private key; only the credentials differ, one forbidding the prompt and
    // the other allowing it.
    KeyParts quiet, asking;
    Find(FixtureBytes("signer.der"), kTarvKcAuthSign, quiet, kTarvKcCredentialsNoUI);
    Find(FixtureBytes("signer.der"), kTarvKcAuthSign, asking);
    CSSM_CC_HANDLE cc = SignContext(quiet, kTarvCSSMAlgSHA1WithRSA);
    EXPECT_EQ(Kc<CSSM_SignDataInitProc>(kCSSM_SignDataInit)(cc), kTarvCSSMErrAuthFailed);
    Kc<CSSM_DeleteContextProc>(kCSSM_DeleteContext)(cc);
    // The refusal came without a dialog being shown.
    EXPECT_TRUE(ui::Events().empty());

    ui::SetScript(ui::Script().Dialog("Unlock Keychain").Press(ui::ItemRef::Cancel()));
    cc = SignContext(asking, kTarvCSSMAlgSHA1WithRSA);
    // Cancelling has its own code, different from the one for credentials that may not ask, and
    // the keychain stays locked for the next attempt.
    EXPECT_EQ(Kc<CSSM_SignDataInitProc>(kCSSM_SignDataInit)(cc), kTarvCSSMErrUserCanceled);
    Kc<CSSM_DeleteContextProc>(kCSSM_DeleteContext)(cc);
    ui::SetScript(ui::Script()
                      .Dialog("Unlock Keychain")
                      .Type(ui::ItemRef::Code("kcpw"), kPassword)
                      .Press(ui::ItemRef::Default()));
    // The init inside Sign brings up the dialog, takes the scripted password and goes on to sign
    // in the same call.
    EXPECT_EQ(Sign(asking, kTarvCSSMAlgSHA1WithRSA, "x").size(), 256u);
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    // The credentials that forbid the prompt work as well now, so the lock was all that had
    // stopped them.
    EXPECT_EQ(Sign(quiet, kTarvCSSMAlgSHA1WithRSA, "x").size(), 256u); // unlocked now
    EXPECT_TRUE(ui::Failures().empty());
}

} // namespace
