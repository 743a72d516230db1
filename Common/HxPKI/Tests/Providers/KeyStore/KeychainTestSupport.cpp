/*
 * Sets up and clears away what each Keychain test needs: fixture paths and bytes, scripted answers
 * to the unlock prompt, and openssl runs that check results independently of the library. SetUp
 * starts a test with an empty script and a failure handler that does nothing; TearDown expects
 * every scripted answer to have been used. The openssl helpers pass data through files in the
 * fixture's temporary directory, rewriting the same names on each call.
 */
#include "KeychainTestSupport.h"

#include <HxCrypt/Algorithms/OIDRows.h>

#if __has_include(<HxPKI/PKCS1Sig.h>)
#include <HxPKI/CMSSig.h>
#include <HxPKI/PKCS1Sig.h>
#endif

namespace kctest {

// The path is normalised as text, without touching the disk: with HXPKI_TESTDATA at /r/a/b/c/d,
// the four parent steps lead to /r/host/tests/testdata/keychain.
std::string KeychainFixture(const std::string& name) {
    return (std::filesystem::path(HXPKI_TESTDATA) / "../../../../host/tests/testdata/keychain" /
            name)
        .lexically_normal()
        .string();
}

HxUtil::CMemBlob KeychainFixtureBytes(const std::string& name) {
    const Bytes b = pkitest::ReadFile(KeychainFixture(name));
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}

osutil::SecretBytes Secret(const char* text) {
    return osutil::SecretBytes(std::string_view(text));
}

// The password need not be the right one; a wrong one scripts a refused attempt.
ui::Script TypesPassword(const char* password) {
    return ui::Script()
        .Dialog("Unlock Keychain")
        .Type(ui::ItemRef::Code("kcpw"), password)
        .Press(ui::ItemRef::Default());
}

ui::Script CancelsPrompt() {
    return ui::Script().Dialog("Unlock Keychain").Press(ui::ItemRef::Cancel());
}

void KeychainPkiTest::SetUp() {
    PkiTest::SetUp();
    ui::FailureHandler() = [](const std::string&) {};
    ui::SetScript({});
#if __has_include(<HxPKI/PKCS1Sig.h>)
    HxPKI::RegisterPKCS1SigFactories();
    HxPKI::RegisterCMSSigFactories();
#endif
}

void KeychainPkiTest::TearDown() {
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    ui::FailureHandler() = nullptr;
    PkiTest::TearDown();
}

void KeychainPkiTest::AddKeychain(const std::string& name) {
    // A failed ASSERT leaves only this helper; the calling test runs on, marked as failed.
    ASSERT_EQ(hostkc::AddKeychain(KeychainFixture(name)), 0) << hostkc::LastFailure();
}

void KeychainPkiTest::RestartWithout(const char* table) {
    HxPKI::Terminate();
    try {
        Jq_PrefsRelease();
    } catch (...) {
    }
    tarv::testing::BootHost(tarv::host::HostConfig::Default().Without(table));
    HxPKI::Initialize();
    // Installed again here because SetUp ran against the host that was just replaced.
    ui::FailureHandler() = [](const std::string&) {};
}

void KeychainPkiTest::Unlock(const std::string& name) {
    // Hands kPassword straight to the host, so no script is needed.
    ASSERT_EQ(hostkc::Unlock(name, Secret(kPassword)), 0);
}

bool KeychainPkiTest::OpensslVerifies(const std::string& cert, const char* digest,
                                      const std::string& data, const HxUtil::IConstMem& signature) {
    pkitest::WriteFile(dir.File("data"), pkitest::Blob(data));
    pkitest::WriteFile(dir.File("sig"), signature);
    pkitest::Shell("openssl x509 -inform DER -in " + pkitest::Quote(KeychainFixture(cert)) +
                   " -pubkey -noout > " + pkitest::Quote(dir.File("pub.pem").string()));
    const std::string command = std::string("openssl dgst -") + digest + " -verify " +
                                pkitest::Quote(dir.File("pub.pem").string()) + " -signature " +
                                pkitest::Quote(dir.File("sig").string()) + " " +
                                pkitest::Quote(dir.File("data").string()) + " >/dev/null 2>&1";
    // Only exit status 0 counts as verified.
    return std::system(command.c_str()) == 0;
}

HxUtil::CMemBlob KeychainPkiTest::OpensslEncrypts(const std::string& cert,
                                                  const std::string& data) {
    pkitest::WriteFile(dir.File("plain"), pkitest::Blob(data));
    pkitest::Shell("openssl x509 -inform DER -in " + pkitest::Quote(KeychainFixture(cert)) +
                   " -pubkey -noout > " + pkitest::Quote(dir.File("pub.pem").string()));
    // PKCS#1 v1.5 padding takes at least 11 bytes, so a 2048-bit key encrypts at most 245 bytes of
    // data. The padding is random: equal plaintexts give different ciphertexts.
    pkitest::Shell(
        "openssl pkeyutl -encrypt -pubin -inkey " + pkitest::Quote(dir.File("pub.pem").string()) +
        " -pkeyopt rsa_padding_mode:pkcs1 -in " + pkitest::Quote(dir.File("plain").string()) +
        " -out " + pkitest::Quote(dir.File("cipher").string()));
    const Bytes b = pkitest::ReadFile(dir.File("cipher"));
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}

// The row is an HxCrypt::OIDRow value, such as kSha1.
HxCrypt::CAlgorithmID Digest(uint32_t row) {
    return HxCrypt::CAlgorithmID(HxCrypt::COID(row));
}

} // namespace kctest
