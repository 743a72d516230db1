// The signing-parameters dialog run (the dialog a double with its end code and recorded
// error) and the ArcotID setting import (the wallet store a double that records the call).
#include "SigTestSupport.h"

#include "RizOre/State/ArcotIDImport.h"
#include "RizOre/SigDict/SigningParamsRun.h"

#include "HostTestUser.h"

#include <stdexcept>

namespace {

using namespace sigtest;
namespace ui = tarv::host::ui;

// Drives RunGetSigningParams with a scripted dialog and ApplyArcotIDSetting with a scripted
// setting and a recording store. The dialog double returns an end code, a recorded error and a
// filter, or throws; the tests then compare the result with the alerts the host collected. Alert
// scripts have to be set before the run, since the alert comes up inside it. The import tests look
// at what reached the store and at how its answer comes back.
struct Dialog : IGetSigningParamsDlg {
    // Only 1 confirms, so a dialog left at its defaults counts as cancelled and a recorded error
    // will be shown.
    int32_t endCode = 2;
    uint32_t error = 0;
    bool hasFilter = true, throws = false;
    std::string filter = "Orvane.Qvkline";
    std::string resource;
    int32_t id = 0;
    bool gotRef = false;
    int32_t ShowModal(const char* r, int32_t i, void* ref) override {
        resource = r;
        id = i;
        gotRef = ref != nullptr;
        // 2008 is the code whose text is "A parameter is not valid.", which the failure test looks
        // for in the alert.
        if (throws) throw general_error(2008u, "CTestDialog", 1);
        return endCode;
    }
    uint32_t RecordedError() override { return error; }
    bool AppearanceFilter(CHxText& out) override {
        if (!hasFilter) return false;
        // Built from pointer and length, so an empty filter is still a filter that was found; a
        // missing one is told by the false above. Both end in the same message with nothing in
        // place of the name.
        out = CHxText(filter.data(), static_cast<int32_t>(filter.size()), TextEncoding::Utf8);
        return true;
    }
};

class SigningParamsRun : public SigTest {};

TEST_F(SigningParamsRun, RecordedErrorsAreShownOnlyWhenNotConfirmed) {
    struct Case {
        const char* what;
        int32_t endCode;
        uint32_t error;
        bool hasFilter;
        std::string filter;
        bool result;
        std::string shown; // empty: no alert
    } cases[] = {
        {"confirmed with an error", 1, 2084, true, "X", true, ""},
        {"cancelled without error", 2, 0, true, "X", false, ""},
        {"appearance filter", 2, 2084, true, "Orvane.Qvkline", false,
         "The signature field requires the appearance Orvane.Qvkline."},
        {"empty appearance filter", 2, 2084, true, "", false,
         "The signature field requires the appearance ."},
        {"no seed-value entry", 0, 2084, false, "", false,
         "The signature field requires the appearance ."},
        {"another error", 2, 2008, true, "X", false, "A parameter is not valid."},
    };
    for (const Case& c : cases) {
        // Alerts add up over the cases, so each case checks the growth from here.
        size_t before = ui::Alerts().size();
        if (!c.shown.empty()) ui::SetScript(ui::Script().Alert(c.shown).Button(1));
        Dialog d;
        d.endCode = c.endCode;
        d.error = c.error;
        d.hasFilter = c.hasFilter;
        d.filter = c.filter;
        EXPECT_EQ(RunGetSigningParams(d), c.result) << c.what;
        EXPECT_EQ(d.resource, "rtkGetSigningParams");
        EXPECT_EQ(d.id, 20233);
        EXPECT_TRUE(d.gotRef);
        if (c.shown.empty()) {
            EXPECT_EQ(ui::Alerts().size(), before) << c.what;
        } else {
            // Has to stop the test on failure, because the next line reads the last alert and
            // there may be none.
            ASSERT_EQ(ui::Alerts().size(), before + 1) << c.what;
            EXPECT_EQ(ui::Alerts().back().message, c.shown) << c.what;
        }
    }
}

// A message other than 2084's keeps its "%sAF%" token.
TEST_F(SigningParamsRun, OnlyTheAppearanceFilterErrorReplacesItsToken) {
    ui::SetScript(ui::Script().Alert("%sTEXT%").Button(1));
    Dialog d;
    d.error = 3; // IDS_GENERIC_STRING: "%sTEXT%"
    EXPECT_FALSE(RunGetSigningParams(d));
    ASSERT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(ui::Alerts()[0].message, "%sTEXT%");
}

// A dialog that fails while it shows is reported and answers false.
TEST_F(SigningParamsRun, FailureWhileShowingIsReported) {
    ui::SetScript(ui::Script().Alert("not valid", true).Button(1));
    Dialog d;
    d.throws = true;
    EXPECT_FALSE(RunGetSigningParams(d));
    ASSERT_GE(ui::Alerts().size(), 1u);
    EXPECT_NE(ui::Alerts()[0].message.find("A parameter is not valid."), std::string::npos);
}

struct Setting : IArcotIDSetting {
    bool hasData = true, hasRemember = false, remember = false;
    std::string data = "wallet-bytes";
    bool GetArcotIDData(std::string& out) override {
        // Without data the caller's variable stays untouched and only the result tells it so;
        // GetRememberID does the same, which lets the caller's default stand.
        if (hasData) out = data;
        return hasData;
    }
    bool GetRememberID(bool& out) override {
        if (hasRemember) out = remember;
        return hasRemember;
    }
};

struct Store : IArcotWalletStore {
    struct Call {
        std::string bytes, user, domain;
        bool remember;
    };
    std::vector<Call> calls;
    int32_t answer = 1;
    int32_t AddWallet(const std::string& b, const std::string& u, const std::string& d,
                      bool r) override {
        calls.push_back({b, u, d, r});
        return answer;
    }
};

TEST(ArcotIDImport, WalletGoesToTheStoreWithRememberingOnByDefault) {
    Store store;
    // The store is shared by the whole process, so the previous one is kept here and put back at
    // the end.
    IArcotWalletStore* old = SetArcotWalletStore(&store);
    Setting s;
    EXPECT_TRUE(ApplyArcotIDSetting(s));
    ASSERT_EQ(store.calls.size(), 1u);
    EXPECT_EQ(store.calls[0].bytes, "wallet-bytes");
    EXPECT_EQ(store.calls[0].user, "");
    EXPECT_EQ(store.calls[0].domain, "");
    EXPECT_TRUE(store.calls[0].remember);
    // The setting now carries a value, and it is false: an explicit false has to win over the
    // default of true.
    s.hasRemember = true;
    EXPECT_TRUE(ApplyArcotIDSetting(s));
    EXPECT_FALSE(store.calls[1].remember);
    store.answer = 0;
    EXPECT_FALSE(ApplyArcotIDSetting(s)); // refused
    s.hasData = false;
    EXPECT_FALSE(ApplyArcotIDSetting(s)); // no wallet: the store is not asked
    // Two accepted calls and one refused make 3; the run without a wallet added none.
    EXPECT_EQ(store.calls.size(), 3u);
    SetArcotWalletStore(nullptr);
    s.hasData = true;
    EXPECT_FALSE(ApplyArcotIDSetting(s));
    SetArcotWalletStore(old);
}

} // namespace
