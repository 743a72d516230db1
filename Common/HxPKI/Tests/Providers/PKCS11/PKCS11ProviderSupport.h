// Helpers of the PKCS#11 provider tests: the provider over an in-memory certificate cache for
// tokens, and recorders of what the token and credential observers hear.
#pragma once
#include "P12TestSupport.h"
#include "PKCS11TestSupport.h"

#include <HxPKI/Providers/PKCS11Provider.h>

namespace p11test {

// What the credential observers hear: "added CN", "removed CN".
using CredRecorder = p12test::Recorder;

// The engine's token certificate cache, in memory: per token label and serial the DER of its
// cached certificates.
class MemoryCache : public PKCS11::ICredentialInfoCache {
public:
    static std::string Key(PKCS11::IToken& token);
    void GetCerts(PKCS11::IToken& token,
                  HxUtil::IOutputIterator<const HxUtil::CMemBlob>& sink) override;
    void AddCert(PKCS11::IToken& token, const HxCrypt::CCert& cert) override;
    void RemoveCert(PKCS11::IToken& token, const HxCrypt::CCert& cert) override;

    std::map<std::string, std::vector<Bytes>> certs;
};

// What the token observers heard: "added LABEL", "removed LABEL".
class TokenRecorder : public PKCS11::ITokenObserver {
public:
    void TokenAdded(PKCS11::IToken& t) override { heard.push_back("added " + Text(t.GetLabel())); }
    void TokenRemoved(PKCS11::IToken& t) override {
        heard.push_back("removed " + Text(t.GetLabel()));
    }
    std::vector<std::string> heard;
};

class P11ProviderTest : public P11Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The provider's session in the store (the test fails without one).
    PKCS11::CPSession& Session(HxUtil::MultiSession& store);
    // Lists the module paths in the preferences, as earlier AddModule calls would have.
    void ListModules(const std::vector<std::string>& paths);
    // "INDEX=PATH" for each key of the list.
    std::vector<std::string> ListedModules();

    MemoryCache cache;
    std::unique_ptr<PKCS11::CredentialProvider> provider;
};

} // namespace p11test
