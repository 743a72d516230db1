// Helpers of the PKCS#11 tests: SoftHSM2 tokens initialised per test in the test's own folder
// and configuration (SOFTHSM2_CONF), digital IDs made by openssl and written with pkcs11-tool,
// pkcs11-tool as the independent reader, and the fault-injecting shim module (its
// configuration and call log).
#pragma once
#include "PkiTestSupport.h"

#include <HxPKI/Providers/PKCS11Module.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace p11test {

using pkitest::Bytes;

inline constexpr const char* kSoftHsm = "/usr/lib/softhsm/libsofthsm2.so";
inline constexpr const char* kPin = "1234";
inline constexpr const char* kSoPin = "87654321";

inline std::string Text(const HxUtil::IConstText& text) {
    const HxUtil::STLBasicString s = HxUtil::ToString(text);
    return std::string(s.data(), s.size());
}

// A digital ID made by openssl in the test folder: NAME.key.pem, NAME.key.der (PKCS#8),
// NAME.pem, NAME.der.
struct MadeID {
    std::string name, keyPem, keyDer, certPem, certDer;
};

class P11Test : public pkitest::PkiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // softhsm2-util --init-token --free with the test's PINs.
    void InitToken(const std::string& label);
    // A self-signed RSA ID (or one issued by issuer) for the subject CN.
    MadeID MakeID(const std::string& name, const std::string& cn, const MadeID* issuer = nullptr,
                  const std::string& keyUsage = "");
    // Writes the ID's certificate and private key (and the public key when asked) to the token
    // with pkcs11-tool under the hex ID.
    void WriteID(const MadeID& id, const std::string& label, const std::string& hexId,
                 bool withPublicKey = false);
    void WriteCert(const std::string& derPath, const std::string& label, const std::string& hexId);
    // pkcs11-tool --list-objects, logged in on the token with the label.
    std::string ListObjects(const std::string& label = "Test Token");
    // A private copy of the shim (a module path of its own) in the test folder.
    std::string ShimCopy(const std::string& name);
    void ShimConfig(const std::string& lines);
    std::vector<std::string> ShimLog() const;
    void ClearShimLog();
    // How many lines of the log start with prefix.
    size_t ShimCalls(const std::string& prefix) const;
    // Whether openssl verifies a detached CMS signature over data with the certificate.
    bool OpensslVerifiesCms(const HxUtil::IConstMem& cms, const std::string& data,
                            const MadeID& id);
    // An envelope openssl cms -encrypt makes of data for the certificate.
    HxUtil::CMemBlob OpensslEnvelope(const std::string& data, const MadeID& id);

    pkitest::TempDir dir;
    std::string shimConf, shimLog;
};

} // namespace p11test
