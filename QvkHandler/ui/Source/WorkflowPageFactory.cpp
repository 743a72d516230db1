#include "WorkflowPages.h"

#include "DialogTexts.h"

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
class UIWorkflowStepFactory : public HxUtil::CBase, public HxUtil::BaseVisitor {
public:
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
    HxUtil::Workflow* workflow_ = nullptr;
    std::unique_ptr<HxUtil::IWorkflowStep>* step_ = nullptr;
    std::unique_ptr<UIWorkflowStep> result_;
};

UIWorkflowStepFactory& Factory() {
    static UIWorkflowStepFactory factory;
    return factory;
}

} // namespace

std::vector<int32_t> UIWorkflowDriver::KeptItems(std::initializer_list<int32_t> frame,
                                                 const int32_t* keepIds) {
    std::vector<int32_t> kept(frame);
    for (const int32_t* id = keepIds; id && *id; ++id)
        kept.push_back(*id);
    return kept;
}

void UIWorkflowStep::SetItemTextAndFit(TarvRtkItem item, TarvText text, const int32_t* keepIds,
                                       bool allowShrink) {
    if (auto* driver = dynamic_cast<UIWorkflowDriver*>(workflow_))
        driver->SetItemTextAndFit(item, text, keepIds, allowShrink ? 1 : 0);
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
