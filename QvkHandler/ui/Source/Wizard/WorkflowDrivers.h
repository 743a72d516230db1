// The two drivers that show a workflow to the user: as one wizard whose pages follow the
// steps (a step a page completes appends its own pages right behind it), or as a sequence of
// single dialogs, one per step that needs the user.  Both live on their caller's stack for one
// run; the caller takes the results out of the store before the driver goes.
#pragma once
#include "WorkflowPages.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class WizardWorkflowDriver : public UIWorkflowDriver {
public:
    // title: the name of the wizard's title in the string table ("IDS_CDW_WIZARD_TITLE").
    WizardWorkflowDriver(HxUtil::MultiSession* context, std::string title);
    ~WizardWorkflowDriver() override;

    // 2 when the user closed the wizard (or a step had no page), 0 after Finish.
    int32_t run() override;
    // A wizard: for "Tqrv-QnA" the pick-up wizard, else the nested wizard.
    HxUtil::Workflow* createNestedDriver(const char* mechanism) override;
    std::unique_ptr<HxUtil::StepSink> getStepSink() override;
    void SetItemTextAndFit(TarvRtkItem item, TarvText text, const int32_t* keepIds,
                           int32_t allowShrink) override;

    const std::string& Title() const { return title_; }
    // The pages held (shown or not).
    size_t PageCount() const;

    class Impl;

protected:
    std::vector<int32_t> FrameItems() const override;

private:
    friend class WizardStep;
    std::string title_;
    std::unique_ptr<Impl> impl_;
};

class DialogSequenceWorkflowDriver : public UIWorkflowDriver {
public:
    DialogSequenceWorkflowDriver(HxUtil::MultiSession* context, std::string title);
    ~DialogSequenceWorkflowDriver() override;

    // 0 when nothing is left pending, 2 when the user cancelled a dialog, a step gave up with
    // the user's cancel, or a step had no page.
    int32_t run() override;
    // The pick-up wizard for "Tqrv-QnA", else a nested sequence of dialogs.
    HxUtil::Workflow* createNestedDriver(const char* mechanism) override;
    // During a run, puts steps before the steps that were pending when the step being run was
    // taken, in the order put; before the run, after the steps given so far.
    std::unique_ptr<HxUtil::StepSink> getStepSink() override;
    // Nothing while no dialog is shown.
    void SetItemTextAndFit(TarvRtkItem item, TarvText text, const int32_t* keepIds,
                           int32_t allowShrink) override;

    const std::string& Title() const { return title_; }
    size_t PendingCount() const;

    class Impl;

protected:
    std::vector<int32_t> FrameItems() const override;

private:
    std::string title_;
    std::unique_ptr<Impl> impl_;
};

// The titles of nested drivers.
inline constexpr const char* kPickupMechanism = "Tqrv-QnA";
