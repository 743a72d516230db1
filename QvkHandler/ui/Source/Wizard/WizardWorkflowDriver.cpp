#include "WorkflowDrivers.h"

#include "DialogTexts.h"
#include "PluginWizard.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include "CWyDoc.h"
#include "ErrorReport.h"

#include <list>
#include <typeinfo>

using namespace qvkui;

namespace {

constexpr const char* kSource = "CDW_WizardDlg";
constexpr int32_t kFrameResource = 20142;
constexpr int32_t kPageWidth = 530, kPageHeight = 375;

} // namespace

// The wizard's wrapper of one page, with the nesting level of the step it presents: 0 for the
// steps given before the first page showed, else one more than the page shown when the step
// was appended.
class WizardStep : public UIWorkflowStep {
public:
    WizardStep(std::unique_ptr<UIWorkflowStep> page, uint32_t depth)
        : UIWorkflowStep(page->GetWorkflow()), page_(std::move(page)), depth_(depth) {}

    uint32_t Depth() const { return depth_; }
    HxUtil::IWorkflowStep* GetStep() override { return page_->GetStep(); }

    void setContainer(IRtkPluginPanelContainer* container) override {
        page_->setContainer(container);
    }
    int32_t getResourceID() override { return page_->getResourceID(); }
    const char* getLayoutText() override { return page_->getLayoutText(); }
    TarvText getTitle() override { return page_->getTitle(); }
    void createItems(CTarvRtkDialog& dialog) override;
    bool validate(CTarvRtkDialog& dialog) override { return page_->validate(dialog); }
    void commit(CTarvRtkDialog& dialog) override { page_->commit(dialog); }
    void destroyItems(CTarvRtkDialog& dialog) override { page_->destroyItems(dialog); }
    bool hasFollowingPanels() override { return page_->hasFollowingPanels(); }
    // Back skips the pages whose step no longer applies.
    bool keepInHistory() override { return Valid(); }

    bool Valid() { return GetStep()->isValid(GetWorkflow()); }

private:
    std::unique_ptr<UIWorkflowStep> page_;
    uint32_t depth_;
};

class WizardWorkflowDriver::Impl {
public:
    using Pages = std::list<std::unique_ptr<WizardStep>>;

    explicit Impl(const std::string& title)
        : title_(BundleText(title.c_str())),
          wizard_(title_.Text(),
                  CRtkPluginWizard::Labels{StringTableNumber("IDS_WIZARD_CLOSE"),
                                           StringTableNumber("IDS_WIZARD_BACK"),
                                           StringTableNumber("IDS_WIZARD_NEXT"),
                                           StringTableNumber("IDS_WIZARD_FINISH")},
                  std::nullopt, kPageWidth, kPageHeight, nullptr, true, kFrameResource) {}

    ~Impl() {
        // The wizard forgets its panels before the pages go.
        wizard_.RemoveAllPanels();
    }

    // The wizard's position of a page; its end when the wizard no longer holds it.
    CPanelIterator PanelOf(IRtkPluginPanel* panel) {
        CPanelIterator it = wizard_.begin();
        for (const CPanelIterator end = wizard_.end(); !(it == end); ++it)
            if (*it == panel) break;
        return it;
    }

    Pages::iterator NodeOf(const WizardStep* page) {
        for (auto it = pages_.begin(); it != pages_.end(); ++it)
            if (it->get() == page) return it;
        return pages_.end();
    }

    // The step's page goes behind the current page and the pages that page appended before.
    void Put(WizardWorkflowDriver& driver, std::unique_ptr<HxUtil::IWorkflowStep> step) {
        uint32_t depth = 0;
        Pages::iterator at = pages_.end();
        if (current_ != pages_.end()) {
            depth = (*current_)->Depth() + 1;
            at = std::next(current_);
            while (at != pages_.end() && (*at)->Depth() == depth)
                ++at;
        }
        std::unique_ptr<UIWorkflowStep> page = CreatePage(driver, step);
        if (!page) {
            // No page presents the step: it is dropped and the run cannot complete.
            step.reset();
            broken_ = true;
            ReportStepWithoutPage(kSource);
            return;
        }
        auto wrapper = std::make_unique<WizardStep>(std::move(page), depth);
        CPanelIterator panelAt = at == pages_.end() ? wizard_.end() : PanelOf(at->get());
        WizardStep* raw = wrapper.get();
        pages_.insert(at, std::move(wrapper));
        wizard_.insert(panelAt, raw);
    }

