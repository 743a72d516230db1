// The offer to update the online service's subscription, as the sub-plug-in's start-up gives it
// to the error reporter: a rights-management refusal of code 1296 from the online policy
// service runs the offer in place of the error dialog, and its OK opens the subscription page;
// another code or another server shows the error; after unload nothing is offered.
#include "AggTestSupport.h"
#include "CPrefsCab.h"
#include "ErrorReport.h"
#include "ErrorsRmx.h"
#include "HostTestUser.h"
#include "StartMeeting_miPI.h"

#include <SecPolicy/HostedRoute.h>
#include "SecPolicyMenus.h"

#include <cstring>
#include <string>

namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

CHxText Utf8Text(const std::string& s) {
    return CHxText(s.c_str(), static_cast<int32_t>(s.size()), TextEncoding::Utf8);
}

class SubscriptionUpdate : public aggtest::AggTest {
protected:
    void TearDown() override {
        StartMeeting_Unload();
        AggTest::TearDown();
    }
    // Raises the rights-management error inside a host callback; answers the pages opened.
    static std::vector<std::string> Refused(int32_t code) {
        const size_t before = tarv::host::view::WebLinksOpened().size();
        GuardCallback("SubscriptionUpdateTests", 1,
                      [code] { throw RmxClientException(code, "RmxClient", 1); });
        std::vector<std::string> opened;
        for (size_t i = before; i < tarv::host::view::WebLinksOpened().size(); ++i)
            opened.push_back(tarv::host::view::WebLinksOpened()[i].url);
        return opened;
    }
};

TEST_F(SubscriptionUpdate, TheOnlineServicesRefusalOffersTheUpdateInPlaceOfTheError) {
    ASSERT_TRUE(StartMeeting_Init());
    const CHxText online = secpolicy::MakeOnlineServiceURL();
    struct Case {
        const char* what;
        CHxText server;
        int32_t code;
        int32_t pressed; // 0: the error is shown, no offer
        bool page;
    } cases[] = {
        {"the online service, OK", online, 1296, 1, true},
        {"the online service, Cancel", online, 1296, 2, false},
        {"another code", online, 770, 0, false},
        {"another server", Utf8Text("https://rmx.example.test"), 1296, 0, false},
        {"no server", Utf8Text(""), 1296, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPrefsCab("Security").PutText("Rmx:ServerURL", c.server.Text());
        const size_t alerts = ui::Alerts().size();
        ui::Script script;
        if (c.pressed)
            script.Dialog("rtkRmxAuthUpdateSubscription").Press(ItemRef::Id(c.pressed));
        else
            script.Alert("policy server").Button(1);
        ui::SetScript(script);
        const std::vector<std::string> opened = Refused(c.code);
        EXPECT_TRUE(ui::Failures().empty()) << ui::Transcript();
        EXPECT_TRUE(ui::UnusedAnswers().empty()) << ui::Transcript();
        EXPECT_EQ(ui::Alerts().size(), alerts + (c.pressed ? 0 : 1));
        ASSERT_EQ(opened.size(), c.page ? 1u : 0u);
        if (c.page) {
            EXPECT_NE(opened[0].find("/hosted_onlineservices?"), std::string::npos) << opened[0];
            EXPECT_NE(opened[0].find("&action=pelmuro_subscription"), std::string::npos)
                << opened[0];
        }
    }
}

TEST_F(SubscriptionUpdate, AfterUnloadTheRefusalShowsTheError) {
    ASSERT_TRUE(StartMeeting_Init());
    ASSERT_TRUE(StartMeeting_Unload());
    CPrefsCab("Security").PutText("Rmx:ServerURL", secpolicy::MakeOnlineServiceURL().Text());
    ui::SetScript(ui::Script().Alert("policy server").Button(1));
    const size_t alerts = ui::Alerts().size();
    EXPECT_TRUE(Refused(1296).empty());
    EXPECT_EQ(ui::Alerts().size(), alerts + 1);
    EXPECT_TRUE(ui::Failures().empty()) << ui::Transcript();
}

// With a policy server configured, the policy menu's "Secure using" and web-console commands
// open the hosted-services link of their topic in the browser.
TEST_F(SubscriptionUpdate, ThePolicyMenusHostedCommandsOpenTheirTopicsLinks) {
    ASSERT_TRUE(StartMeeting_Init());
    struct Case {
        const char* what;
        void (*command)();
        CHxText server;
        const char* action; // null: nothing opens
    } cases[] = {
        {"secure using, the online service", &secpolicy::SecPolicyCmd_SecureUsingOrvane,
         secpolicy::MakeOnlineServiceURL(), "&action=home"},
        {"secure using, another server", &secpolicy::SecPolicyCmd_SecureUsingOrvane,
         Utf8Text("https://rmx.example.test"), "&action=home"},
        {"web console, the online service", &secpolicy::SecPolicyCmd_OpenWebConsole,
         secpolicy::MakeOnlineServiceURL(), "&action=pelmuro_subscription"},
        {"web console, another server", &secpolicy::SecPolicyCmd_OpenWebConsole,
         Utf8Text("https://rmx.example.test"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPrefsCab("Security").PutText("Rmx:ServerURL", c.server.Text());
        const size_t before = tarv::host::view::WebLinksOpened().size();
        c.command();
        const auto& opened = tarv::host::view::WebLinksOpened();
        if (!c.action) {
            EXPECT_EQ(opened.size(), before);
            continue;
        }
        ASSERT_EQ(opened.size(), before + 1);
        const std::string& url = opened.back().url;
        EXPECT_NE(url.find("hosted_onlineservices"), std::string::npos) << url;
        EXPECT_EQ(url.substr(url.size() - std::strlen(c.action)), c.action) << url;
        EXPECT_EQ(opened.back().target, "_blank");
    }
    EXPECT_TRUE(ui::Failures().empty()) << ui::Transcript();
}

} // namespace
