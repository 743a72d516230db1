// The roaming credential provider's logins: with PLAIN, shared by the accounts of one subject,
// the cached login of a later session with an injected clock, the auth servers in turn and the
// mechanism that decides the login state.
#include "RCProviderTestSupport.h"

namespace {

using namespace providertest;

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
    EXPECT_EQ(All()[1].GetSessionLoginState(), HxPKI::kLoggedOut) << "the account's state";
    EXPECT_EQ(account.PrepareLogin(false), HxPKI::kLoggedIn);
    EXPECT_EQ(All()[1].GetSessionLoginState(), HxPKI::kLoggedIn);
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
