// The ArcotID page over a step of the test's own: one ID without a choice (disabled, the
// password focused), the last ID named as the selected one chosen, a renewed ID renewed and
// listed again, another refusal told, and the buttons only when the step offers them.
#include "PromptTestSupport.h"
#include "WizardTestSupport.h"

#include "RoamingSteps.h"
#include "WorkflowDrivers.h"

#include <QvkHandler/CertViewer.h>

#include <deque>

using namespace prompttest;
using wizardtest::ItemIn;
using ui::ItemRef;

namespace {

std::vector<std::string> gLog;
std::deque<HxUtil::StepValidation> gAnswers;

class ArcotIDs : public HxAuth::ArcotIDWorkflowStep {
public:
    ArcotIDs(std::vector<std::string> ids, std::string selected, bool choice, bool pickUp)
        : ids_(std::move(ids)), selected_(std::move(selected)), choice_(choice), pickUp_(pickUp) {}
    HxUtil::CText getSelectedID() const override { return HxUtil::CText(selected_.c_str()); }
    bool hasIDChoice() const override { return choice_; }
    bool canPickUpID() const override { return pickUp_; }
    bool canShowCertificate() const override { return false; }
    HxUtil::CText getMessage() const override { return HxUtil::CText(""); }
    HxCrypt::CCert getCertificate() const override { throw std::runtime_error("no certificate"); }
    std::vector<HxUtil::CText> getIDs() const override {
        std::vector<HxUtil::CText> out;
        for (const std::string& id : ids_)
            out.emplace_back(id.c_str());
        return out;
    }
    void setSelectedID(const HxUtil::IConstText& n) override {
        gLog.push_back(std::string("select ") + HxUtil::ToString(n).c_str());
    }
    void setPassword(const HxUtil::IConstText&) override { gLog.push_back("password"); }
    bool pickUpOrRenewID(const HxUtil::IConstText& n, HxUtil::Workflow&, bool pickUp) override {
        gLog.push_back(std::string(pickUp ? "pick up " : "renew ") + HxUtil::ToString(n).c_str());
        return true;
    }
    HxUtil::StepValidation validate(HxUtil::Workflow&) override {
        if (gAnswers.empty()) return {};
        HxUtil::StepValidation v = gAnswers.front();
        gAnswers.pop_front();
        return v;
    }

private:
    std::vector<std::string> ids_;
    std::string selected_;
    bool choice_, pickUp_;
};

HxUtil::StepValidation Refused(const char* reason) {
    HxUtil::StepValidation v;
    v.flag = 0;
    v.reason = HxUtil::CText(reason);
    return v;
}

struct ArcotIDPage : PromptTest {
    void SetUp() override {
        PromptTest::SetUp();
        gLog.clear();
        gAnswers.clear();
    }
    int32_t Run(ui::Script s, std::unique_ptr<HxUtil::IWorkflowStep> step) {
        ui::SetScript(std::move(s));
        DialogSequenceWorkflowDriver driver(nullptr, "IDS_CDW_AUTHENTICATE_TITLE");
        HxUtil::AppendStep(driver, std::move(step));
        return driver.run();
    }
    static std::string Shot() { return ui::Snapshots().empty() ? "" : ui::Snapshots().back().svg; }
};

TEST_F(ArcotIDPage, OneIDWithoutAChoiceIsTheOneAndThePasswordIsAsked) {
    ui::Script s;
    s.Dialog("Log In").Snapshot().Press(ItemRef::Id(1)).Type(ItemRef::Code("apin"), "pw-77").Press(ItemRef::Id(1));
    s.Alert("Please enter the password.");
    EXPECT_EQ(Run(s, std::make_unique<ArcotIDs>(std::vector<std::string>{}, "ann", false, false)), 0);
    EXPECT_EQ(Failures(), "");
    const std::string shot = Shot();
    EXPECT_NE(ItemIn(shot, "list").find("data-disabled"), std::string::npos);
    EXPECT_NE(ItemIn(shot, "list").find("ann"), std::string::npos);
    EXPECT_NE(ItemIn(shot, "apin").find("data-active"), std::string::npos);
    EXPECT_EQ(ItemIn(shot, "pkup"), "") << "no pick-up without the step's leave";
    EXPECT_NE(ItemIn(shot, "inst").find("Enter the password of your ArcotID."), std::string::npos);
    EXPECT_EQ(gLog, (std::vector<std::string>{"password", "select ann"}));
}

TEST_F(ArcotIDPage, ARenewedIDIsRenewedAndAnotherRefusalIsTold) {
    gAnswers = {Refused("LOCKED"), Refused("ArcotIDRenewed")};
    ui::Script s;
    s.Dialog("Log In")
        .Select(ItemRef::Code("list"), "bob")
        .Type(ItemRef::Code("apin"), "pw-77")
        .Press(ItemRef::Id(1))
        .Press(ItemRef::Code("pkup"))
        .Snapshot()
        .Type(ItemRef::Code("apin"), "pw-77")
        .Press(ItemRef::Id(1))
        .Type(ItemRef::Code("apin"), "pw-77")
        .Press(ItemRef::Id(1));
    s.Alert("could not be used").Alert("was renewed");
    EXPECT_EQ(Run(s, std::make_unique<ArcotIDs>(std::vector<std::string>{"ann", "bob", "ann"}, "ann",
                                                 true, true)),
              0);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(gLog, (std::vector<std::string>{"password", "select bob", "pick up ", "password",
                                              "select ann", "renew ann", "password", "select ann"}));
    // The ID picked up is the one to log in with: the list is fixed, no second pick-up.
    EXPECT_NE(ItemIn(Shot(), "list").find("data-disabled"), std::string::npos);
    EXPECT_EQ(ItemIn(Shot(), "pkup"), "");
}

} // namespace
