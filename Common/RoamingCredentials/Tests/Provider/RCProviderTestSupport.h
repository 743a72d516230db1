// The roaming credential provider's tests against the test peer's signing-server mode: the
// account database in memory and the fixture that registers the provider with an injected
// clock and runs its discovery steps under the headless driver.
#pragma once
#include "Credentials/ServerTestSupport.h"

#include <HxPKI/Credential.h>
#include <HxPKI/Discovery.h>
#include <HxPKI/HeadlessWorkflow.h>
#include <HxPKI/SPI.h>
#include <HxUtil/Cab.h>
#include <RC/RCCredentialProvider.h>
#include <RC/RCDiscovery.h>

#include <cstring>
#include <map>

namespace providertest {

using namespace servertest;

inline std::string S(const HxUtil::IConstText& text) {
    return HxUtil::ToString(text).c_str();
}

inline bool SameBytes(const HxUtil::IConstMem& a, const HxUtil::IConstMem& b) {
    return a.Size() == b.Size() && std::memcmp(a.Data(), b.Data(), a.Size()) == 0;
}

// The account database in memory; it counts what it was asked.
class MemoryDB : public HxUtil::CBase, public RC::CredentialDB {
public:
    struct Entry {
        AccountInfo info;
        std::vector<HxCrypt::CCert> certs;
        std::string assertion;
    };
    void EnumerateAccounts(IDSink& ids) override {
        for (auto& [id, e] : accounts) ids.Put(RC::AccountID(id.c_str()));
    }
    bool GetAccount(const RC::AccountID& id, AccountInfo& info) override {
        auto it = accounts.find(id.c_str());
        // Another session's account, as far as the asker can tell.
        if (it == accounts.end() && heldByOthers > 0) {
            --heldByOthers;
            others.push_back(id.c_str());
            return true;
        }
        if (it == accounts.end()) return false;
        info = it->second.info;
        return true;
    }
    void PutAccount(RC::AccountID& id, const AccountInfo& info) override { accounts[id.c_str()].info = info; }
    void RemoveAccount(const RC::AccountID& id) override {
        ++removals;
        accounts.erase(id.c_str());
    }
    void GetCredentials(const RC::AccountID& id, CertSink& certs) override {
        for (auto& c : accounts[id.c_str()].certs) certs.Put(c);
    }
    void AddCredential(const RC::AccountID& id, const HxCrypt::CCert& cert) override {
        accounts[id.c_str()].certs.push_back(cert);
    }
    void RemoveCredential(const RC::AccountID& id, const HxCrypt::CCert& cert) override {
        auto& certs = accounts[id.c_str()].certs;
        std::erase_if(certs, [&](const HxCrypt::CCert& c) { return SameBytes(c.getEncoded(), cert.getEncoded()); });
    }
    HxUtil::CMemBlob GetSAMLAssertion(const RC::AccountID& id) override {
        const std::string& a = accounts[id.c_str()].assertion;
        return HxUtil::CMemBlob(a.data(), static_cast<uint32_t>(a.size()));
    }
    void SetSAMLAssertion(const RC::AccountID& id, const HxUtil::IConstMem& bytes) override {
        accounts[id.c_str()].assertion = Str(bytes);
    }
    std::map<std::string, Entry> accounts;
    int removals = 0;
    int heldByOthers = 0;            // IDs asked for next that another session holds
    std::vector<std::string> others; // those IDs

};


class ProviderTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        HxPKI::SPIRegistry::RegisterIFace(&plain);
        provider = std::make_unique<RC::CredentialProvider>(&db, nullptr);
        provider->Register();
        provider->SetClock([this] { return now; });
        RC::RegisterHeadlessSteps();
        // A new context opens a session of every registered provider.
        context = std::make_unique<HxPKI::Context>();
    }
    void TearDown() override {
        context.reset();
        provider.reset();
        ServerTest::TearDown();
    }
    RC::RCPSession& Session() { return *RC::CredentialProvider::FindSession(*context); }
    // A run of the provider's discovery steps, as the handler's headless login makes it; the
    // credentials it found.
    std::vector<HxPKI::Credential> Discover(const std::string& url, const std::string& password,
                                            const char* name = nullptr, int32_t* status = nullptr) {
        HxUtil::CCab answers;
        answers.PutString("cURI", url.c_str());
        answers.PutString("cUserId", "alice");
        answers.PutString("cPassword", password.c_str());
        HxPKI::HeadlessWorkflowDriver driver(context.get(), answers);
        if (name) driver.put("RCNAME", new HxUtil::CText(name));
        provider->StartAddWorkflow(driver);
        const int32_t s = driver.run();
        if (status) *status = s;
        std::vector<HxPKI::Credential> found;
        if (auto results = driver.take<HxPKI::CredDiscoveryResults>(HxPKI::kCredDiscoveryResultsKey))
            for (HxPKI::Credential* c : *results) found.push_back(*c);
        return found;
    }
    RC::RCPAccount& OnlyAccount() {
        EXPECT_EQ(Session().accounts.size(), 1u);
        return *Session().accounts.front();
    }
    size_t Count(const std::string& element) { return Requests(element).size(); }
    std::vector<HxPKI::Credential> All() {
        std::vector<HxPKI::Credential> out;
        for (auto it = provider->CredentialsBegin(*context), end = provider->CredentialsEnd(*context); !(it == end); ++it)
            out.emplace_back(context.get(), provider.get(), it);
        return out;
    }

    HxAuth::PlainAuthMechanism plain;
    MemoryDB db;
    std::unique_ptr<RC::CredentialProvider> provider;
    std::unique_ptr<HxPKI::Context> context;
    int64_t now = 1800000000;
};

} // namespace providertest
