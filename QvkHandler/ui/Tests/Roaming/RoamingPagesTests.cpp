// The roaming-account pages: the server address over the roaming provider's own discovery
// steps against the test peer as a signing server (the recent list moved to the front
// without duplicates and without typed credentials, the refusals by reason, a name derived
// from the address), and the plain login over the login library's PLAIN step (a known PLAIN
// user, the management and enrolment links only for web addresses, the defaults without the
// server's data, the message the step sends, the server's image only as a PNG that decodes).
#include "PromptTestSupport.h"
#include "WizardTestSupport.h"

#include "CSubPluginPrefs.h"
#include "QvkHandlerGlobalPrefs.h"
#include "RoamingTestSupport.h"
#include "WorkflowDrivers.h"

#include <HostTestViewer.h>


using namespace prompttest;
using wizardtest::ItemIn;
using ui::ItemRef;

namespace {


const char* const kTitle = "Add Roaming ID Account";

struct RoamingPages : PromptTest {
    // The PLAIN mechanism's steps over the exchange, in the dialog sequence.
    int32_t RunPlain(ui::Script s, HxAuth::SASLExchange& exchange) {
        ui::SetScript(std::move(s));
        DialogSequenceWorkflowDriver driver(nullptr, "IDS_CDW_ADD_RC_ACCOUNT_TITLE");
        exchange.SetMechanism(&plain);
        EXPECT_TRUE(plain.CreateSteps(exchange, driver));
        return driver.run();
    }
    HxAuth::PlainAuthMechanism plain;
    static std::vector<std::string> Recent() {
        return QvkHandler_GetRecentServerURLs(CQvkHandlerPrefs());
    }
    static std::string Shot() { return ui::Snapshots().empty() ? "" : ui::Snapshots().back().svg; }
};

// The server-address page over the roaming provider's own steps, against the test peer as a
// signing server: the add-account workflow of the provider in the dialog sequence.
struct ServerPage : RoamingPages {
    void SetUp() override {
        RoamingPages::SetUp();
        Start();
    }
    void TearDown() override {
        Stop();
        RoamingPages::TearDown();
    }
    void Start() {
        peer = std::make_unique<roamingtest::SigningPeer>();
        ASSERT_TRUE(peer->Running()) << peer->Log();
        roaming = std::make_unique<roamingtest::RoamingContext>();
    }
    void Stop() {
        roaming.reset();
        peer.reset();
    }
    int32_t Run(ui::Script s) {
        ui::SetScript(std::move(s));
        DialogSequenceWorkflowDriver driver(&roaming->Context(), "IDS_CDW_ADD_RC_ACCOUNT_TITLE");
        roaming->Provider().StartAddWorkflow(driver);
        return driver.run();
    }
    std::unique_ptr<roamingtest::SigningPeer> peer;
    std::unique_ptr<roamingtest::RoamingContext> roaming;
};

TEST_F(ServerPage, TheServerAddressIsRecordedFirstWithoutCredentials) {
    {
        CQvkHandlerPrefs prefs;
        for (const char* u : {"https://b.example/", "https://a.example/"})
            QvkHandler_AddRecentServerURL(prefs, u);
        prefs.Commit(true);
    }
    ASSERT_EQ(Recent(), (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
    // An empty address is refused before anything is recorded; then the peer's address with a
    // user and password typed into it, and the login cancelled.
    std::string typed = peer->Url();
    typed.insert(typed.find("//") + 2, "ann:hunter22@");
    const std::string recorded = peer->Url();
    ui::Script s;
    s.Dialog(kTitle)
        .Snapshot()
        .Type(ItemRef::Code("url "), "")
        .Press(ItemRef::Id(1))
        .Type(ItemRef::Code("url "), typed)
        .Type(ItemRef::Code("name"), "Acme")
        .Press(ItemRef::Id(1));
    s.Alert("Please enter the address");
    s.Dialog(kTitle).Press(ItemRef::Id(2));
    EXPECT_EQ(Run(s), 2);
    EXPECT_EQ(Failures(), "");
    EXPECT_GE(peer->Count("ServerConfigRequest"), 1u) << "the step asked the server";
    EXPECT_EQ(Recent(), (std::vector<std::string>{recorded, "https://a.example/", "https://b.example/"}));
    EXPECT_TRUE(roaming->Session().accounts.empty()) << "a cancelled login keeps no account";
    EXPECT_NE(tarv::testing::Shell("grep -raq hunter22 '" + Profile() + "'").status, 0)
        << "the typed password is not in the profile";
}

TEST_F(ServerPage, TheStepsRefusalsAreToldByReasonAndAnEmptyNameIsDerived) {
    // Accounts named Work, by the URL u, and u1 (this one only in the session).
    ASSERT_EQ(roaming->AddAccount(peer->Url(), peer->Password(), "Work"), 2u);
    peer->AddUser("bob", "bob-pass-7");
    const std::string u = peer->Url();
    struct Case {
        const char* what;
        std::string url, name;
        const char* alert; // null: none
        bool logsIn;
    } cases[] = {{"a name in use", u, "Work", "An account named Work already exists.", false},
                 {"no server there", "http://127.0.0.1:1/", "Elsewhere", "configuration could not be fetched", false},
                 {"no name", u, "", nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.logsIn) {
            RC::RCPSession& session = roaming->Session();
            session.accounts.push_back(
                std::make_unique<RC::RCPAccount>(session, HxPKI::URL(u.c_str()), HxUtil::CText(u.c_str())));
            session.accounts.push_back(std::make_unique<RC::RCPAccount>(
                session, HxPKI::URL(u.c_str()), HxUtil::CText((u + "1").c_str())));
        }
        ui::Script s;
        s.Dialog(kTitle).Type(ItemRef::Code("url "), c.url).Type(ItemRef::Code("name"), c.name).Press(ItemRef::Id(1));
        if (c.alert) s.Alert(c.alert);
        if (c.logsIn)
            s.Dialog(kTitle)
                .Type(ItemRef::Code("user"), "bob")
                .Type(ItemRef::Code("pswd"), "bob-pass-7")
                .Press(ItemRef::Id(1));
        else
            s.Press(ItemRef::Id(2));
        const size_t before = ui::Alerts().size();
        EXPECT_EQ(Run(s), c.logsIn ? 0 : 2);
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(ui::Alerts().size() - before, c.alert ? 1u : 0u);
        EXPECT_EQ(Recent().at(0), c.url) << "recorded even when the step refuses";
    }
    // The new account (bob's, another subject) went first, named u12.
    EXPECT_EQ(roaming->Names().at(0), u + "12");
    EXPECT_NE(tarv::testing::Shell("grep -raq bob-pass-7 '" + Profile() + "'").status, 0);
}

// The finish of a user the server does not know yet: the enrolment link, which opens the
// server's page in the browser and then asks again; without a page, only the note.
TEST_F(ServerPage, AUserNotEnrolledIsLedToTheEnrolmentPageAndThenSeesTheIDs) {
    struct Case {
        const char* what;
        const char* demand;
        bool enrolmentPage;
    } cases[] = {{"an enrolment page",
                  R"({"enroll_replies": [{"status": "Continue"}], )"
                  R"("faults": {"UserCertRequest": [{"kind": "tqrv", "code": 15}]}})",
                  true},
                 {"no enrolment page",
                  R"({"enroll": [], "faults": {"UserCertRequest": [{"kind": "tqrv", "code": 15}]}})", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh(); // a new host, peer and provider
        peer->Demand(c.demand);
        const size_t opened = tarv::host::view::WebLinksOpened().size();
        ui::Script s;
        s.Dialog(kTitle).Type(ItemRef::Code("url "), peer->Url()).Type(ItemRef::Code("name"), "Work").Press(ItemRef::Id(1));
        s.Dialog(kTitle).Type(ItemRef::Code("user"), "alice").Type(ItemRef::Code("pswd"), peer->Password()).Press(ItemRef::Id(1));
        if (c.enrolmentPage) {
            s.Dialog(kTitle).Snapshot().Press(ItemRef::Code("erlk")).Snapshot().Press(ItemRef::Id(1));
            s.Alert("opened in your web browser");
        } else {
            s.Dialog(kTitle).Snapshot().Press(ItemRef::Id(2));
        }
        EXPECT_EQ(Run(s), c.enrolmentPage ? 0 : 2);
        EXPECT_EQ(Failures(), "");
        const std::string first = ui::Snapshots().at(0).svg;
        if (!c.enrolmentPage) {
            EXPECT_NE(ItemIn(first, "note").find("You are not enrolled on this server."), std::string::npos);
            EXPECT_EQ(ItemIn(first, "note").find("Enroll"), std::string::npos);
            EXPECT_EQ(ItemIn(first, "erlk"), "") << "no link";
            EXPECT_TRUE(roaming->Session().accounts.empty());
            continue;
        }
        EXPECT_NE(ItemIn(first, "note").find("Enroll with the link below."), std::string::npos);
        EXPECT_NE(ItemIn(first, "erlk").find("Enroll for a digital ID"), std::string::npos);
        ASSERT_EQ(tarv::host::view::WebLinksOpened().size(), opened + 1);
        EXPECT_EQ(tarv::host::view::WebLinksOpened().back().url.rfind(peer->Url(), 0), 0u)
            << tarv::host::view::WebLinksOpened().back().url;
        // Back from the browser the server knows the user: the IDs are listed and kept.
        const std::string second = ui::Snapshots().at(1).svg;
        EXPECT_NE(ItemIn(second, "note").find("Your digital IDs were downloaded."), std::string::npos);
        EXPECT_NE(ItemIn(second, "list").find("alice"), std::string::npos);
        EXPECT_EQ(roaming->Names(), std::vector<std::string>{"Work"});
        EXPECT_EQ(peer->Count("UserCertRequest"), 2u);
    }
}

TEST_F(RoamingPages, ThePlainLoginShowsWhatTheServerGave) {
    struct Case {
        const char* what;
        const char* mechanism; // of the previous principal; null: none
        const char* management;
        const char* enrollment;
        bool userFixed, manageShown, footerShown;
    } cases[] = {
        {"no server data", nullptr, nullptr, nullptr, false, false, false},
        {"a PLAIN principal", "PLAIN", "https://manage.example/", "https://enroll.example/", true,
         true, false},
        {"another mechanism", "plain", "https://manage.example/", "https://enroll.example/",
         false, true, true},
        {"a bare word and a file address", nullptr, "manage", "file:///etc/passwd", false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        roamingtest::ScriptedExchange exchange;
        exchange.answers = {roamingtest::ScriptedExchange::Answer(HxAuth::OK)};
        if (c.mechanism) {
            HxUtil::CCab principal;
            principal.PutText("mechanism", HxUtil::CText(c.mechanism));
            principal.PutText("principal", HxUtil::CText("ann"));
            exchange.Properties().PutCab("principal", principal);
        }
        if (c.management) {
            auto* info = HxUtil::HostNew<RC::AuthExtraInfo>();
            info->managementURL = HxUtil::CText(c.management);
            info->enrollmentURL = HxUtil::CText(c.enrollment);
            info->authServerBase = HxUtil::CText("https://auth.example");
            info->imageType = HxUtil::CText("GIF");
            RC::PutAuthExtraInfo(exchange.Properties(), RC::kAuthExtraInfoKey, info);
        }
        ui::Script s;
        s.Dialog(kTitle).Snapshot();
        if (!c.userFixed) s.Type(ItemRef::Code("user"), "bob");
        s.Type(ItemRef::Code("pswd"), "pw-secret-3").Press(ItemRef::Id(1));
        EXPECT_EQ(RunPlain(s, exchange), 0);
        EXPECT_EQ(Failures(), "");
        const std::string shot = Shot();
        EXPECT_EQ(ItemIn(shot, "user").find("data-disabled") != std::string::npos, c.userFixed);
        EXPECT_EQ(!ItemIn(shot, "mglk").empty(), c.manageShown);
        EXPECT_EQ(!ItemIn(shot, "erlk").empty(), c.footerShown);
        if (c.management) {
            EXPECT_NE(ItemIn(shot, "aurl").find("https://auth.example"), std::string::npos)
                << "the server's scheme and host";
        }
        // Header and footer are bands of the toolkit's style 18.
        EXPECT_NE(ItemIn(shot, "hdr ").find("data-pane-style=\"18\""), std::string::npos);
        EXPECT_EQ(ItemIn(shot, "ftr ").find("data-pane-style=\"18\"") != std::string::npos,
                  c.footerShown);
        EXPECT_NE(ItemIn(shot, "note").find("Log in to the roaming ID server"), std::string::npos);
        EXPECT_EQ(shot.find("pw-secret-3"), std::string::npos) << "the password is not drawn";
        // One PLAIN message: no authorization identity, the user, the password.
        const std::string user = c.userFixed ? "ann" : "bob";
        ASSERT_EQ(exchange.sent.size(), 1u);
        EXPECT_EQ(exchange.sent[0], std::string(1, '\0') + user + '\0' + "pw-secret-3");
        EXPECT_TRUE(plain.HasCredentials(exchange)) << "the PLAIN principal is recorded";
        EXPECT_EQ(HxUtil::ToString(exchange.Properties().GetCab("principal").GetText("principal")),
                  user.c_str());
    }
}

// The picture a kept snapshot shows in the item ("" for none).
std::string PictureIn(const std::string& svg, const std::string& code) {
    const std::string item = ItemIn(svg, code), key = "data-sha256=\"";
    const size_t at = item.find(key);
    return at == std::string::npos ? "" : item.substr(at + key.size(), 64);
}

TEST_F(RoamingPages, TheServerImageIsShownOnlyAsAPNGThatDecodes) {
    const std::string png = Path("server.png");
    ASSERT_EQ(tarv::testing::Shell("/usr/bin/python3 '" QVKUI_TESTDATA "/make_png.py' '" + png + "'")
                  .status,
              0);
    const std::string bytes = tarv::testing::ReadFile(png);
    struct Case {
        const char* what;
        const char* type; // null: no extra info
        std::string image;
        bool serverImage;
    } cases[] = {{"no server data", nullptr, "", false},
                 {"a PNG", "PNG", bytes, true},
                 {"the same bytes named GIF", "GIF", bytes, false},
                 {"a PNG that does not decode", "PNG", "not a picture", false}};
    std::string builtIn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        roamingtest::ScriptedExchange exchange;
        if (c.type) {
            auto* info = HxUtil::HostNew<RC::AuthExtraInfo>();
            info->imageType = HxUtil::CText(c.type);
            info->image = HxUtil::CMemBlob(c.image.data(), static_cast<uint32_t>(c.image.size()));
            RC::PutAuthExtraInfo(exchange.Properties(), RC::kAuthExtraInfoKey, info);
        }
        ui::Script s;
        s.Dialog(kTitle).Snapshot().Press(ItemRef::Id(2));
        EXPECT_EQ(RunPlain(s, exchange), 2);
        EXPECT_EQ(Failures(), "");
        const std::string shown = PictureIn(Shot(), "sicn");
        ASSERT_FALSE(shown.empty());
        if (!c.type) builtIn = shown;
        EXPECT_EQ(shown != builtIn, c.serverImage);
    }
}

TEST_F(RoamingPages, AnEmptyUserOrPasswordSendsNothing) {
    roamingtest::ScriptedExchange exchange;
    ui::Script s;
    s.Dialog(kTitle)
        .Type(ItemRef::Code("user"), "bob")
        .Press(ItemRef::Id(1))
        .Type(ItemRef::Code("user"), "")
        .Type(ItemRef::Code("pswd"), "pw-secret-4")
        .Press(ItemRef::Id(1))
        .Press(ItemRef::Id(2));
    s.Alert("Log in to the roaming ID server").Alert("Log in to the roaming ID server");
    EXPECT_EQ(RunPlain(s, exchange), 2);
    EXPECT_EQ(Failures(), "");
    EXPECT_TRUE(exchange.sent.empty());
}

} // namespace
