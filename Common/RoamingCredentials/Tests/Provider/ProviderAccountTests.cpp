// The roaming credential provider against the test peer's signing-server mode: accounts added
// through the discovery steps under the headless driver, logins with PLAIN, the cached login
// of a later session with an injected clock, the credentials' names and locations, the
// account observers, decryption on the server and the server-fault reactions.  The account
// database is one in memory.
#include "Credentials/ServerTestSupport.h"

#include <HxPKI/Credential.h>
#include <HxPKI/Discovery.h>
#include <HxPKI/HeadlessWorkflow.h>
#include <HxPKI/SPI.h>
#include <HxCrypt/OIDRows.h>
#include <HxUtil/Cab.h>
#include <HxUtil/DataSource.h>
#include <RC/RCCredentialProvider.h>
#include <RC/RCDiscovery.h>
#include <RC/RCEnroll.h>
#include <RC/SoapErrors.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

using namespace servertest;

std::string S(const HxUtil::IConstText& text) {
    return HxUtil::ToString(text).c_str();
}

bool SameBytes(const HxUtil::IConstMem& a, const HxUtil::IConstMem& b) {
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

class Observer : public RC::IServerAccountObserver {
public:
    explicit Observer(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void AccountAdded(RC::IServerAccount&) override { log_.push_back(name_ + " added"); }
    void AccountRemoved(RC::IServerAccount&) override { log_.push_back(name_ + " removed"); }

private:
    std::vector<std::string>& log_;
    std::string name_;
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

TEST_F(ProviderTest, NamesSessionsAndAnEmptySession) {
    EXPECT_EQ(S(provider->GetName()), "Roaming Credential Provider");
    EXPECT_EQ(S(provider->GetDescription()), "Roaming credential Provider");
    EXPECT_STREQ(provider->GetID(), "Orvane_RoamingCredentialProvider");
    EXPECT_TRUE(provider->CredentialsBegin(*context) == provider->CredentialsEnd(*context));
    HxPKI::Context fresh;
    EXPECT_TRUE(provider->HasSession(fresh));
    provider->CloseSession(fresh);
    EXPECT_FALSE(provider->HasSession(fresh));
    provider->CloseSession(fresh);
    EXPECT_FALSE(provider->HasSession(fresh));
    provider->OpenSession(fresh);
    EXPECT_TRUE(provider->HasSession(fresh));
    EXPECT_EQ(RC::CredentialProvider::FromContext(*context), provider.get());
    // Decryption without a DecryptInit: nothing gathered, nothing sent.
    EXPECT_EQ(provider->DecryptUpdate(*context, Blob("abc")).Size(), 0u);
    EXPECT_EQ(provider->DecryptFinal(*context).Size(), 0u);
    EXPECT_EQ(Count("DecryptRequest"), 0u);
}

TEST_F(ProviderTest, DiscoveryLogsInStoresTheAccountAndListsTheServersChains) {
    std::vector<HxPKI::Credential> found = Discover(Url(), Password(), "Work");
    ASSERT_EQ(found.size(), 2u);
    RC::RCPAccount& account = OnlyAccount();
    ASSERT_TRUE(account.Id());
    const std::string id(account.Id()->data(), account.Id()->size());
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedIn);
    // The first chain's ID comes first, named by its subject, located by the account.
    HxCrypt::CCert alice(Blob(Sh("openssl x509 -in " + Path("alice.pem") + " -outform DER")));
    EXPECT_TRUE(SameBytes(found[0].GetCertificate().getEncoded(), alice.getEncoded()));
    EXPECT_STREQ(found[0].Object().GetType(), "RC");
    EXPECT_EQ(S(found[0].Object().GetName()), "alice");
    EXPECT_EQ(S(found[0].Object().GetLocation()), "Work\r\n" + Url());
    EXPECT_TRUE(HxUtil::IsEmpty(found[0].Object().GetDisplayName()));
    EXPECT_EQ(&RC::RCPCredential::AccountOf(found[1]), &account);
    // The record, its certificates in the server's order and the assertion.
    const MemoryDB::Entry& stored = db.accounts.at(id);
    EXPECT_EQ(S(stored.info.serverURL), Url());
    EXPECT_EQ(S(stored.info.friendlyName), "Work");
    ASSERT_TRUE(stored.info.sasl);
    EXPECT_EQ(S(stored.info.sasl->mechanism), "PLAIN");
    EXPECT_EQ(S(stored.info.sasl->userName), "alice");
    EXPECT_EQ(S(stored.info.nameID.value), "alice");
    ASSERT_EQ(stored.certs.size(), 2u);
    EXPECT_TRUE(SameBytes(stored.certs[0].getEncoded(), alice.getEncoded()));
    EXPECT_NE(stored.assertion.find("Assertion"), std::string::npos);
    // 3600 seconds of validity, 120 more on the local clock.
    ASSERT_TRUE(account.Cached());
    EXPECT_EQ(account.Cached()->expiry, now + 3720);
    EXPECT_EQ(All().size(), 2u);
}

// A new account's ID is none the database holds already, another session's included.
TEST_F(ProviderTest, ANewIDSkipsThoseTheDatabaseHolds) {
    db.heldByOthers = 3;
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    ASSERT_EQ(db.others.size(), 3u);
    const std::string id = OnlyAccount().Id()->c_str();
    EXPECT_EQ(std::count(db.others.begin(), db.others.end(), id), 0);
    EXPECT_EQ(db.accounts.count(id), 1u);
    for (const std::string& other : db.others) EXPECT_EQ(db.accounts.count(other), 0u) << other;
}

// Two accounts naming one subject at one server share its login; a login of another subject
// is not taken.
TEST_F(ProviderTest, TwoAccountsOfOneSubjectAtOneServerShareALogin) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    RC::RCPAccount& stored = OnlyAccount();
    const std::string id = stored.Id()->c_str();
    RC::CredentialDB::AccountInfo info = db.accounts.at(id).info;
    RC::RCPAccount twin(Session(), RC::AccountID("00000000"), info);
    ASSERT_EQ(twin.GetStatus(), HxPKI::kLoggedOut);
    twin.AdoptLogin(stored);
    EXPECT_EQ(twin.GetStatus(), HxPKI::kLoggedIn);
    ASSERT_TRUE(twin.Cached());
    EXPECT_EQ(twin.Cached()->expiry, stored.Cached()->expiry);
    // Its proxy carries the shared login: the server lists the certificates for it.
    const size_t lists = Count("UserCertRequest");
    twin.Proxy().GetUserCert(nullptr, true);
    EXPECT_EQ(Count("UserCertRequest"), lists + 1);
    info.nameID.value = HxUtil::CText("bob");
    RC::RCPAccount other(Session(), RC::AccountID("00000001"), info);
    other.AdoptLogin(stored);
    EXPECT_EQ(other.GetStatus(), HxPKI::kLoggedOut);
}

TEST_F(ProviderTest, ALaterSessionUsesTheStoredLoginUntilItExpires) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    const size_t logins = Count("SASLRequest");
    context = std::make_unique<HxPKI::Context>();
    RC::RCPAccount& account = OnlyAccount();
    // Loaded with the stored certificates, logged out until asked.
    EXPECT_EQ(All().size(), 2u);
    EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedOut);
    EXPECT_EQ(account.PrepareLogin(false), HxPKI::kLoggedIn);
    EXPECT_EQ(Count("SASLRequest"), logins);
    // Past the expiry the next status forgets the login and its stored assertion.
    now += 3721;
    EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedOut);
    EXPECT_TRUE(db.accounts.at(account.Id()->c_str()).assertion.empty());
    // With nothing cached the login starts a SASL exchange that needs the user (PLAIN: 6).
    EXPECT_EQ(account.PrepareLogin(false), HxPKI::kNeedsDialogs);
    EXPECT_EQ(account.CancelLogin(), HxPKI::kLoggedOut);
}

