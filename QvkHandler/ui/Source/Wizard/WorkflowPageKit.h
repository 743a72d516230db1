// What the workflow pages share: the shown container and its items, the page's table of item
// handlers (installed when the page is shown, dropped when it is left), list entries with
// their data, texts of the string table, one-button alerts, and the makers of each page.
#pragma once
#include "DialogTexts.h"
#include "NukEventHandlers.h"
#include "RtkLists.h"
#include "RtkUtils.h"
#include "WorkflowPages.h"

#include <HxUtil/Workflow.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CRtkCertMCLV;
namespace HxCrypt {
class CCert;
}

namespace wizardpages {

constexpr int32_t kNotify = 5, kChange = 12;

// Sets a list entry's data and reads the selected entry's (def without a selection).
void SetEntryData(TarvRtkEntry entry, int32_t data);
int32_t SelectedEntryData(TarvRtkItem list, int32_t def);
// One-button alert with the text of the string.
void Alert(const char* messageKey);
// Alert(messageKey), then false: a page refusing Next.
bool Refuse(const char* messageKey);
// One-button alert with a text of the caller's.
void AlertText(const CHxText& message);
// An alert with the texts of the strings one after another and Yes and No (or the given
// labels; no second button without noKey): the button pressed, 1 for the first.
int32_t Ask(const char* titleKey, std::initializer_list<const char*> messageKeys, int32_t icon,
            const char* yesKey = "IDS_Yes", const char* noKey = "IDS_No");

// A certificate list on the item over kept (the rows refer to it); and the same over the
// certificates of [begin, end) copied into kept.
std::unique_ptr<CRtkCertMCLV> CertificateList(TarvRtkItem item, std::vector<HxCrypt::CCert>& kept);
template <class It>
std::unique_ptr<CRtkCertMCLV> CertificateList(TarvRtkItem item, It begin, It end,
                                              std::vector<HxCrypt::CCert>& kept) {
    kept.clear();
    for (; !(begin == end); ++begin) kept.push_back(*begin);
    return CertificateList(item, kept);
}

template <class Page, class Step> class UIWorkflowPage : public UIWorkflowStepOf<Step> {
public:
    using UIWorkflowStepOf<Step>::UIWorkflowStepOf;
    ~UIWorkflowPage() override { handlers_.Clear(); }

    // The step's complete; a failure is reported under the page's source.
    void commit(CTarvRtkDialog&) override {
        try {
            CompleteStep();
        } catch (...) {
            qvkui::ReportQuietly(__LINE__, Page::kPageSource);
        }
    }

protected:
    TarvRtkItem Item(int32_t id) const { return dialog_ ? dialog_->ItemByID(id) : nullptr; }
    void Keep(CTarvRtkDialog& dialog) { dialog_ = &dialog; }
    CTarvRtkDialog* Container() const { return dialog_; }
    void Bind(int32_t id, void (Page::*member)()) { BindKind(id, kNotify, member); }
    void BindKind(int32_t id, int32_t kind, void (Page::*member)()) {
        if (dialog_) handlers_.Add(static_cast<Page*>(this), dialog_->Dialog(), id, kind, member);
    }
    void DropHandlers() { handlers_.Clear(); }
    // The item's text from the string table through the driver, shrinking allowed.
    void Fit(int32_t id, const char* key) {
        this->SetItemTextAndFit(Item(id), qvkui::BundleText(key).Text(), nullptr, true);
    }
    void CompleteStep() { this->TheStep().complete(this->GetWorkflow()); }
    bool StepReady() { return this->TheStep().validate(this->GetWorkflow()).flag != 0; }

private:
    CTarvRtkDialog* dialog_ = nullptr;
    CNukEventHandlersEx<Page> handlers_;
};

} // namespace wizardpages

namespace HxPKI {
class ChooseDiscoveryWorkflowStep;
class ChooseFindLocationStep;
class ChooseSelfSignedDestinationStep;
class CollectSelfSignedAttributesStep;
class SelectAndAddCredentialsStep;
} // namespace HxPKI
namespace HxCrypt {
class SaveNewCredFileStep;
class SelectAndOpenCredFileStep;
class ChooseFileAddWorkflowStep;
class FinishFileAddWorkflowStep;
} // namespace HxCrypt
namespace PKCS11 {
class SelectAndOpenTokenStep;
class ChooseTokenAddWorkflowStep;
class FinishTokenAddWorkflowStep;
} // namespace PKCS11

// The pages of the step types; each takes the step.
using WorkflowPagePtr = std::unique_ptr<UIWorkflowStep>;
WorkflowPagePtr MakeDiscoveryPage(HxUtil::Workflow&, std::unique_ptr<HxPKI::ChooseDiscoveryWorkflowStep>);
WorkflowPagePtr MakeIFacePage(HxUtil::Workflow&, std::unique_ptr<HxPKI::ChooseFindLocationStep>);
WorkflowPagePtr MakeIFacePage(HxUtil::Workflow&, std::unique_ptr<HxPKI::ChooseSelfSignedDestinationStep>);
WorkflowPagePtr MakeIFacePage(HxUtil::Workflow&, std::unique_ptr<HxCrypt::ChooseFileAddWorkflowStep>);
WorkflowPagePtr MakeIFacePage(HxUtil::Workflow&, std::unique_ptr<PKCS11::ChooseTokenAddWorkflowStep>);
// The warning about self-signed IDs; no workflow shows it.
WorkflowPagePtr MakeSelfSignedWarningPage(HxUtil::Workflow&);
WorkflowPagePtr MakeCertSpecPage(HxUtil::Workflow&, std::unique_ptr<HxPKI::CollectSelfSignedAttributesStep>);
WorkflowPagePtr MakeOpenFilePage(HxUtil::Workflow&, std::unique_ptr<HxCrypt::SelectAndOpenCredFileStep>);
WorkflowPagePtr MakeSaveFilePage(HxUtil::Workflow&, std::unique_ptr<HxCrypt::SaveNewCredFileStep>);
WorkflowPagePtr MakeTokenPage(HxUtil::Workflow&, std::unique_ptr<PKCS11::SelectAndOpenTokenStep>);
WorkflowPagePtr MakeFinishPage(HxUtil::Workflow&, std::unique_ptr<HxPKI::SelectAndAddCredentialsStep>);
WorkflowPagePtr MakeFinishPage(HxUtil::Workflow&, std::unique_ptr<HxCrypt::FinishFileAddWorkflowStep>);
WorkflowPagePtr MakeFinishPage(HxUtil::Workflow&, std::unique_ptr<PKCS11::FinishTokenAddWorkflowStep>);
