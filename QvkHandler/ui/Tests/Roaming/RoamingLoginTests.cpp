// Roaming logins through the pages against the roaming test peer, whose PLAIN logins the SASL
// reference server (sasl-sample-server over a sasldb of the test's own) judges: the plain-login
// page answered by the scripted user reaches the server, a refusal shows the server's reason
// and keeps the page, and the password is in no picture, host call, profile file or peer
// output; the question page's answers reach the peer in order.  And the Loginator: an account whose login state asks for the wizard (5) or the
// dialog sequence (6) runs its login workflow in the dialog layer's driver.  And an ArcotID
// login through its page against the peer with ArcotID logins, which checks the signature.
#include "PromptTestSupport.h"
#include "WizardTestSupport.h"

#include "RoamingSteps.h"
#include "RoamingTestSupport.h"
#include "WorkflowDrivers.h"

#include <HostTestCore.h>
#include <HxUtil/Logger.h>
#include <TestFiles.h>
#include <QvkHandler/Loginator.h>
#include <QvkHandler/WorkflowDialogs.h>
#include <QvkHandler/WorkflowDrivers.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace prompttest;
using wizardtest::ItemIn;
using ui::ItemRef;

namespace {

const char* const kRight = "Tr0ub4dor-right";
const char* const kWrong = "Tr0ub4dor-wrong";

std::string Base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
        const size_t left = std::min<size_t>(3, bytes.size() - i);
        for (size_t k = 0; k < 4; ++k)
            out += k <= left ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// A roaming account as the PKI services see it: its login is a SASL exchange with the peer,
// negotiated by an engine that knows PLAIN; the workflow's steps go into the driver it is given.
class PeerAccount : public HxPKI::IAuthenticatable {
public:
    PeerAccount(uint32_t state, HxAuth::SASLExchange& exchange) : state_(state), exchange_(exchange) {
        engine_.AddMechanism(new HxAuth::PlainAuthMechanism());
    }
    uint32_t GetLoginState() override { return state_; }
    uint32_t Logout() override { return state_ = HxPKI::kLoggedOut; }
    uint32_t PrepareLogin(bool) override { return state_; }
    uint32_t LoginWithDriver(HxUtil::IWorkflowDriver& driver) override {
        ++runs;
        engine_.Step(exchange_, false);
        engine_.CreateSteps(exchange_, driver);
        if (driver.run() == 0 && exchange_.IsComplete()) state_ = HxPKI::kLoggedIn;
        return state_;
    }
    int runs = 0;

private:
    uint32_t state_;
    HxAuth::SASLExchange& exchange_;
    HxAuth::SASLEngine engine_;
};

struct RoamingLogin : PromptTest {
    void SetUp() override {
        PromptTest::SetUp();
        tarv::host::Host::Get().RecordCalls(true);
        peer = std::make_unique<roamingtest::RoamingPeer>();
        ASSERT_TRUE(peer->Running()) << peer->Log();
        peer->AddUser("alice", kRight);
        peer->Replies(R"([{"kind": "sasl", "plain": true}])");
    }
    void TearDown() override {
        roamingtest::TestLogSink::Instance().Redirect("");
        exchange.reset();
        peer.reset();
        QvkHandler::SetLoginDriverMaker(nullptr);
        PromptTest::TearDown();
    }
    // A wrong password first, then the right one, typed into the plain-login page.
    static ui::Script WrongThenRight(const std::string& dialog, ItemRef next) {
        ui::Script s;
        s.Dialog(dialog)
            .Type(ItemRef::Code("user"), "alice")
            .Type(ItemRef::Code("pswd"), kWrong)
            .Snapshot()
            .Press(next)
            .Type(ItemRef::Code("pswd"), kRight)
            .Snapshot()
            .Press(next);
        s.Alert("refused");
        return s;
    }
    // The typed passwords and the PLAIN messages of both, raw and in Base64.
    static std::vector<std::string> PlainSecrets() {
        std::vector<std::string> secrets;
        for (const char* password : {kRight, kWrong}) {
            const std::string message = std::string(1, '\0') + "alice" + '\0' + password;
            secrets.insert(secrets.end(), {password, message, Base64(message)});
        }
        return secrets;
    }
    // Every level of the plug-in's log, into a file of the peer's folder until the test ends.
    void LogEverything() {
        HxUtil::Logger::Instance().SetLevelMask(0xFFFFFFFF);
        log_ = peer->Dir() + "/plugin.log";
        roamingtest::TestLogSink::Instance().Redirect(log_);
    }
    // Where one of the secrets was found, or "".  An answer field shows what is typed, so the
    // pictures are searched only when asked.
    std::string SecretsFound(const std::vector<std::string>& secrets, bool inPictures = true) {
        std::string calls;
        for (const auto& call : tarv::host::Host::Get().Calls())
            calls += call.table + " " + call.args + "\n";
        std::string pictures;
        for (const auto& shot : ui::Snapshots())
            pictures += shot.svg;
        const std::string log = log_.empty() ? "" : tarv::testing::ReadFile(log_);
        std::string found;
        for (const std::string& secret : secrets) {
            if (log.find(secret) != std::string::npos) found += "log; ";
            if (calls.find(secret) != std::string::npos) found += "call log; ";
            if (inPictures && pictures.find(secret) != std::string::npos) found += "pictures; ";
            if (peer->Log().find(secret) != std::string::npos) found += "peer output; ";
        }
        for (const std::string& secret : secrets)
            if (secret.find_first_of(std::string("'\0", 2)) == std::string::npos &&
                tarv::testing::Shell("grep -raqF -- '" + secret + "' '" + Profile() + "'").status == 0)
                found += "profile; ";
        return found;
    }
    // The PLAIN login the peer completed: its token names the principal.
    void ExpectLoggedIn() {
        ASSERT_NE(exchange, nullptr);
        ASSERT_TRUE(exchange->IsComplete());
        const HxUtil::CMemBlob& token = exchange->CurrentStep()->token;
        EXPECT_NE(std::string(reinterpret_cast<const char*>(token.Data()), token.Size())
                      .find("alice@example.org"),
                  std::string::npos);
        HxUtil::CCab record = exchange->Properties().GetCab("principal");
        EXPECT_EQ(HxUtil::ToString(record.GetText("mechanism")), "PLAIN");
        EXPECT_EQ(HxUtil::ToString(record.GetText("principal")), "alice");
        EXPECT_EQ(peer->Requests().size(), 2u) << "the refused message and the accepted one";
    }