TEST_F(ProviderTest, UnreadableStoredLoginBytesAreForgotten) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    const std::string id = OnlyAccount().Id()->c_str();
    db.accounts.at(id).assertion = "<not an assertion";
    context = std::make_unique<HxPKI::Context>();
    RC::RCPAccount& account = OnlyAccount();
    EXPECT_EQ(account.PrepareLogin(false), HxPKI::kNeedsDialogs);
    EXPECT_EQ(account.Cached(), nullptr);
    EXPECT_TRUE(db.accounts.at(id).assertion.empty());
    EXPECT_EQ(account.GetLoginSteps(*std::make_unique<HxPKI::HeadlessWorkflowDriver>(context.get(), HxUtil::CCab())),
              HxPKI::kLoginPending);
    EXPECT_EQ(account.CancelLogin(), HxPKI::kLoggedOut);
    EXPECT_EQ(account.GetLoginSteps(*std::make_unique<HxPKI::HeadlessWorkflowDriver>(context.get(), HxUtil::CCab())),
              HxPKI::kLoggedOut);
}

TEST_F(ProviderTest, TheServerAddressStepNamesRefusesAndPresets) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u); // named by its URL
    RC::RCPSession& session = Session();
    session.accounts.push_back(std::make_unique<RC::RCPAccount>(session, HxPKI::URL(Url().c_str()),
                                                                HxUtil::CText((Url() + "1").c_str())));
    const std::string url = Url();
    struct Case {
        const char* url;
        const char* name;
        bool ok;
        const char* reason;
        const char* named;
    } cases[] = {
        {"", "", false, "EMPTY_URL", ""},
        {url.c_str(), url.c_str(), false, "NAME_DUPE", ""},
        {url.c_str(), "", true, "", "12"},
    };
    for (const Case& c : cases) {
        HxPKI::HeadlessWorkflowDriver driver(context.get(), HxUtil::CCab());
        RC::GetNewServerURLStepImpl step;
        step.prepare(driver);
        step.SetServerURL(HxUtil::CText(c.url));
        step.SetFriendlyName(HxUtil::CText(c.name));
        HxUtil::StepValidation r = step.validate(driver);
        EXPECT_EQ(r.flag != 0, c.ok) << c.reason;
        EXPECT_EQ(S(r.reason), c.reason);
        if (c.ok) {
            EXPECT_EQ(S(step.GetFriendlyName()), Url() + c.named);
        }
    }
    // "RCURL" alone presets the URL only.
    HxPKI::HeadlessWorkflowDriver driver(context.get(), HxUtil::CCab());
    driver.put("RCURL", new HxUtil::CText("https://server.example/"));
    RC::GetNewServerURLStepImpl step;
    step.prepare(driver);
    EXPECT_EQ(S(step.GetServerURL()), "https://server.example/");
    EXPECT_TRUE(HxUtil::IsEmpty(step.GetFriendlyName()));
    EXPECT_FALSE(step.requiresInteraction());
}

