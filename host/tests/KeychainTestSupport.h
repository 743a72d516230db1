// Helpers of the keychain tests: a fresh host on a profile of the test's own, the fixtures of
// testdata/keychain (made by make-keychains.sh), the entries of "TarvKeychain" by name, and the
// references a test takes, released at its end.
#pragma once
#include "PdfTestSupport.h"
#include "ScopedProfile.h"

#include "os/Keychain.h"
#include "ui/script/ScriptedUser.h"

#include <TarvKeychainHFT.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kctest {

using tarv::host::Host;
using tarv::testing::pdf::ReadFile;
using tarv::testing::pdf::Shell;
using tarv::testing::pdf::TempDir;
namespace kc = tarv::host::keychain;
namespace ui = tarv::host::ui;

inline std::string Fixture(const std::string& name) {
    return (tarv::testing::pdf::DataDir() / "keychain" / name).string();
}
inline std::string FixtureBytes(const std::string& name) {
    return ReadFile(Fixture(name));
}
inline osutil::SecretBytes Secret(const char* text) {
    return osutil::SecretBytes(std::string_view(text));
}
constexpr const char* kPassword = "kc-pass";

template <class F> F Kc(unsigned n) {
    return TarvEntry<F>(Host::Get().Find("TarvKeychain")->Hft(), n);
}

inline void Release(const void* ref) {
    if (ref) Kc<TarvKeychain::CFReleaseProc>(TarvKeychain::kCFRelease)(ref);
}

inline std::string DataOf(SecCertificateRef cert) {
    CSSM_DATA d{};
    EXPECT_EQ(
        Kc<TarvKeychain::SecCertificateGetDataProc>(TarvKeychain::kSecCertificateGetData)(cert, &d),
        0);
    return std::string(reinterpret_cast<const char*>(d.Data), d.Length);
}

class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        profile.Use(tmp.Path().string());
        Host::Reset(tarv::host::HostConfig::Default().RecordingCalls()); // tests read the call log
        ui::FailureHandler() = [](const std::string&) {};
        ui::SetScript({});
    }
    void TearDown() override {
        ui::FailureHandler() = nullptr;
        profile.Restore();
    }

    // Adds a fixture keychain to the profile through the administration entry.
    void AddFixture(const std::string& name) {
        ASSERT_EQ(
            Kc<TarvKeychain::AddKeychainProc>(TarvKeychain::kAddKeychain)(Fixture(name).c_str()),
            0);
    }

    // The certificates of the identities a search of that usage yields, every reference
    // released.
    std::vector<std::string> Identities(uint32_t usage) {
        CFArrayRef list = nullptr;
        EXPECT_EQ(Kc<TarvKeychain::SecKeychainCopySearchListProc>(
                      TarvKeychain::kSecKeychainCopySearchList)(&list),
                  0);
        SecIdentitySearchRef search = nullptr;
        EXPECT_EQ(Kc<TarvKeychain::SecIdentitySearchCreateProc>(
                      TarvKeychain::kSecIdentitySearchCreate)(list, usage, &search),
                  0);
        std::vector<std::string> out;
        SecIdentityRef id = nullptr;
        auto next = Kc<TarvKeychain::SecIdentitySearchCopyNextProc>(
            TarvKeychain::kSecIdentitySearchCopyNext);
        while (next(search, &id) == 0) {
            SecCertificateRef cert = nullptr;
            EXPECT_EQ(Kc<TarvKeychain::SecIdentityCopyCertificateProc>(
                          TarvKeychain::kSecIdentityCopyCertificate)(id, &cert),
                      0);
            out.push_back(DataOf(cert));
            Release(cert);
            Release(id);
        }
        EXPECT_EQ(next(search, &id), kTarvKcErrItemNotFound); // stays at the end
        Release(search);
        Release(list);
        return out;
    }

    TempDir tmp;
    ScopedProfile profile;
};

} // namespace kctest
