// PLAIN logins: the message against the SASL reference server (sasl-sample-server with a
// sasldb of the test's own), the step's record of the principal, and the mechanism's checks.
#include "AuthTestSupport.h"

#include <RC/SoapErrors.h>

#include <cstring>

#include <WorkflowTestDriver.h>

namespace {

using namespace authtest;

// Logs in with real accounts in a password database in the test's directory, so the peer's verdict
// on a message does not rest on the code under test.
class PlainTest : public LoginPeerTest {
protected:
    void SetUp() override {
        PeerTest::SetUp();
        // The password goes to saslpasswd2 on its standard input, never on a command line.
        testtools::RunTool("saslpasswd2 -f " + (dir / "sasldb") + " -c -p -a sample -u example.org alice", "secret1");
        // A name and password outside ASCII, to show that the message carries their UTF-8 bytes
        // intact.
        testtools::RunTool("saslpasswd2 -f " + (dir / "sasldb") + " -c -p -a sample -u example.org Zoë", "pässwort");
    }
    // One PLAIN step through the plain workflow step; the step's answer or the fault's name.
    std::string Login(HxAuth::SASLExchange& x, const char* user, const char* password) {
        HxAuth::PlainAuthMechanism plain;
        // The driver hands the step to this callback, which plays the user filling in the page.
        // The cast is to a reference, so a step of another type throws.
        workflowtest::TestDriver driver(pki.get(), [&](HxUtil::IWorkflowStep& step) {
            auto& s = dynamic_cast<HxAuth::PlainAuthWorkflowStep&>(step);
            s.SetPrincipal(HxUtil::CText(user));
            s.SetPassword(HxUtil::CText(password));
        });
        x.SetMechanism(&plain);
        EXPECT_TRUE(plain.CreateSteps(x, driver));
        // CreateSteps must leave the exchange in the driver's cab as the very same object, not as
        // a copy.
        EXPECT_EQ(HxAuth::SASLExchange::FromCab(driver), &x);
        try {
            return driver.run() == 0 ? "done" : "not done";
        } catch (const RC::RCServerException& e) {
            // Only a server fault becomes text; another exception passes through and fails the
            // calling test.
            return "fault " + std::to_string(e.GetCode());
        }
    }
};

// The message is an authorization name, a NUL, the user name, a NUL and the password. The first
// part is left empty here, so the message begins with a NUL.
TEST(PlainMessage, IsTheRFC4616Layout) {
    tarv::testing::BootHost();
    struct Row {
        const char* principal;
        const char* password;
    };
    for (const Row& row : {Row{"alice", "secret1"}, Row{"Zoë", "pässwort"}}) {
        HxUtil::SecretBytes m = HxAuth::PlainAuthMechanism::BuildMessage(HxUtil::CText(), HxUtil::CText(row.principal),
                                                                        HxUtil::CText(row.password));
        // The NULs are added as characters, because a "\0" literal would count as an empty string.
        std::string expected = std::string(1, '\0') + row.principal + '\0' + row.password;
        EXPECT_EQ(std::string(m.View()), expected);
        // The 2 stands for the two NULs, and strlen counts bytes, not letters. "alice" and
        // "secret1" give 5 + 7 + 2 = 14; in UTF-8 the second row gives 4 + 9 + 2 = 15.
        EXPECT_EQ(m.size(), std::strlen(row.principal) + std::strlen(row.password) + 2);
    }
}

TEST_F(PlainTest, TheReferenceServerJudgesTheMessage) {
    struct Row {
        const char* user;
        const char* password;
        const char* outcome;
    };
    // A wrong password and an unknown user must give the same fault, so the answer does not reveal
    // which names exist.
    const Row rows[] = {
        {"alice", "secret1", "done"},
        {"Zoë", "pässwort", "done"},
        {"alice", "wrong", "fault 6"},  // Tqrv:InvalidCredentials
        {"mallory", "secret1", "fault 6"},
    };
    Replies(R"([{"kind": "sasl", "plain": true}])");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.user + std::string(" ") + row.password);
        HxUtil::CCab cab;
        // Starts with another mechanism's record in place, so a success must replace it and a
        // refusal must leave it alone.
        RecordOther(cab);
        auto x = Exchange(cab);
        EXPECT_EQ(Login(*x, row.user, row.password), row.outcome);
        HxAuth::PlainAuthMechanism plain;
        if (std::string(row.outcome) == "done") {
            ASSERT_TRUE(x->IsComplete());
            // The realm is the one given to saslpasswd2 with -u, so the name in the token was
            // completed by the server side.
            EXPECT_NE(Str(x->CurrentStep()->token).find(std::string(row.user) + "@example.org"), std::string::npos);
            HxUtil::CCab record = x->Properties().GetCab("principal");
            EXPECT_EQ(HxUtil::ToString(record.GetText("mechanism")), "PLAIN");
            EXPECT_EQ(HxUtil::ToString(record.GetText("principal")), row.user);
            EXPECT_TRUE(plain.HasCredentials(*x));
        } else {
            EXPECT_FALSE(plain.HasCredentials(*x)) << "the record of another mechanism stays";
            EXPECT_EQ(x->CurrentStep(), nullptr) << "a refusal restarts the exchange";
        }
        RC::EndSoapContext(main);
    }
}