// The preferences' default server presets the address step only when the workflow names
// neither a URL nor a name and the session has no account yet.
TEST_F(ProviderTest, TheDefaultServerPresetsOnlyAnEmptyStepOfAnEmptySession) {
    RC::SetDefaultServerInfoReader(
        [] { return std::make_pair(HxUtil::CText("Company"), HxUtil::CText("https://default.example/")); });
    struct Case {
        const char* url;
        const char* name;
        const char* wantURL;
        const char* wantName;
    } cases[] = {
        {nullptr, nullptr, "https://default.example/", "Company"},
        {"https://given.example/", nullptr, "https://given.example/", ""},
        {nullptr, "Given", "", "Given"},
    };
    auto preset = [&](const char* url, const char* name) {
        HxPKI::HeadlessWorkflowDriver driver(context.get(), HxUtil::CCab());
        if (url) driver.put("RCURL", new HxUtil::CText(url));
        if (name) driver.put("RCNAME", new HxUtil::CText(name));
        RC::GetNewServerURLStepImpl step;
        step.prepare(driver);
        return std::make_pair(S(step.GetServerURL()), S(step.GetFriendlyName()));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url ? c.url : "-") + " " + (c.name ? c.name : "-"));
        EXPECT_EQ(preset(c.url, c.name), std::make_pair(std::string(c.wantURL), std::string(c.wantName)));
    }
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    EXPECT_EQ(preset(nullptr, nullptr), std::make_pair(std::string(), std::string()));
    RC::SetDefaultServerInfoReader(nullptr);
}