    std::unique_ptr<roamingtest::RoamingPeer> peer;
    std::unique_ptr<RC::RCSASLExchange> exchange;
    std::string log_;
};

TEST_F(RoamingLogin, ThePlainPageReachesTheReferenceServerAndShowsItsRefusal) {
    LogEverything();
    exchange = peer->Exchange();
    HxAuth::PlainAuthMechanism plain;
    exchange->SetMechanism(&plain);
    ui::SetScript(WrongThenRight("Log In", ItemRef::Id(1)));
    DialogSequenceWorkflowDriver driver(nullptr, "IDS_CDW_AUTHENTICATE_TITLE");
    ASSERT_TRUE(plain.CreateSteps(*exchange, driver));
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(ui::Alerts().size(), 1u) << "the refusal, with the server's reason";
    EXPECT_EQ(Opened("Log In"), 1u) << "the page stayed";
    ExpectLoggedIn();
    // The pictures show the password field as bullets and the name as typed.
    ASSERT_EQ(ui::Snapshots().size(), 2u);
    EXPECT_NE(ItemIn(ui::Snapshots()[0].svg, "user").find("alice"), std::string::npos);
    EXPECT_FALSE(ItemIn(ui::Snapshots()[0].svg, "pswd").empty());
    EXPECT_EQ(SecretsFound(PlainSecrets()), "");
}

TEST_F(RoamingLogin, TheQuestionPageSendsTheAnswersToThePeerInOrder) {
    peer->Replies(R"([{"kind": "sasl", "qna": {"header": "Security questions", "questions": )"
                  R"([["Identity", "Who are you?"], ["pet", "Your first pet?"]]}},)"
                  R"( {"kind": "sasl", "status": "OK", "token": true}])");
    exchange = peer->Exchange();
    HxAuth::QnAAuthMechanism qna;
    exchange->SetMechanism(&qna);
    exchange->Restart();
    const std::string answer = "Rex-the-first-dog";
    ui::Script s;
    s.Dialog("Log In")
        .Type(ItemRef::Code("qnA1"), "alice")
        .Type(ItemRef::Code("qnA2"), answer)
        .Snapshot()
        .Press(ItemRef::Id(1));
    ui::SetScript(s);
    DialogSequenceWorkflowDriver driver(nullptr, "IDS_CDW_AUTHENTICATE_TITLE");
    ASSERT_TRUE(qna.CreateSteps(*exchange, driver));
    EXPECT_EQ(driver.run(), 0);
    EXPECT_EQ(Failures(), "");
    ASSERT_TRUE(exchange->IsComplete());
    const std::vector<std::string> requests = peer->Requests();
    ASSERT_EQ(requests.size(), 2u) << "the challenge asked for, then the answers";
    EXPECT_NE(requests[1].find(R"("answers": [["Identity", "alice"], ["pet", ")" + answer + R"("]])"),
              std::string::npos)
        << requests[1];
    EXPECT_NE(ItemIn(ui::Snapshots().back().svg, "Qna2").find("Your first pet?"), std::string::npos);
    HxUtil::CCab record = exchange->Properties().GetCab("principal");
    EXPECT_EQ(HxUtil::ToString(record.GetText("mechanism")), "Tqrv-QnA");
    EXPECT_EQ(HxUtil::ToString(record.GetText("principal")), "alice");
    EXPECT_EQ(SecretsFound({answer}, false), "");
}

TEST_F(RoamingLogin, TheLoginatorRunsTheWizardOrTheDialogsOfTheAccount) {
    struct Case {
        uint32_t state;
        const char* dialog;
        ItemRef next;
    } cases[] = {{HxPKI::kNeedsWizard, "#20142", ItemRef::Code("wzNX")},
                 {HxPKI::kNeedsDialogs, "Log In", ItemRef::Id(1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Fresh();
        QvkHandler::InstallWorkflowDialogs();
        QvkHandler::RecordingWorkflowDriver::ClearRuns();
        exchange = peer->Exchange();
        PeerAccount account(c.state, *exchange);
        ui::SetScript(WrongThenRight(c.dialog, c.next));
        QvkHandler::Loginator loginator;
        EXPECT_EQ(loginator.Login(account, 0), HxPKI::kLoggedIn);
        EXPECT_EQ(account.runs, 1);
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(Opened("Log In"), 1u) << "one dialog, titled for the login";
        EXPECT_TRUE(QvkHandler::RecordingWorkflowDriver::Runs().empty())
            << "the dialog layer's driver ran";
        ExpectLoggedIn();
        EXPECT_EQ(SecretsFound(PlainSecrets()), "");
        // Cancel leaves the account as it was.
        auto again = peer->Exchange();
        PeerAccount cancelled(c.state, *again);
        ui::SetScript(ui::Script().Dialog(c.dialog).Press(
            c.state == HxPKI::kNeedsWizard ? ItemRef::Code("wzCN") : ItemRef::Id(2)));
        EXPECT_EQ(loginator.Login(cancelled, 0), c.state);
        EXPECT_FALSE(again->IsComplete());
    }
}

// The peer with ArcotID logins (everything of the plain peer as well) in the plain peer's place.
struct ArcotIDLogin : RoamingLogin {
    void SetUp() override {
        RoamingLogin::SetUp();
        peer.reset();
        peer = std::make_unique<roamingtest::RoamingPeer>(ARCOT_PEER);
        ASSERT_TRUE(peer->Running()) << peer->Log();
    }
    void TearDown() override {
        exchange.reset(); // before the engine and its mechanism
        engine.reset();
        home.reset();
        RoamingLogin::TearDown();
    }
    // The exchange negotiated with the peer, whose ArcotID challenge the step's page shows to
    // the scripted user; the login completes.
    void LogIn(ui::Script s) {
        engine = std::make_unique<HxAuth::SASLEngine>();
        auto* arcot = new HxAuth::ArcotIDAuthMechanism();
        engine->AddMechanism(arcot);
        exchange = peer->Exchange();
        engine->Step(*exchange, false);
        ASSERT_EQ(exchange->GetMechanism(), arcot);
        ui::SetScript(std::move(s));
        {
            DialogSequenceWorkflowDriver driver(nullptr, "IDS_CDW_AUTHENTICATE_TITLE");
            ASSERT_TRUE(engine->CreateSteps(*exchange, driver));
            EXPECT_EQ(driver.run(), 0);
        }
        EXPECT_EQ(Failures(), "");
        EXPECT_TRUE(exchange->IsComplete());
    }
    std::unique_ptr<roamingtest::ArcotHome> home;
    std::unique_ptr<HxAuth::SASLEngine> engine;
};

TEST_F(ArcotIDLogin, TheUserPicksTheIDAndTypesThePINThroughThePageAndThePeerAcceptsTheSignature) {
    LogEverything();
    home.reset(new roamingtest::ArcotHome({"ann-1024.aid", "bob-1025.aid", "cara-2048.aid"}));
    // Bob's card sends its CertToken: the peer checks with his certificate.
    peer->Replies(std::string(R"([{"kind": "arcot", "challenge": true}, {"kind": "arcot", "verify": "ok", "cert": ")") +
                  ARCOT_FIXTURES + R"(/bob.pem"}])");
    ui::Script s;
    s.Dialog("Log In")
        .Select(ItemRef::Code("list"), "Bob  (Org2)")
        .Type(ItemRef::Code("apin"), "bob-pim")
        .Snapshot()
        .Press(ItemRef::Id(1))
        .Type(ItemRef::Code("apin"), "bob-pin")
        .Snapshot()
        .Press(ItemRef::Id(1));
    s.Alert("password is not correct");
    LogIn(s);
    EXPECT_EQ(peer->Requests().size(), 2u) << "the challenge asked for and the signature: the wrong PIN sent nothing";
    const std::string verdicts = tarv::testing::ReadFile(peer->Dir() + "/arcot.jsonl");
    EXPECT_NE(verdicts.find("\"verified\": true"), std::string::npos) << verdicts;
    EXPECT_NE(verdicts.find("\"certtoken\": \"TOKEN-BOB\""), std::string::npos) << verdicts;
    HxUtil::CCab record = exchange->Properties().GetCab("principal");
    EXPECT_EQ(HxUtil::ToString(record.GetText("mechanism")), "Tqrv-ArcotID");
    EXPECT_EQ(HxUtil::ToString(record.GetText("principal")), "Bob  (Org2)");
    const std::vector<std::string> pins = {"bob-pim", "bob-pin"};
    EXPECT_EQ(SecretsFound(pins), "");
    for (const std::string& pin : pins)
        EXPECT_NE(tarv::testing::Shell("grep -raqF -- '" + pin + "' '" + peer->Dir() + "'").status, 0) << pin;
}

TEST_F(ArcotIDLogin, ARenewedIDIsFetchedFromTheRoamingServerThroughTheNestedQuestionPage) {
    home.reset(new roamingtest::ArcotHome({"ann-1024.aid", "cara-2048.aid"}));
    // The server reissues Ann's ArcotID, asks again, and then accepts the renewed one, which its
    // roaming server hands out after the questions.
    peer->Replies(R"([{"kind": "arcot", "challenge": true}, {"kind": "arcot", "verify": "reissued"},)"
                  R"( {"kind": "arcot", "challenge": true}, {"kind": "arcot", "verify": "ok"}])");
    std::ofstream(peer->Dir() + "/roaming.json")
        << R"({"answers": {"Identity": "Ann", "Organization": "Org1", "Secret": "s3cret-answer"}, "wallet": ")"
        << ARCOT_FIXTURES << R"(/ann-1024.aid"})";
    ui::Script s;
    s.Dialog("Log In")
        .Select(ItemRef::Code("list"), "Ann  (Org1)")
        .Type(ItemRef::Code("apin"), "1234")
        .Press(ItemRef::Id(1))
        .Snapshot()
        .Type(ItemRef::Code("apin"), "1234")
        .Press(ItemRef::Id(1));
    s.Alert("The ArcotID of Ann  (Org1) was renewed.");
    // The nested login on the roaming server: the principal answers who and where.
    s.Dialog("Pick Up ArcotID").Snapshot().Type(ItemRef::Code("qnA3"), "s3cret-answer").Press(ItemRef::Code("wzNX"));
    // Every page holds its shape: the renewed ID's page gives up the row of the buttons it no
    // longer shows.
    ui::SetLayoutCheck(true);
    LogIn(s);
    ui::SetLayoutCheck(false);
    const std::string verdicts = tarv::testing::ReadFile(peer->Dir() + "/arcot.jsonl");
    EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), '\n'), 2) << verdicts;
    EXPECT_EQ(verdicts.find("\"verified\": false"), std::string::npos) << verdicts;
    // The nested wizard's questions, who and where answered from the principal.
    ASSERT_EQ(ui::Snapshots().size(), 2u);
    EXPECT_NE(ItemIn(ui::Snapshots()[0].svg, "qnA1").find("Ann"), std::string::npos);
    EXPECT_NE(ItemIn(ui::Snapshots()[0].svg, "qnA2").find("Org1"), std::string::npos);
    // The renewed ArcotID is the one to log in with: the list is fixed, no pick-up offered.
    const std::string shot = ui::Snapshots()[1].svg;
    EXPECT_NE(ItemIn(shot, "list").find("data-disabled"), std::string::npos);
    EXPECT_EQ(ItemIn(shot, "pkup"), "");
    EXPECT_NE(ItemIn(shot, "inst").find("Enter the password of your ArcotID."), std::string::npos);
    // The delivered wallet replaced the older copy and was stored in the profile's ArcotID
    // folder; the other wallet stays.
    std::vector<std::string> paths;
    for (ArcotCrypto::ArcotWallet* w : GetGlobalWalletStore(false, false)->Find({}))
        paths.push_back(HxUtil::ToString(w->GetFilePath()).c_str());
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], home->Path() + "/.arcot/ids/1-cara-2048.aid");
    EXPECT_EQ(paths[1].rfind(Profile(), 0), 0u) << paths[1];
    EXPECT_TRUE(std::filesystem::is_regular_file(paths[1])) << paths[1];
    EXPECT_FALSE(std::filesystem::exists(home->Path() + "/.arcot/ids/0-ann-1024.aid"));
}

} // namespace
