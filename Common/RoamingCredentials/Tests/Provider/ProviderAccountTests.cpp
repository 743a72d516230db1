// The roaming credential provider's accounts: its names and sessions, accounts added through
// the discovery steps and stored in the database, the server-address step, enrollment, the
// account observers and the iterators over the credentials.
#include "RCProviderTestSupport.h"

#include <RC/RCEnroll.h>
#include <RC/SoapErrors.h>

#include <stdexcept>

namespace {

using namespace providertest;

class Observer : public RC::IServerAccountObserver {
public:
    explicit Observer(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    void AccountAdded(RC::IServerAccount&) override { log_.push_back(name_ + " added"); }
    void AccountRemoved(RC::IServerAccount&) override { log_.push_back(name_ + " removed"); }

private:
    std::vector<std::string>& log_;
    std::string name_;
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

// A mechanism that cannot start and raises what is no error of this system.
void RaisingCreate(std::unique_ptr<RC::IEnroll>&, HxPKI::Context&, const HxUtil::STLBasicString&,
                   const HxPKI::URL&) {
    throw std::runtime_error("no such mechanism here");
}

// A user the server answers "Tqrv:NotEnrolled" gets the enrollment page and no list; once
// enrolled, the next Refresh lists the digital IDs.  An enrollment server listed first whose
// mechanism raises is passed over, by the login and by the page's lookup.
TEST_F(ProviderTest, ANotEnrolledUserGetsTheEnrollmentPageAndNoList) {
    RC::EnrollFactory::Init();
    RC::EnrollFactory::Register("urn:test:raises", RaisingCreate);
    const std::string servers = std::string(R"("enroll": [["urn:test:raises", null], [")") +
                                RC::kHTMLFormsEnrollment + R"(", null]])";
    Demand("{" + servers + "}");
    HxUtil::CCab answers;
    answers.PutString("cUserId", "alice");
    answers.PutString("cPassword", Password().c_str());
    HxPKI::HeadlessWorkflowDriver driver(context.get(), answers);
    RC::GetNewServerURLStepImpl address;
    address.prepare(driver);
    address.SetServerURL(HxUtil::CText(Url().c_str()));
    ASSERT_NE(address.validate(driver).flag, 0);
    ASSERT_EQ(driver.run(), 0); // the PLAIN login's step
    Demand(
        "{" + servers +
        R"(, "faults": {"UserCertRequest": [{"kind": "tqrv", "code": 15}, {"kind": "tqrv", "code": 15}]}})");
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

} // namespace