// A user the server answers "Tqrv:NotEnrolled" gets the enrollment page and no list; once
// enrolled, the next Refresh lists the digital IDs.
TEST_F(ProviderTest, ANotEnrolledUserGetsTheEnrollmentPageAndNoList) {
    RC::EnrollFactory::Init();
    HxUtil::CCab answers;
    answers.PutString("cUserId", "alice");
    answers.PutString("cPassword", Password().c_str());
    HxPKI::HeadlessWorkflowDriver driver(context.get(), answers);
    RC::GetNewServerURLStepImpl address;
    address.prepare(driver);
    address.SetServerURL(HxUtil::CText(Url().c_str()));
    ASSERT_NE(address.validate(driver).flag, 0);
    ASSERT_EQ(driver.run(), 0); // the PLAIN login's step
    Demand(R"({"faults": {"UserCertRequest": [{"kind": "tqrv", "code": 15}, {"kind": "tqrv", "code": 15}]}})");
    const size_t enrolls = Count("EnrollRequest");
    RC::FinishCredentialDiscoveryStepImpl finish;
    ASSERT_NO_THROW(finish.prepare(driver));
    EXPECT_TRUE(finish.IsNotEnrolled());
    EXPECT_TRUE(finish.requiresInteraction());
    EXPECT_TRUE(finish.CertificatesBegin() == finish.CertificatesEnd());
    EXPECT_EQ(S(finish.GetEnrollURL()), "http://127.0.0.1:" + std::to_string(port) + "/enroll/page");
    EXPECT_GT(Count("EnrollRequest"), enrolls);
    EXPECT_TRUE(finish.Refresh()); // the same answer again
    Demand("{}");
    EXPECT_FALSE(finish.Refresh());
    size_t listed = 0;
    for (auto it = finish.CertificatesBegin(); !(it == finish.CertificatesEnd()); ++it) ++listed;
    EXPECT_EQ(listed, 2u);
}

TEST_F(ProviderTest, TheSameSubjectAtTheSameServerStoresNothingNew) {
    ASSERT_EQ(Discover(Url(), Password(), "First").size(), 2u);
    std::vector<HxPKI::Credential> again = Discover(Url(), Password(), "Second");
    EXPECT_EQ(again.size(), 2u);
    EXPECT_EQ(db.accounts.size(), 1u);
    EXPECT_EQ(S(OnlyAccount().GetFriendlyName()), "First");
}

TEST_F(ProviderTest, AWrongPasswordKeepsNoAccount) {
    int32_t status = 0;
    EXPECT_THROW(Discover(Url(), "wrong", "Work", &status), RC::RCServerException);
    EXPECT_TRUE(Session().accounts.empty());
    EXPECT_TRUE(db.accounts.empty());
}

TEST_F(ProviderTest, ObserversHearInOrderOnceAndARemovalOnce) {
    std::vector<std::string> log;
    Observer a(log, "a"), b(log, "b");
    provider->AddAccountObserver(*context, &a);
    provider->AddAccountObserver(*context, &b);
    provider->AddAccountObserver(*context, &a);
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"a added", "b added"}));
    log.clear();
    // Reloading with every stored account loaded adds nothing.
    provider->Refresh(*context, false);
    EXPECT_TRUE(log.empty());
    const std::string id = OnlyAccount().Id()->c_str();
    provider->RemoveAccount(*context, RC::AccountID(id.c_str()));
    EXPECT_EQ(log, (std::vector<std::string>{"a removed", "b removed"}));
    EXPECT_TRUE(db.accounts.empty());
    EXPECT_TRUE(All().empty());
    provider->RemoveAccountObserver(*context, &a);
    provider->RemoveAccountObserver(*context, &b);
}

