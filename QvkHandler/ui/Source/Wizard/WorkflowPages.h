// Workflow pages: every step that needs the user is shown through a page, a panel that the
// wizard shows among its pages or that a single dialog shows alone.  The step factory makes
// the page of a step; the page owns the step from then on.  The user-interface drivers are
// the workflows the pages see.
#pragma once
#include "PluginPanel.h"

#include <HxUtil/Base.h>
#include <HxUtil/Workflow.h>

#include <TarvDialogRtk.h>
#include <TarvTextHFT.h>

#include <cstdint>
#include <memory>
#include <vector>

// A workflow that shows its steps' pages to the user.
class UIWorkflowDriver : public HxUtil::IWorkflowDriver {
public:
    using IWorkflowDriver::IWorkflowDriver;
    // Sets a text of the page being shown and fits the item's height to it; the frame's own
    // items and those of keepIds (four-character IDs ending with 0; may be null) stay where
    // they are.
    virtual void SetItemTextAndFit(TarvRtkItem item, TarvText text, const int32_t* keepIds,
                                   int32_t allowShrink) = 0;
    // Hides the items of the page being shown and gives up the band they span, the frame's
    // items staying where they are; returns the room given up.
    int32_t HideItemsAndFit(const std::vector<TarvRtkItem>& items);
    // Shows them again and takes back the room their hiding gave up.
    void ShowItemsAndFit(const std::vector<TarvRtkItem>& items, int32_t room);
    // The answer of the last run: 0 completed, 2 cancelled (2 before any run).
    int32_t GetStatus() const { return status_; }

protected:
    int32_t Finish(int32_t status) { return status_ = status; }
    // The frame's items followed by keepIds.
    std::vector<int32_t> KeptItems(const int32_t* keepIds) const;
    // The frame's own items, which re-layouts of a page do not move.
    virtual std::vector<int32_t> FrameItems() const = 0;

private:
    int32_t status_ = 2;
};

// The base of every workflow page.  Pages fill their explanatory texts through the driver.
class UIWorkflowStep : public HxUtil::CBase, public IRtkPluginPanel {
public:
    explicit UIWorkflowStep(HxUtil::Workflow& workflow) : workflow_(&workflow) {}
    void setContainer(IRtkPluginPanelContainer*) override {}
    TarvText getTitle() override { return nullptr; }
    // The step the page presents.
    virtual HxUtil::IWorkflowStep* GetStep() = 0;

    HxUtil::Workflow& GetWorkflow() const { return *workflow_; }
    // Through the driver; nothing when the workflow shows no pages.
    void SetItemTextAndFit(TarvRtkItem item, TarvText text, const int32_t* keepIds = nullptr,
                           bool allowShrink = false);
    // Through the driver; without one the items are only hidden or shown.
    int32_t HideItemsAndFit(const std::vector<TarvRtkItem>& items);
    void ShowItemsAndFit(const std::vector<TarvRtkItem>& items, int32_t room);

private:
    HxUtil::Workflow* workflow_;
};

// A page that owns the step of type Step it presents.
template <class Step> class UIWorkflowStepOf : public UIWorkflowStep {
public:
    UIWorkflowStepOf(HxUtil::Workflow& workflow, std::unique_ptr<Step> step)
        : UIWorkflowStep(workflow), step_(std::move(step)) {}
    HxUtil::IWorkflowStep* GetStep() override { return step_.get(); }
    Step& TheStep() const { return *step_; }

private:
    std::unique_ptr<Step> step_;
};

// The page of the step, which then owns it (step is emptied); null, with the step left to
// the caller, for a step no page presents.
std::unique_ptr<UIWorkflowStep> CreatePage(HxUtil::Workflow& workflow,
                                           std::unique_ptr<HxUtil::IWorkflowStep>& step);

// Tells the user that a step could not be shown (no page presents it); source names the
// driver.
void ReportStepWithoutPage(const char* source);

// Pages of steps that the built-in table does not know (the roaming libraries' steps): a
// maker answers the page of a step it presents, taking the step, or null and leaves it.
using PageMaker = std::unique_ptr<UIWorkflowStep> (*)(
    HxUtil::Workflow& workflow, std::unique_ptr<HxUtil::IWorkflowStep>& step);
void AddPageMaker(PageMaker maker);
void RemovePageMaker(PageMaker maker);

// A page's maker for a step type: the page is made when the step is a Step.
template <class Step, class Page>
std::unique_ptr<UIWorkflowStep> MakePageFor(HxUtil::Workflow& workflow,
                                            std::unique_ptr<HxUtil::IWorkflowStep>& step) {
    auto* typed = dynamic_cast<Step*>(step.get());
    if (!typed) return nullptr;
    (void)step.release();
    return std::make_unique<Page>(workflow, std::unique_ptr<Step>(typed));
}
