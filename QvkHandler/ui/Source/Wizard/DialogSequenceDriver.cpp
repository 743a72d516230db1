/*
 * Runs a chain of workflow steps in order, completing by itself those that need nobody and opening
 * a separate single-panel dialog for the others. Steps arrive through sinks, which insert into one
 * pending list; run() takes them from its front until the list is empty or a cancel ends the run.
 * While a step is being run, new steps go ahead of those still waiting, so its follow-ups come
 * before its successors. That position and the running flag sit in Impl, where run() sets them and
 * getStepSink() reads them.
 */
#include "WorkflowDrivers.h"

#include "DialogTexts.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"

#include "CWyDoc.h"
#include "ErrorReport.h"
#include <HxPKI/PropAttributes.h>

#include <list>

using namespace qvkui;

namespace {

constexpr const char* kSource = "CDW_WizardDlg";
constexpr int32_t kPageWidth = 500, kPageHeight = 375;
// Serves both as the code a cancelled dialog closes with and as the result run() finishes with.
constexpr int32_t kCancelled = 2;

using Steps = std::list<std::unique_ptr<HxUtil::IWorkflowStep>>;

} // namespace

class DialogSequenceWorkflowDriver::Impl {
public:
    explicit Impl(const std::string& title) : title_(BundleText(title.c_str())) {}

    CHxText title_;
    Steps pending_;
    // Set around a dialog's run() call; while it is null, SetItemTextAndFit does nothing.
    CRtkSinglePanelDlg* current_ = nullptr;
    bool running_ = false;
    // The first step pending when the step being run was taken: what the step appends goes
    // before it, in order, whichever sink it uses.
    Steps::iterator before_;
};

namespace {

class DialogSequenceStepSink : public HxUtil::StepSink {
public:
    DialogSequenceStepSink(Steps& pending, Steps::iterator at) : pending_(pending), at_(at) {}
    HxUtil::StepSink* Clone() const override { return new DialogSequenceStepSink(pending_, at_); }
    void Put(HxUtil::IWorkflowStep* const& step) override {
        // The list owns the step from here on. Inserting leaves at_ on the same element, so
        // putting A and then B ahead of S2 gives A, B, S2.
        pending_.insert(at_, std::unique_ptr<HxUtil::IWorkflowStep>(step));
    }

private:
    // A reference into the driver's Impl, so a sink must not outlive the driver.
    Steps& pending_;
    Steps::iterator at_;
};

// Prepares the step and, when it needs nobody, completes it: true when it was completed.
// What a step raises comes back as the plug-in's error at the driver's position.
bool CompleteSilently(HxUtil::Workflow& workflow, HxUtil::IWorkflowStep& step) {
    try {
        CWyCursor busy;
        step.prepare(workflow);
        // Asked only after prepare(). A step that needs nobody but fails its validation also
        // returns false, and so gets a dialog.
        if (step.requiresInteraction()) return false;
        if (!step.validate(workflow).flag) return false;
        step.complete(workflow);
        return true;
    } catch (...) {
        RethrowAsPlugInError(795, kSource);
    }
}

} // namespace

DialogSequenceWorkflowDriver::DialogSequenceWorkflowDriver(HxUtil::MultiSession* context,
                                                           std::string title)
    : UIWorkflowDriver(context), title_(std::move(title)), impl_(std::make_unique<Impl>(title_)) {}

DialogSequenceWorkflowDriver::~DialogSequenceWorkflowDriver() = default;

int32_t DialogSequenceWorkflowDriver::run() {
    // What the run took and showed lives until it ends.
    Steps taken;
    std::list<std::unique_ptr<CRtkSinglePanelDlg>> dialogs;
    Impl& im = *impl_;
    im.running_ = true;
    // Clears the flag on every way out of run(), exceptions included, so that later sinks append
    // at the end again.
    struct Ended {
        bool& running;
        ~Ended() { running = false; }
    } ended{im.running_};
    while (!im.pending_.empty()) {
        // Splicing moves the list node itself, so the step stays alive in taken after it
        // completes. With S1, S2 pending, S1 moves over and before_ becomes S2, or end() when
        // nothing is left.
        taken.splice(taken.end(), im.pending_, im.pending_.begin());
        im.before_ = im.pending_.begin();
        HxUtil::IWorkflowStep& step = *taken.back();
        try {
            if (CompleteSilently(*this, step)) continue;
        } catch (const HxUtil::ChainedException& e) {
            if (HxPKI::FindCancelException(e)) return Finish(kCancelled);
            // An error other than a cancel does not end the run: control falls through and the
            // step is shown in a dialog.
            ReportQuietly(795, kSource);
        } catch (...) {
            ReportQuietly(795, kSource);
        }
        // The step's dialog: the page takes the step.
        std::unique_ptr<HxUtil::IWorkflowStep> owned = std::move(taken.back());
        taken.pop_back();
        std::unique_ptr<UIWorkflowStep> page = CreatePage(*this, owned);
        if (!page) {
            owned.reset();
            ReportStepWithoutPage(kSource);
            return Finish(kCancelled);
        }
        dialogs.push_back(std::make_unique<CRtkSinglePanelDlg>(im.title_.Text(), kPageHeight,
                                                               kPageWidth, page.release()));
        im.current_ = dialogs.back().get();
        const int32_t closed = im.current_->run(nullptr);
        im.current_ = nullptr;
        if (closed == kCancelled) return Finish(kCancelled);
    }
    return Finish(0);
}

HxUtil::Workflow* DialogSequenceWorkflowDriver::createNestedDriver(const char* mechanism) {
    // The null test comes first because a std::string cannot be built from a null pointer; a null
    // mechanism gets the plain sequence driver.
    if (mechanism && std::string(mechanism) == kPickupMechanism)
        return new WizardWorkflowDriver(getContext(), "IDS_CDW_ARCOT_PICKUP_NESTED_WIZARD_TITLE");
    return new DialogSequenceWorkflowDriver(getContext(), "IDS_CDW_NESTED_WIZARD_TITLE");
}

std::unique_ptr<HxUtil::StepSink> DialogSequenceWorkflowDriver::getStepSink() {
    // Before the run the steps keep the order they are given in.
    Steps& pending = impl_->pending_;
    return std::make_unique<DialogSequenceStepSink>(
        pending, impl_->running_ ? impl_->before_ : pending.end());
}

void DialogSequenceWorkflowDriver::SetItemTextAndFit(TarvRtkItem item, TarvText text,
                                                     const int32_t* keepIds,
                                                     int32_t allowShrink) {
    if (!impl_->current_ || !item) return;
    SetRtkItemTextAndFit(item, text, KeptItems(keepIds), allowShrink != 0, false);
    ShowRtkItem(item, true);
}

std::vector<int32_t> DialogSequenceWorkflowDriver::FrameItems() const {
    return {TarvFourCC("wzPN"), 1, 2};
}

size_t DialogSequenceWorkflowDriver::PendingCount() const {
    return impl_->pending_.size();
}