TEST_F(ProviderTest, DecryptionOnTheServerAndThePendingOneGoesWithItsCredential) {
    std::vector<HxPKI::Credential> found = Discover(Url(), Password());
    ASSERT_EQ(found.size(), 2u);
    std::ofstream(Path("key.bin"), std::ios::binary) << "0123456789abcdef0123456789abcdef";
    Sh("openssl pkeyutl -encrypt -certin -inkey " + Path("alice.pem") + " -pkeyopt rsa_padding_mode:pkcs1 -in " +
       Path("key.bin") + " -out " + Path("cipher.bin"));
    const std::string cipher = testtools::ReadFile(dir / "cipher.bin");
    provider->DecryptInit(*context, found[0].GetCredentialObject());
    provider->DecryptUpdate(*context, Blob(cipher.substr(0, 100)));
    provider->DecryptUpdate(*context, Blob(cipher.substr(100)));
    EXPECT_EQ(Str(provider->DecryptFinal(*context)), "0123456789abcdef0123456789abcdef");
    // Sent again, the same cipher text.
    EXPECT_EQ(Str(provider->DecryptFinal(*context)), "0123456789abcdef0123456789abcdef");
    std::vector<std::string> sent = Requests("DecryptRequest");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Json(sent[0], "cipher_length"), std::to_string(cipher.size()));
    EXPECT_EQ(Json(sent[1], "cipher_length"), std::to_string(cipher.size()));
    // A new DecryptInit drops what was gathered.
    provider->DecryptInit(*context, found[0].GetCredentialObject());
    provider->DecryptUpdate(*context, Blob("junk"));
    provider->DecryptInit(*context, found[0].GetCredentialObject());
    provider->DecryptUpdate(*context, Blob(cipher));
    EXPECT_EQ(Str(provider->DecryptFinal(*context)), "0123456789abcdef0123456789abcdef");
    // Its credential gone with the session: a retry sends nothing and fails.
    provider->DecryptInit(*context, found[0].GetCredentialObject());
    provider->DecryptUpdate(*context, Blob(cipher));
    found.clear();
    provider->CloseSession(*context);
    const size_t before = Count("DecryptRequest");
    provider->OpenSession(*context);
    auto failure = Failure([&] { provider->DecryptFinal(*context); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(Codes(*failure), (std::vector<uint32_t>{0x22000034u}));
    EXPECT_EQ(Count("DecryptRequest"), before);
}

TEST_F(ProviderTest, AOneUseAssertionLogsTheAccountOutAfterADecryption) {
    Demand(R"({"nocache": true})");
    std::vector<HxPKI::Credential> found = Discover(Url(), Password());
    ASSERT_EQ(found.size(), 2u);
    RC::RCPAccount& account = OnlyAccount();
    EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedIn);
    std::ofstream(Path("key.bin"), std::ios::binary) << "k";
    Sh("openssl pkeyutl -encrypt -certin -inkey " + Path("alice.pem") + " -in " + Path("key.bin") + " -out " +
       Path("cipher.bin"));
    provider->DecryptInit(*context, found[0].GetCredentialObject());
    provider->DecryptUpdate(*context, Blob(testtools::ReadFile(dir / "cipher.bin")));
    EXPECT_EQ(Str(provider->DecryptFinal(*context)), "k");
    EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedOut);
}

TEST_F(ProviderTest, ServerFaultsReachTheAccount) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    RC::RCPAccount& account = OnlyAccount();
    // 15: not enrolled, and the same fault reaches the caller.
    Demand(R"({"faults": {"UserCertRequest": [{"kind": "tqrv", "code": 15}, {"kind": "tqrv", "code": 15}]}})");
    auto failure = Failure([&] { account.Refresh(true); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(Codes(*failure).front(), 0x21000034u);
    const auto* fault = Find<RC::RCServerException>(*failure);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->GetCode(), 15);
    EXPECT_TRUE(account.NotEnrolled());
    // 9: the login is forgotten.
    Demand(R"({"faults": {"UserCertRequest": [{"kind": "tqrv", "code": 9}]}})");
    EXPECT_TRUE(Failure([&] { account.Refresh(true); }));
    EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedOut);
    EXPECT_EQ(account.Cached(), nullptr);
}

