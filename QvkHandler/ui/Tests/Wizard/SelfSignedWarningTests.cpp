// The warning about self-signed IDs: the factory makes it with the destination choice, which
// takes its place; shown alone it holds the picture and the three notes under the layout
// check, and every such page stands over the one placeholder step, which lets Next through.
#include "WizardTestSupport.h"

#include "PluginPanel.h"
#include "WorkflowDrivers.h"
#include "WorkflowPageKit.h"

#include <HxPKI/Discovery.h>

using namespace wizardtest;
using ui::ItemRef;

namespace {

// A workflow without pages of its own.
class Bare : public HxUtil::Workflow {
public:
    Bare() : HxUtil::Workflow(nullptr) {}
    int32_t run() override { return 0; }
    std::unique_ptr<HxUtil::StepSink> getStepSink() override { return nullptr; }
};

class SelfSignedWarning : public WizardTest {};

TEST_F(SelfSignedWarning, TheDestinationChoiceTakesItsPlace) {
    WizardWorkflowDriver driver(&engine->Context(), "IDS_CDW_WIZARD_TITLE");
    std::unique_ptr<HxUtil::IWorkflowStep> step =
        std::make_unique<HxPKI::ChooseSelfSignedDestinationStep>();
    HxUtil::IWorkflowStep* raw = step.get();
    std::unique_ptr<UIWorkflowStep> page = CreatePage(driver, step);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(step, nullptr) << "the page owns the step";
    EXPECT_EQ(page->GetStep(), raw);
    EXPECT_EQ(page->getResourceID(), 20131);
}

TEST_F(SelfSignedWarning, ShownAloneItHoldsThePictureAndTheThreeNotes) {
    Bare workflow;
    WorkflowPagePtr first = MakeSelfSignedWarningPage(workflow);
    WorkflowPagePtr second = MakeSelfSignedWarningPage(workflow);
    ASSERT_NE(first->GetStep(), nullptr);
    EXPECT_EQ(first->GetStep(), second->GetStep()) << "one placeholder step";
    EXPECT_TRUE(first->GetStep()->validate(workflow).flag);

    ui::SetLayoutCheck(true);
    ui::SetScript(ui::Script().Dialog("Self-Signed").Snapshot().Press(ItemRef::Id(1)));
    const size_t shots = ui::Snapshots().size();
    CHxText title("Self-Signed", TextEncoding::PDFText);
    // The page area of a dialog sequence.
    CRtkSinglePanelDlg dialog(title.Text(), 375, 500, first.release());
    EXPECT_EQ(dialog.run(nullptr), 1);
    ui::SetLayoutCheck(false);
    EXPECT_EQ(Failures(), "");
    ASSERT_EQ(ui::Snapshots().size(), shots + 1);
    const std::string shot = ui::Snapshots().back().svg;
    EXPECT_NE(ItemIn(shot, "not1").find("This is a self-signed certificate."), std::string::npos);
    EXPECT_NE(ItemIn(shot, "not2").find("No certificate authority"), std::string::npos);
    EXPECT_NE(ItemIn(shot, "not3").find("Trust it only when you know who made it."),
              std::string::npos);
    EXPECT_NE(ItemIn(shot, "icon"), "");
}

} // namespace
