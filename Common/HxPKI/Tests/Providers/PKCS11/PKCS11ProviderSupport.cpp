/*
 * Backs the provider tests with a certificate cache in memory and a fixture that registers a
 * credential provider over it. The provider is created after the base fixture is set up and
 * destroyed before that is torn down, and the cache outlives it. Module lists travel through the
 * preferences, where a context opened later finds them.
 */
#include "PKCS11ProviderSupport.h"

#include <Jq_PrefsImpl.h>

#include <algorithm>

namespace p11test {

// A token reached through two modules gives the same label and serial number, so both views share
// one entry.
std::string MemoryCache::Key(PKCS11::IToken& token) {
    return Text(token.GetLabel()) + "/" + Text(token.GetSerialNumber());
}

void MemoryCache::GetCerts(PKCS11::IToken& token,
                           HxUtil::IOutputIterator<const HxUtil::CMemBlob>& sink) {
    for (const Bytes& der : certs[Key(token)])
        sink.Put(HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size())));
}

void MemoryCache::AddCert(PKCS11::IToken& token, const HxCrypt::CCert& cert) {
    const HxUtil::CMemBlob der = cert.getEncoded();
    Bytes b(der.Data(), der.Data() + der.Size());
    auto& list = certs[Key(token)];
    // Compared by DER bytes, so adding a certificate again leaves one copy and keeps the order of
    // first adding.
    if (std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
}

void MemoryCache::RemoveCert(PKCS11::IToken& token, const HxCrypt::CCert& cert) {
    const HxUtil::CMemBlob der = cert.getEncoded();
    Bytes b(der.Data(), der.Data() + der.Size());
    auto& list = certs[Key(token)];
    list.erase(std::remove(list.begin(), list.end(), b), list.end());
}

void P11ProviderTest::SetUp() {
    P11Test::SetUp();
    provider = std::make_unique<PKCS11::CredentialProvider>(&cache);
    provider->Register();
}

void P11ProviderTest::TearDown() {
    provider.reset();
    // Contexts local to the test body are gone by now, so a record still here is held by something
    // that was not released.
    EXPECT_TRUE(PKCS11::tokenRecords().empty()) << "a token outlived its session";
    P11Test::TearDown();
}

PKCS11::CPSession& P11ProviderTest::Session(HxUtil::MultiSession& store) {
    PKCS11::CPSession* s = PKCS11::CredentialProvider::FindSession(store);
    EXPECT_NE(s, nullptr);
    return *s;
}

void P11ProviderTest::ListModules(const std::vector<std::string>& paths) {
    HxUtil::CCab list;
    for (size_t i = 0; i < paths.size(); ++i)
        list.PutText(HxUtil::CCabKey(static_cast<int>(i)), HxUtil::CText(paths[i].c_str()));
    Jq_PrefsPutCab(PKCS11::kCredentialProviderID, PKCS11::kModulesKey, list);
}

std::vector<std::string> P11ProviderTest::ListedModules() {
    const HxUtil::CCab list = Jq_PrefsGetCab(PKCS11::kCredentialProviderID, PKCS11::kModulesKey);
    std::vector<std::string> out;
    // A gap is passed over: keys 0 and 2 give two entries, each showing its own index.
    for (int i = 0; i < 10; ++i)
        if (list.KnownKey(HxUtil::CCabKey(i)))
            out.push_back(std::to_string(i) + "=" +
                          (list.GetType(HxUtil::CCabKey(i)) == HxUtil::CCab::kText
                               ? Text(list.GetText(HxUtil::CCabKey(i)))
                               : std::string("(not text)")));
    EXPECT_EQ(out.size(), list.NumKeys()) << "keys other than 0 to 9";
    return out;
}

} // namespace p11test
