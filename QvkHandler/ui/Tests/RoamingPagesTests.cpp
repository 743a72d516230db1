// The roaming-account pages over steps of the test's own: the server address (the recent
// list moved to the front without duplicates and without typed credentials, the refusals by
// reason) and the plain login (a known PLAIN user, the management and enrolment links only for
// web addresses, the defaults without the server's data).
#include "PromptTestSupport.h"
#include "WizardTestSupport.h"

#include "CSubPluginPrefs.h"
#include "QvkHandlerGlobalPrefs.h"
#include "RoamingSteps.h"
#include "WorkflowDrivers.h"

#include <deque>

using namespace prompttest;
using wizardtest::ItemIn;
using ui::ItemRef;

namespace {


std::deque<HxUtil::StepValidation> gAnswers; // what the steps' validate answer, in turn
std::vector<std::string> gSet;

HxUtil::StepValidation NextAnswer() {
    if (gAnswers.empty()) return {};
    HxUtil::StepValidation v = gAnswers.front();
    gAnswers.pop_front();
    return v;
}

class ServerStep : public RC::GetNewServerURLStep {
public:
    HxUtil::CText getURL() const override { return HxUtil::CText("https://ids.example.com/"); }
    HxUtil::CText getFriendlyName() const override { return HxUtil::CText("Work"); }
    void setURL(const HxUtil::IConstText& u) override { gSet.push_back("url " + S(u)); }
    void setFriendlyName(const HxUtil::IConstText& n) override { gSet.push_back("name " + S(n)); }
    HxUtil::StepValidation validate(HxUtil::Workflow&) override { return NextAnswer(); }
    static std::string S(const HxUtil::IConstText& t) { return HxUtil::ToString(t).c_str(); }
};

class PlainStep : public HxAuth::PlainAuthWorkflowStep {
public:
    void setUserName(const HxUtil::IConstText& u) override {
        gSet.push_back("user " + std::string(HxUtil::ToString(u).c_str()));
    }
    void setPassword(const HxUtil::IConstText&) override { gSet.push_back("password"); }
    HxUtil::StepValidation validate(HxUtil::Workflow&) override { return NextAnswer(); }
};

HxUtil::StepValidation Refusal(const char* reason) {
    HxUtil::StepValidation v;
    v.flag = 0;
    v.reason = HxUtil::CText(reason);
    return v;
}

const char* const kTitle = "Add Roaming ID Account";

struct RoamingPages : PromptTest {
    void SetUp() override {
        PromptTest::SetUp();
        gAnswers.clear();
        gSet.clear();
    }
    int32_t Run(ui::Script s, std::unique_ptr<HxUtil::IWorkflowStep> step,
                std::unique_ptr<HxAuth::SASLExchange> exchange = nullptr) {
        ui::SetScript(std::move(s));
        DialogSequenceWorkflowDriver driver(nullptr, "IDS_CDW_ADD_RC_ACCOUNT_TITLE");
        if (exchange) driver.put("HXAUTH_SASL_EXCHANGE", exchange.release());
        HxUtil::AppendStep(driver, std::move(step));
        return driver.run();
    }
    static std::vector<std::string> Recent() {
        return QvkHandler_GetRecentServerURLs(CQvkHandlerPrefs());
    }
    static std::string Shot() { return ui::Snapshots().empty() ? "" : ui::Snapshots().back().svg; }
};

TEST_F(RoamingPages, TheServerAddressIsRecordedFirstWithoutCredentials) {
    {
        CQvkHandlerPrefs prefs;
        for (const char* u : {"https://b.example/", "https://a.example/"})
            QvkHandler_AddRecentServerURL(prefs, u);
        prefs.Commit(true);
    }
    ASSERT_EQ(Recent(), (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
    // An empty address is refused before anything is recorded; then a typed one with a user
    // and password in it.
    ui::Script s;
    s.Dialog(kTitle)
        .Snapshot()
        .Type(ItemRef::Code("url "), "")
        .Press(ItemRef::Id(1))
        .Type(ItemRef::Code("url "), "https://ann:hunter22@b.example/")
        .Type(ItemRef::Code("name"), "Acme")
        .Press(ItemRef::Id(1));
    s.Alert("Please enter the address");
    EXPECT_EQ(Run(s, std::make_unique<ServerStep>()), 0);
    EXPECT_EQ(Failures(), "");
    EXPECT_NE(ItemIn(Shot(), "url ").find("https://ids.example.com/"), std::string::npos)
        << "the step's address is shown";
    EXPECT_EQ(Recent(), (std::vector<std::string>{"https://b.example/", "https://a.example/"}));
    EXPECT_EQ(gSet, (std::vector<std::string>{"url https://ann:hunter22@b.example/", "name Acme"}));
    EXPECT_NE(tarv::testing::Shell("grep -raq hunter22 '" + Profile() + "'").status, 0)
        << "the typed password is not in the profile";
}

TEST_F(RoamingPages, TheServersRefusalsAreToldByReason) {
    struct Case {
        const char* reason;
        const char* alert; // null: none
    } cases[] = {{"EMPTY_URL", "Please enter the address"},
                 {"NAME_DUPE", "An account named Acme already exists."},
                 {"TIMEOUT", "not responding"},
                 {"", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Fresh();
        gAnswers = {Refusal(c.reason)};
        ui::Script s;
        s.Dialog(kTitle)
            .Type(ItemRef::Code("name"), "Acme")
            .Press(ItemRef::Id(1))
            .Press(ItemRef::Id(2));
        if (c.alert) s.Alert(c.alert);
        EXPECT_EQ(Run(s, std::make_unique<ServerStep>()), 2);
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(ui::Alerts().size(), c.alert ? 1u : 0u);
        EXPECT_EQ(Recent(), std::vector<std::string>{"https://ids.example.com/"})
            << "recorded even when the server refuses";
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
        auto exchange = std::make_unique<HxAuth::SASLExchange>();
        if (c.mechanism) {
            HxUtil::CCab principal;
            principal.PutText("mechanism", HxUtil::CText(c.mechanism));
            principal.PutText("principal", HxUtil::CText("ann"));
            exchange->Properties().PutCab("principal", principal);
        }
        if (c.management) {
            auto* info = HxUtil::HostNew<RC::AuthExtraInfo>();
            info->managementURL = HxUtil::CText(c.management);
            info->enrollmentURL = HxUtil::CText(c.enrollment);
            info->authURL = HxUtil::CText("https://auth.example");
            info->imageFormat = HxUtil::CText("GIF");
            exchange->Properties().PutCustom(
                RC::kAuthExtraInfoKey, new HxUtil::CCab::CustomCabEntry<RC::AuthExtraInfo>(info));
        }
        ui::Script s;
        s.Dialog(kTitle).Snapshot();
        if (!c.userFixed) s.Type(ItemRef::Code("user"), "bob");
        s.Type(ItemRef::Code("pswd"), "pw-secret-3").Press(ItemRef::Id(1));
        EXPECT_EQ(Run(s, std::make_unique<PlainStep>(), c.management || c.mechanism
                                                             ? std::move(exchange)
                                                             : nullptr),
                  0);
        EXPECT_EQ(Failures(), "");
        const std::string shot = Shot();
        EXPECT_EQ(ItemIn(shot, "user").find("data-disabled") != std::string::npos, c.userFixed);
        EXPECT_EQ(!ItemIn(shot, "mglk").empty(), c.manageShown);
        EXPECT_EQ(!ItemIn(shot, "erlk").empty(), c.footerShown);
        // Header and footer are bands of the toolkit's style 18.
        EXPECT_NE(ItemIn(shot, "hdr ").find("data-pane-style=\"18\""), std::string::npos);
        EXPECT_EQ(ItemIn(shot, "ftr ").find("data-pane-style=\"18\"") != std::string::npos,
                  c.footerShown);
        EXPECT_NE(ItemIn(shot, "note").find("Log in to the roaming ID server"), std::string::npos);
        EXPECT_EQ(gSet, (std::vector<std::string>{c.userFixed ? "user ann" : "user bob", "password"}));
        gSet.clear();
    }
}

} // namespace