// "Tqrv:CredentialNotFound" asks the server for the list again, whatever that answer: the
// refresh may drop the very credential that signs or decrypts, fail, or meet the same fault
// (the nested refresh returns at once); the caller gets 0x22000034 alone.
TEST_F(ProviderTest, CredentialNotFoundWhileSigningRefreshesAndEndsIn22000034) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    RC::RCPAccount& account = OnlyAccount();
    const std::string id = account.Id()->c_str();
    const HxCrypt::CCert aliceCert(Blob(Sh("openssl x509 -in " + Path("alice.pem") + " -outform DER")));
    std::ofstream(Path("key.bin"), std::ios::binary) << "k";
    Sh("openssl pkeyutl -encrypt -certin -inkey " + Path("alice.pem") + " -in " + Path("key.bin") + " -out " +
       Path("cipher.bin"));
    const std::string cipher = testtools::ReadFile(dir / "cipher.bin");
    struct Case {
        const char* element;
        const char* listFaults; // of the UserCertRequest that follows
        const char* chains;     // what that list holds
        size_t credentials;
    } cases[] = {
        {"SignRequest", "[]", R"(["alice", "alice2"])", 2},
        {"SignRequest", R"([{"kind": "status", "status": 500}])", R"(["alice", "alice2"])", 2},
        {"SignRequest", R"([{"kind": "tqrv", "code": 16}])", R"(["alice", "alice2"])", 2},
        {"DecryptRequest", R"([{"kind": "cut"}])", R"(["alice", "alice2"])", 2},
        {"SignRequest", "[]", R"(["alice2"])", 1},
        {"DecryptRequest", "[]", R"(["alice2"])", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.listFaults + " " + c.chains);
        if (All().size() < 2) {
            Demand("{}");
            account.Refresh(true);
        }
        std::vector<HxPKI::Credential> ids = All();
        auto alice = std::find_if(ids.begin(), ids.end(), [&](HxPKI::Credential& credential) {
            return SameBytes(credential.GetCertificate().getEncoded(), aliceCert.getEncoded());
        });
        ASSERT_NE(alice, ids.end());
        Demand(std::string(R"({"faults": {")") + c.element + R"(": [{"kind": "tqrv", "code": 16}], "UserCertRequest": )" +
               c.listFaults + R"(}, "chains": )" + c.chains + "}");
        const size_t lists = Count("UserCertRequest");
        std::unique_ptr<HxUtil::ChainedException> failure;
        if (std::string(c.element) == "SignRequest") {
            std::unique_ptr<HxPKI::ISigCreator> creator(
                alice->CreateSigCreator(2, HxCrypt::CAlgorithmID(HxCrypt::COID(HxCrypt::OIDRow::kSha256))));
            HxUtil::CMemBlob ranges = Blob("the signed ranges");
            HxUtil::CDataSource source(ranges);
            failure = Failure([&] { creator->Sign(source); });
        } else {
            provider->DecryptInit(*context, alice->GetCredentialObject());
            provider->DecryptUpdate(*context, Blob(cipher));
            failure = Failure([&] { provider->DecryptFinal(*context); });
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(Codes(*failure), (std::vector<uint32_t>{0x22000034u}));
        EXPECT_EQ(Find<RC::RCServerException>(*failure), nullptr);
        // One new list asked for; a nested refresh sends nothing.
        EXPECT_EQ(Count("UserCertRequest"), lists + 1);
        EXPECT_EQ(All().size(), c.credentials);
        EXPECT_EQ(db.accounts.at(id).certs.size(), c.credentials);
        EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedIn);
    }
}

TEST_F(ProviderTest, ACredentialTheServerWithdrewFailsItsLoginWhileTheAccountLogsIn) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    context = std::make_unique<HxPKI::Context>();
    RC::RCPSession& session = Session();
    RC::RCPAccount& account = OnlyAccount();
    // A certificate the server does not list (its CA's), as a credential of the account.
    HxCrypt::CCert other(Blob(Sh("openssl x509 -in " + Path("ca.pem") + " -outform DER")));
    session.credentials.push_back(std::make_unique<RC::RCPCredential>(account, other));
    RC::RCPCredential* withdrawn = session.credentials.back().get();
    auto failure = Failure([&] { withdrawn->PrepareLogin(false); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(Codes(*failure), (std::vector<uint32_t>{0x22000034u}));
    EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedIn);
    EXPECT_EQ(session.credentials.size(), 2u);
}