// Step chooses PLAIN from the recorded principal without asking the server. Respond is then given
// only the password and takes the name from that record.
TEST_F(PlainTest, RespondAnswersWithTheRecordedPrincipal) {
    Replies(R"([{"kind": "sasl", "plain": true}])");
    HxUtil::CCab cab;
    HxAuth::RecordPrincipal(cab, "PLAIN", HxUtil::CText("alice"));
    HxAuth::SASLEngine engine;
    engine.AddMechanism(new HxAuth::PlainAuthMechanism());
    auto x = Exchange(cab);
    engine.Step(*x, false);
    EXPECT_EQ(Requests().size(), 0u) << "PLAIN needs no challenge";
    ASSERT_NE(x->GetMechanism(), nullptr);
    EXPECT_TRUE(x->GetMechanism()->HasCredentials(*x));
    engine.Respond(*x, HxUtil::CText("secret1"));
    EXPECT_TRUE(x->IsComplete());
}

TEST_F(PlainTest, AnEmptyNameOrPasswordSendsNothing) {
    Replies(R"([{"kind": "sasl", "plain": true}])");
    for (auto [user, password] : {std::pair{"", "secret1"}, std::pair{"alice", ""}}) {
        auto x = Exchange();
        EXPECT_EQ(Login(*x, user, password), "not done");
    }
    // Counted after both logins, so neither the empty name nor the empty password reached the
    // server.
    EXPECT_EQ(Requests().size(), 0u);
}

TEST(PlainRecord, HasCredentialsFollowsTheRecord) {
    tarv::testing::BootHost();
    struct Row {
        const char* name;
        std::function<void(HxUtil::CCab&)> fill;
        bool expected;
    };
    // A record counts only if it names PLAIN and also holds a principal; the last row has the
    // right mechanism but lacks the second key.
    const Row rows[] = {
        {"no record", [](HxUtil::CCab&) {}, false},
        {"PLAIN", [](HxUtil::CCab& c) { HxAuth::RecordPrincipal(c, "PLAIN", HxUtil::CText("a")); }, true},
        {"another mechanism", [](HxUtil::CCab& c) { HxAuth::RecordPrincipal(c, "Tqrv-QnA", HxUtil::CText("a")); }, false},
        {"no principal key",
         [](HxUtil::CCab& c) {
             HxUtil::CCab r;
             r.PutText("mechanism", HxUtil::CText("PLAIN"));
             c.PutCab("principal", r);
         },
         false},
    };
    HxAuth::PlainAuthMechanism plain;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HxUtil::CCab cab;
        row.fill(cab);
        ScriptedExchange x(cab);
        EXPECT_EQ(plain.HasCredentials(x), row.expected);
    }
}

} // namespace