    // Showing a page discards the pages behind it that its step's choice added or that no
    // longer apply, up to the first at its own level that does.
    void Shown(WizardStep& page) {
        Pages::iterator node = NodeOf(&page);
        if (node == pages_.end()) throw std::bad_cast();
        for (auto it = std::next(node); it != pages_.end();) {
            if ((*it)->Depth() <= page.Depth() && (*it)->Valid()) break;
            CPanelIterator panel = PanelOf(it->get());
            if (!(panel == wizard_.end())) wizard_.erase(panel);
            it = pages_.erase(it);
        }
        current_ = node;
    }

    CHxText title_;
    CRtkPluginWizard wizard_;
    Pages pages_;
    Pages::iterator current_ = pages_.end();
    bool broken_ = false;
};

void WizardStep::createItems(CTarvRtkDialog& dialog) {
    auto* driver = dynamic_cast<WizardWorkflowDriver*>(&GetWorkflow());
    if (!driver) throw std::bad_cast();
    try {
        // A step without a page was dropped: the wizard cannot complete.
        if (driver->impl_->broken_) {
            dialog.EndDialog(2);
            return;
        }
        driver->impl_->Shown(*this);
        {
            CWyCursor busy;
            GetStep()->prepare(GetWorkflow());
        }
        page_->createItems(dialog);
    } catch (...) {
        ReportQuietly(__LINE__, kSource);
    }
}

namespace {

class WizardStepSink : public HxUtil::StepSink {
public:
    WizardStepSink(WizardWorkflowDriver& driver, WizardWorkflowDriver::Impl& impl)
        : driver_(driver), impl_(impl) {}
    HxUtil::StepSink* Clone() const override { return new WizardStepSink(driver_, impl_); }
    void Put(HxUtil::IWorkflowStep* const& step) override {
        impl_.Put(driver_, std::unique_ptr<HxUtil::IWorkflowStep>(step));
    }

private:
    WizardWorkflowDriver& driver_;
    WizardWorkflowDriver::Impl& impl_;
};

} // namespace

WizardWorkflowDriver::WizardWorkflowDriver(HxUtil::MultiSession* context, std::string title)
    : UIWorkflowDriver(context), title_(std::move(title)), impl_(std::make_unique<Impl>(title_)) {}

WizardWorkflowDriver::~WizardWorkflowDriver() = default;

int32_t WizardWorkflowDriver::run() {
    if (impl_->broken_) return Finish(2);
    const int32_t ended = impl_->wizard_.run(nullptr);
    impl_->current_ = impl_->pages_.end();
    return Finish(ended == 1 && !impl_->broken_ ? 0 : 2);
}

HxUtil::Workflow* WizardWorkflowDriver::createNestedDriver(const char* mechanism) {
    const bool pickup = mechanism && std::string(mechanism) == kPickupMechanism;
    return new WizardWorkflowDriver(getContext(), pickup
                                                      ? "IDS_CDW_ARCOT_PICKUP_NESTED_WIZARD_TITLE"
                                                      : "IDS_CDW_NESTED_WIZARD_TITLE");
}

std::unique_ptr<HxUtil::StepSink> WizardWorkflowDriver::getStepSink() {
    return std::make_unique<WizardStepSink>(*this, *impl_);
}

void WizardWorkflowDriver::SetItemTextAndFit(TarvRtkItem item, TarvText text,
                                             const int32_t* keepIds, int32_t allowShrink) {
    if (!item) return;
    SetRtkItemTextAndFit(item, text, KeptItems(keepIds), allowShrink != 0, false);
    CHxText shown(text);
    if (!shown.IsEmpty()) ShowRtkItem(item, true);
}

std::vector<int32_t> WizardWorkflowDriver::FrameItems() const {
    std::vector<int32_t> frame{TarvFourCC("wzPN"), TarvFourCC("wzPC"), TarvFourCC("wzCN"),
                               TarvFourCC("wzBK"), TarvFourCC("wzNX"), TarvFourCC("wzTC"),
                               TarvFourCC("wzTT")};
    for (char kind : {'I', 'T'})
        for (char i = '0'; i <= '9'; ++i) {
            const char code[5] = {'w', 'z', kind, i, 0};
            frame.push_back(TarvFourCC(code));
        }
    return frame;
}

size_t WizardWorkflowDriver::PageCount() const {
    return impl_->pages_.size();
}
