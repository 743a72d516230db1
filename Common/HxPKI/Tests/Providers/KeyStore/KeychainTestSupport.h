// Helpers of the Keychain tests: the host's keychain fixtures (host/tests/testdata/keychain,
// made by make-keychains.sh) added to the test's profile, the unlock prompt answered by the
// scripted user, and the independent openssl checks.
#pragma once
#include "KeychainTestDoubles.h"
#include "PkiTestSupport.h"

#include "KeychainProviders.h"
#include "KeychainUtils.h"

#include "HostTestKeychain.h"
#include "HostTestUser.h"

#include <HxUtil/DataSource.h>

#include <string>
#include <vector>

namespace kctest {

namespace hostkc = tarv::host::keychain;
namespace ui = tarv::host::ui;
using pkitest::Bytes;

constexpr const char* kPassword = "kc-pass";

std::string KeychainFixture(const std::string& name);
HxUtil::CMemBlob KeychainFixtureBytes(const std::string& name);
osutil::SecretBytes Secret(const char* text);

// The scripted user at the unlock prompt: types the password and unlocks, or cancels.
ui::Script TypesPassword(const char* password);
ui::Script CancelsPrompt();

class KeychainPkiTest : public pkitest::PkiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void AddKeychain(const std::string& name);
    void Unlock(const std::string& name);
    // Boots a new host that does not publish the table, as Restart does.
    void RestartWithout(const char* table);
    // Whether openssl verifies the raw signature of data with the certificate's key.
    bool OpensslVerifies(const std::string& cert, const char* digest, const std::string& data,
                         const HxUtil::IConstMem& signature);
    // data encrypted with PKCS#1 v1.5 for the certificate's key, by openssl.
    HxUtil::CMemBlob OpensslEncrypts(const std::string& cert, const std::string& data);

    pkitest::TempDir dir;
};

HxCrypt::CAlgorithmID Digest(uint32_t row);

} // namespace kctest
