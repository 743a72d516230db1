#include "WorkflowPages.h"
#include "RoamingPages.h"
#include "WorkflowPageKit.h"

#include "DialogTexts.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"

#include <HxPKI/Discovery.h>
#include <HxPKI/Providers/FileAddWorkflow.h>
#include <HxPKI/Providers/PKCS11Provider.h>
#include <HxUtil/Exception.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<PageMaker>& Makers() {
    static std::vector<PageMaker> makers;
    return makers;
}

// Visits a step and makes the page of its type.  One exists per process; between calls it
// holds no page.
class UIWorkflowStepFactory : public HxUtil::CBase,
                              public HxUtil::BaseVisitor,
                              public HxUtil::Visitor<HxPKI::ChooseDiscoveryWorkflowStep>,
                              public HxUtil::Visitor<HxPKI::ChooseFindLocationStep>,
                              public HxUtil::Visitor<HxPKI::ChooseSelfSignedDestinationStep>,
                              public HxUtil::Visitor<HxCrypt::SaveNewCredFileStep>,
                              public HxUtil::Visitor<HxCrypt::SelectAndOpenCredFileStep>,
                              public HxUtil::Visitor<HxPKI::SelectAndAddCredentialsStep>,
                              public HxUtil::Visitor<HxPKI::CollectSelfSignedAttributesStep>,
                              public HxUtil::Visitor<PKCS11::SelectAndOpenTokenStep>,
                              public HxUtil::Visitor<HxCrypt::ChooseFileAddWorkflowStep>,
                              public HxUtil::Visitor<HxCrypt::FinishFileAddWorkflowStep>,
                              public HxUtil::Visitor<PKCS11::ChooseTokenAddWorkflowStep>,
                              public HxUtil::Visitor<PKCS11::FinishTokenAddWorkflowStep>,
                              public HxUtil::Visitor<RC::GetNewServerURLStep>,
                              public HxUtil::Visitor<RC::FinishCredentialDiscoveryStep>,
                              public HxUtil::Visitor<HxAuth::PlainAuthWorkflowStep>,
                              public HxUtil::Visitor<HxAuth::QnAWorkflowStep>,
                              public HxUtil::Visitor<HxAuth::QnAEnrollChoiceWorkflowStep>,
                              public HxUtil::Visitor<HxAuth::ArcotIDWorkflowStep> {
public:
    void Visit(HxPKI::ChooseDiscoveryWorkflowStep& s) override { Take(s, &MakeDiscoveryPage); }
    void Visit(HxPKI::ChooseFindLocationStep& s) override { TakeIFace(s); }
    // The warning page is made with the destination choice, which takes its place at once.
    void Visit(HxPKI::ChooseSelfSignedDestinationStep& s) override {
        result_ = MakeSelfSignedWarningPage(*workflow_);
        TakeIFace(s);
    }
    void Visit(HxCrypt::SaveNewCredFileStep& s) override { Take(s, &MakeSaveFilePage); }
    void Visit(HxCrypt::SelectAndOpenCredFileStep& s) override { Take(s, &MakeOpenFilePage); }
    void Visit(HxPKI::SelectAndAddCredentialsStep& s) override { TakeFinish(s); }
    void Visit(HxPKI::CollectSelfSignedAttributesStep& s) override { Take(s, &MakeCertSpecPage); }
    void Visit(PKCS11::SelectAndOpenTokenStep& s) override { Take(s, &MakeTokenPage); }
    void Visit(HxCrypt::ChooseFileAddWorkflowStep& s) override { TakeIFace(s); }
    void Visit(HxCrypt::FinishFileAddWorkflowStep& s) override { TakeFinish(s); }
    void Visit(PKCS11::ChooseTokenAddWorkflowStep& s) override { TakeIFace(s); }
    void Visit(PKCS11::FinishTokenAddWorkflowStep& s) override { TakeFinish(s); }
    void Visit(RC::GetNewServerURLStep& s) override { Take(s, &MakeServerURLPage); }
    void Visit(RC::FinishCredentialDiscoveryStep& s) override { Take(s, &MakeRCFinishPage); }
    void Visit(HxAuth::PlainAuthWorkflowStep& s) override { Take(s, &MakePlainAuthPage); }
    void Visit(HxAuth::QnAWorkflowStep& s) override { Take(s, &MakeQnAPage); }
    void Visit(HxAuth::QnAEnrollChoiceWorkflowStep& s) override { Take(s, &MakeEnrollChoicePage); }
    void Visit(HxAuth::ArcotIDWorkflowStep& s) override { Take(s, &MakeArcotIDPage); }

    std::unique_ptr<UIWorkflowStep> Make(HxUtil::Workflow& workflow,
                                         std::unique_ptr<HxUtil::IWorkflowStep>& step) {
        workflow_ = &workflow;
        step_ = &step;
        result_.reset();
        step->Accept(*this);
        step_ = nullptr;
        return std::move(result_);
    }

private:
    // The visited step leaves the caller's hands for its page.
    template <class Step, class Maker> void Take(Step& step, Maker make) {
        (void)step_->release();
        result_ = make(*workflow_, std::unique_ptr<Step>(&step));
    }
    template <class Step> void TakeIFace(Step& step) {
        Take(step, static_cast<WorkflowPagePtr (*)(HxUtil::Workflow&, std::unique_ptr<Step>)>(
                       &MakeIFacePage));
    }
    template <class Step> void TakeFinish(Step& step) {
        Take(step, static_cast<WorkflowPagePtr (*)(HxUtil::Workflow&, std::unique_ptr<Step>)>(
                       &MakeFinishPage));
    }

    HxUtil::Workflow* workflow_ = nullptr;
    std::unique_ptr<HxUtil::IWorkflowStep>* step_ = nullptr;
    std::unique_ptr<UIWorkflowStep> result_;
};

