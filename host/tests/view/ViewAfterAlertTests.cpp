// Work left for after an alert ("TarvView" 549): it runs once, when the alert shown next has
// closed, in the order it was left; and the main bundle's numbers ("TarvView" 550) with
// "PDFViewerVersion" unless a test takes it away.
#include "PdfTestSupport.h"

#include "ui/script/Script.h"
#include "ui/script/ScriptedUser.h"
#include "view/MainBundle.h"

#include <TarvUiAlert.h>
#include <TarvViewAfterAlertHFT.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarv::testing::pdf;
namespace ui = tarv::host::ui;

namespace {

// Global because After is a plain function that cannot reach the fixture; TearDown clears it so
// that no test sees another's lines.
std::vector<std::string> gLog;

// Notes the label passed as data and how many alerts have been shown by then, which dates the run:
// "after one (1 alerts)" means after the first alert and before the second.
void After(void* data) {
    gLog.push_back(std::string("after ") + static_cast<const char*>(data) + " (" +
                   std::to_string(ui::Alerts().size()) + " alerts)");
}

class ViewAfterAlert : public HostTest {
protected:
    // Work runs long after this returns, so the callback is kept in callbacks_ until TearDown.
    // Only the pointer what is passed on; string literals, as used here, live long enough.
    void Leave(const char* what) {
        TarvCallback cb = tarv::host::Host::Get().MakeCallback(
            0x54455354, reinterpret_cast<TarvProc>(&After));
        callbacks_.push_back(cb);
        Entry<TarvViewAfterAlert::RunAfterAlertProc>("TarvView",
                                                     TarvViewAfterAlert::kRunAfterAlert)(
            cb, const_cast<char*>(what));
    }
    static int32_t Simple(const char* message) {
        return Entry<TarvUiAlert::SimpleAlertProc>("TarvView", TarvUiAlert::kSimpleAlert)(message);
    }
    void TearDown() override {
        for (TarvCallback cb : callbacks_)
            tarv::host::Host::Get().DestroyCallback(cb);
        gLog.clear();
    }
    std::vector<TarvCallback> callbacks_;
};

TEST_F(ViewAfterAlert, LeftWorkRunsOnceAfterTheNextAlertClosed) {
    ui::SetScript(ui::Script().Alert("first").Alert("second"));
    Leave("one");
    Leave("two");
    EXPECT_TRUE(gLog.empty()) << "nothing runs before an alert";
    EXPECT_EQ(Simple("first"), 1);
    // Both lines count one alert, so the two pieces of work ran in the order they were left,
    // before the second alert was raised.
    EXPECT_EQ(gLog, (std::vector<std::string>{"after one (1 alerts)", "after two (1 alerts)"}));
    EXPECT_EQ(Simple("second"), 1);
    EXPECT_EQ(gLog.size(), 2u) << "each runs once";
    // A null callback raises at the call itself instead of being kept for the next alert.
    EXPECT_EQ(RaisedBy([] {
                  Entry<TarvViewAfterAlert::RunAfterAlertProc>(
                      "TarvView", TarvViewAfterAlert::kRunAfterAlert)(nullptr, nullptr);
              }),
              static_cast<uint32_t>(kTarvUiErrParameter));
}

TEST_F(ViewAfterAlert, TheMainBundleHasTheViewersVersionUnlessTakenAway) {
    auto number = [](const char* key, int32_t& out) {
        return Entry<TarvViewAfterAlert::MainBundleNumberProc>(
            "TarvView", TarvViewAfterAlert::kMainBundleNumber)(key, &out);
    };
    int32_t v = 0;
    EXPECT_EQ(number("PDFViewerVersion", v), 1);
    EXPECT_GT(v, 0);
    EXPECT_EQ(number("NoSuchKey", v), 0);
    // With nullopt the key is gone, so it answers 0 just as the unknown key did above.
    tarv::host::view::SetMainBundleNumber("PDFViewerVersion", std::nullopt);
    EXPECT_EQ(number("PDFViewerVersion", v), 0);
    // A missing key name raises, unlike an unknown one, which only answers 0.
    EXPECT_EQ(RaisedBy([&] { number(nullptr, v); }), 0x40000001u);
}

} // namespace