TEST_F(ProviderTest, IteratorsVisitStoredAccountsOrTheFilteredOneAndStayInTheirSession) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    RC::RCPSession& session = Session();
    // An account not stored yet (as the discovery makes it) with one credential.
    session.accounts.push_back(
        std::make_unique<RC::RCPAccount>(session, HxPKI::URL(Url().c_str()), HxUtil::CText("new")));
    RC::RCPAccount& fresh = *session.accounts.back();
    HxCrypt::CCert cert(Blob(Sh("openssl x509 -in " + Path("alice2.pem") + " -outform DER")));
    session.credentials.push_front(std::make_unique<RC::RCPCredential>(fresh, cert));
    EXPECT_EQ(All().size(), 2u);
    size_t visited = 0;
    for (auto it = fresh.CredentialsBegin(), end = fresh.CredentialsEnd(); !(it == end); ++it) ++visited;
    EXPECT_EQ(visited, 1u);
    // Ends of one session are equal; positions of two sessions never are.
    EXPECT_TRUE(session.PositionOf(session.credentials.end()) == provider->CredentialsEnd(*context));
    HxPKI::Context second;
    EXPECT_FALSE(provider->CredentialsEnd(second) == provider->CredentialsEnd(*context));
    // Case and a trailing slash make other servers.
    RC::RCPAccount& stored = *session.accounts.front();
    ASSERT_TRUE(stored.SAMLName());
    std::string upper = Url();
    upper.replace(0, 4, "HTTP");
    EXPECT_TRUE(stored.MatchesNameAndURL(stored.SAMLName(), HxPKI::URL(Url().c_str())));
    EXPECT_FALSE(stored.MatchesNameAndURL(stored.SAMLName(), HxPKI::URL(upper.c_str())));
    EXPECT_FALSE(stored.MatchesNameAndURL(stored.SAMLName(), HxPKI::URL((Url() + "/").c_str())));
    // The same subject at the same server shares the login; at another URL it does not.
    fresh.AdoptLogin(stored);
    EXPECT_EQ(fresh.GetStatus(), HxPKI::kLoggedOut); // it has no SAML name of its own
    session.accounts.push_back(std::make_unique<RC::RCPAccount>(session, HxPKI::URL((Url() + "/").c_str()),
                                                                HxUtil::CText("slash")));
    RC::RCPAccount& slash = *session.accounts.back();
    slash.AdoptLogin(stored);
    EXPECT_EQ(slash.GetStatus(), HxPKI::kLoggedOut);
}

// With two mechanisms that need the user the engine offers both to each auth server in turn.
TEST_F(ProviderTest, AuthServersAreTriedInTurnAndTheirFailuresKept) {
    HxAuth::QnAAuthMechanism qna;
    HxPKI::SPIRegistry::RegisterIFace(&qna);
    context = std::make_unique<HxPKI::Context>();
    RC::RCPSession& session = Session();
    EXPECT_EQ(session.Engine().Count(), 2u);
    struct Case {
        const char* faults;
        uint32_t state;
        size_t errors;
    } cases[] = {
        {R"([{"kind": "tqrv", "code": 7}])", HxPKI::kNeedsDialogs, 1},
        {R"([{"kind": "tqrv", "code": 7}, {"kind": "tqrv", "code": 7}])", HxPKI::kLoggedOut, 2},
    };
    for (const Case& c : cases) {
        Demand(std::string(R"({"auth": ["PLAIN", "PLAIN"], "faults": {"SASLRequest": )") + c.faults + "}}");
        RC::RCPAccount account(session, HxPKI::URL(Url().c_str()), HxUtil::CText("turns"));
        EXPECT_EQ(account.Login(), c.state) << c.faults;
        EXPECT_EQ(account.LoginErrors().size(), c.errors) << c.faults;
        account.CancelLogin();
    }
}