UIWorkflowStepFactory& Factory() {
    static UIWorkflowStepFactory factory;
    return factory;
}

} // namespace

std::vector<int32_t> UIWorkflowDriver::KeptItems(const int32_t* keepIds) const {
    std::vector<int32_t> kept = FrameItems();
    for (const int32_t* id = keepIds; id && *id; ++id)
        kept.push_back(*id);
    return kept;
}

int32_t UIWorkflowDriver::HideItemsAndFit(const std::vector<TarvRtkItem>& items) {
    return HideRtkItemsAndFit(items, FrameItems(), false);
}

void UIWorkflowDriver::ShowItemsAndFit(const std::vector<TarvRtkItem>& items, int32_t room) {
    ShowRtkItemsAndFit(items, room, FrameItems(), false);
}

int32_t UIWorkflowStep::HideItemsAndFit(const std::vector<TarvRtkItem>& items) {
    if (auto* driver = dynamic_cast<UIWorkflowDriver*>(workflow_))
        return driver->HideItemsAndFit(items);
    for (TarvRtkItem i : items)
        if (i) ShowRtkItem(i, false);
    return 0;
}

void UIWorkflowStep::ShowItemsAndFit(const std::vector<TarvRtkItem>& items, int32_t room) {
    if (auto* driver = dynamic_cast<UIWorkflowDriver*>(workflow_))
        return driver->ShowItemsAndFit(items, room);
    for (TarvRtkItem i : items)
        if (i) ShowRtkItem(i, true);
}

void UIWorkflowStep::SetItemTextAndFit(TarvRtkItem item, TarvText text, const int32_t* keepIds,
                                       bool allowShrink) {
    if (auto* driver = dynamic_cast<UIWorkflowDriver*>(workflow_)) {
        driver->SetItemTextAndFit(item, text, keepIds, allowShrink ? 1 : 0);
        return;
    }
    // A page shown on its own: the toolkit fits the item and the dialog.
    std::vector<int32_t> kept;
    for (const int32_t* id = keepIds; id && *id; ++id)
        kept.push_back(*id);
    if (item) SetRtkItemTextAndFit(item, text, kept, allowShrink, true);
}

std::unique_ptr<UIWorkflowStep> CreatePage(HxUtil::Workflow& workflow,
                                           std::unique_ptr<HxUtil::IWorkflowStep>& step) {
    if (!step) return nullptr;
    if (auto page = Factory().Make(workflow, step)) return page;
    for (PageMaker maker : Makers())
        if (auto page = maker(workflow, step)) return page;
    return nullptr;
}

void ReportStepWithoutPage(const char* source) {
    try {
        throw HxUtil::CErr(source, __LINE__);
    } catch (...) {
        qvkui::ReportQuietly(__LINE__, source);
    }
}

void AddPageMaker(PageMaker maker) {
    if (std::find(Makers().begin(), Makers().end(), maker) == Makers().end())
        Makers().push_back(maker);
}

void RemovePageMaker(PageMaker maker) {
    std::erase(Makers(), maker);
}
