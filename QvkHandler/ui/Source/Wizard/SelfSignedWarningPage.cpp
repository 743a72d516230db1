// The warning about self-signed digital IDs, a page over one process-wide placeholder step.
// The step factory makes it together with the destination choice of a new self-signed ID,
// which takes its place at once.
#include "WorkflowPageKit.h"

#include "IconDrawer.h"

#include <memory>
#include <utility>

using namespace qvkui;

namespace {

constexpr int32_t kIcon = TarvFourCC("icon");

const char kLayout[] = R"(dialog(margin_width: 0, margin_height: 0)
{
    view(align_children: align_row, width: gPanelWidth, margin_width: 10, margin_height: 10)
    {
        picture(item_id: 'icon', width: 32, height: 32);
        gap(width: 5);
        view(align_children: align_left, alignment: align_fill)
        {
            static_text(item_id: 'not1', alignment: align_fill);
            static_text(item_id: 'not2', alignment: align_fill);
            static_text(item_id: 'not3', alignment: align_fill);
        }
    }
})";

class SelfSignedWarningStep : public UIWorkflowStep {
public:
    // Every operation is the default one; Accept visits nothing.
    class DummyWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
    public:
        void Accept(HxUtil::BaseVisitor&) override {}
        void Accept(HxUtil::BaseVisitor&) const override {}
    };

    using UIWorkflowStep::UIWorkflowStep;
    HxUtil::IWorkflowStep* GetStep() override { return &Placeholder(); }
    const char* getLayoutText() override { return kLayout; }

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            icon_ = std::make_unique<CRtkIconDrawer>(dialog.ItemByID(kIcon));
            icon_->SetHostIcon("A_CertificateDigitID_Lg_N.png", false);
            const std::pair<int32_t, const char*> notes[] = {
                {TarvFourCC("not1"), "IDS_SSCERT_Notice1"},
                {TarvFourCC("not2"), "IDS_SSCERT_Notice2"},
                {TarvFourCC("not3"), "IDS_SSCERT_Notice3"}};
            for (const auto& [id, key] : notes)
                SetItemTextAndFit(dialog.ItemByID(id), BundleText(key).Text(), nullptr, true);
        } catch (...) {
            ReportQuietly(__LINE__, "CDW_WizardDlg");
        }
    }
    bool validate(CTarvRtkDialog&) override { return true; }
    void commit(CTarvRtkDialog&) override {}
    void destroyItems(CTarvRtkDialog&) override { icon_.reset(); }

    static DummyWorkflowStep& Placeholder() {
        static DummyWorkflowStep step;
        return step;
    }

private:
    std::unique_ptr<CRtkIconDrawer> icon_;
};

} // namespace

WorkflowPagePtr MakeSelfSignedWarningPage(HxUtil::Workflow& workflow) {
    return std::make_unique<SelfSignedWarningStep>(workflow);
}