// The first SASL step names the mechanism that needs the user: questions and answers take the
// wizard (5), PLAIN its dialogs (6); GetLoginSteps hands nothing out when logged out and hands
// the mechanism's steps out (7) during the login; CancelLogin ends a login in progress, not one
// that succeeded.
TEST_F(ProviderTest, TheFirstStepsMechanismDecidesTheLoginState) {
    HxAuth::QnAAuthMechanism qna;
    HxPKI::SPIRegistry::RegisterIFace(&qna);
    context = std::make_unique<HxPKI::Context>();
    RC::RCPSession& session = Session();
    auto driver = [&] { return std::make_unique<HxPKI::HeadlessWorkflowDriver>(context.get(), HxUtil::CCab()); };
    struct Case {
        const char* chosen;
        uint32_t state;
    } cases[] = {{"Tqrv-QnA", HxPKI::kNeedsWizard}, {"PLAIN", HxPKI::kNeedsDialogs}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Demand(std::string(R"({"faults": {"SASLRequest": [{"kind": "sasl", "mechanisms": ")") + c.chosen +
               R"(", "qna": {"questions": [["Q1", "Your first pet?"]]}}]}})");
        RC::RCPAccount account(session, HxPKI::URL(Url().c_str()), HxUtil::CText("steps"));
        const size_t before = Count("SASLRequest");
        EXPECT_EQ(account.GetLoginSteps(*driver()), HxPKI::kLoggedOut);
        EXPECT_EQ(Count("SASLRequest"), before);
        EXPECT_EQ(account.Login(), c.state);
        EXPECT_EQ(account.GetStatus(), c.state);
        // Both offered, in the registry's order (the session's engine keeps it).
        EXPECT_EQ(Json(Requests("SASLRequest").back(), "mechanisms"), "\"PLAIN Tqrv-QnA\"");
        EXPECT_EQ(account.GetLoginSteps(*driver()), HxPKI::kLoginPending);
        EXPECT_EQ(account.CancelLogin(), HxPKI::kLoggedOut);
        EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedOut);
    }
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    RC::RCPAccount& stored = *session.accounts.front();
    ASSERT_EQ(stored.GetStatus(), HxPKI::kLoggedIn);
    EXPECT_EQ(stored.CancelLogin(), HxPKI::kLoggedIn);
    EXPECT_EQ(stored.GetStatus(), HxPKI::kLoggedIn);
}

// A credential the server no longer lists goes from the session and the database with a
// removal event; refreshes an observer starts meanwhile return at once, and the running
// refresh ends normally.
TEST_F(ProviderTest, ACredentialTheServerDropsGoesAndNestedRefreshesReturnAtOnce) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    RC::RCPAccount& account = OnlyAccount();
    const std::string id = account.Id()->c_str();
    struct Nested : HxPKI::ICredObserver {
        RC::RCPAccount* account;
        std::vector<std::string> removed;
        void CredentialRemoved(const HxPKI::Credential& c) override {
            removed.push_back(S(const_cast<HxPKI::Credential&>(c).Object().GetName()));
            for (int i = 0; i < 3; ++i) account->Refresh(true);
        }
    } observer;
    observer.account = &account;
    HxPKI::AddCredObserver(*context, &observer);
    Demand(R"({"chains": ["alice2"]})");
    const size_t lists = Count("UserCertRequest");
    EXPECT_NO_THROW(account.Refresh(true));
    EXPECT_EQ(Count("UserCertRequest"), lists + 1);
    EXPECT_EQ(observer.removed, (std::vector<std::string>{"alice"}));
    ASSERT_EQ(All().size(), 1u);
    const HxCrypt::CCert second(Blob(Sh("openssl x509 -in " + Path("alice2.pem") + " -outform DER")));
    EXPECT_TRUE(SameBytes(All()[0].GetCertificate().getEncoded(), second.getEncoded()));
    ASSERT_EQ(db.accounts.at(id).certs.size(), 1u);
    EXPECT_TRUE(SameBytes(db.accounts.at(id).certs[0].getEncoded(), second.getEncoded()));
    // The guard is down again: the next refresh asks.
    account.Refresh(true);
    EXPECT_EQ(Count("UserCertRequest"), lists + 2);
    HxPKI::RemoveCredObserver(*context, &observer);
}

TEST_F(ProviderTest, AServerOutOfReachDoesNotCostTheStoredLogin) {
    ASSERT_EQ(Discover(Url(), Password()).size(), 2u);
    const std::string id(OnlyAccount().Id()->data(), OnlyAccount().Id()->size());
    const std::string assertion = db.accounts.at(id).assertion;
    context = std::make_unique<HxPKI::Context>();
    RC::RCPAccount& account = OnlyAccount();
    peer.reset();
    EXPECT_TRUE(Failure([&] { account.Login(); }));
    EXPECT_EQ(account.GetStatus(), HxPKI::kLoggedOut);
    ASSERT_TRUE(account.Cached());
    EXPECT_EQ(db.accounts.at(id).assertion, assertion);
}

} // namespace
