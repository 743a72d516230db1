// The token page (a token of the step's list and its PIN) and the finish pages that list the
// certificates of the IDs a workflow added.
#include "WorkflowPageKit.h"

#include "QvkHandler/Utf8Texts.h"
#include "NukListViews.h"

#include <HxPKI/Discovery.h>
#include <HxPKI/Providers/FileAddWorkflow.h>
#include <HxPKI/Providers/PKCS11Provider.h>
#include <HxUtil/Iterator.h>

#include <vector>

using namespace qvkui;
using namespace wizardpages;

namespace {

constexpr const char* kTokenSource = "CDW_TokenAndPasswordDlg";
constexpr const char* kFinishSource = "CDW_FileAndPasswordDlg";
constexpr int32_t kNote = TarvFourCC("note"), kTokens = TarvFourCC("ppup"),
                  kMaker = TarvFourCC("mnfr"), kModel = TarvFourCC("modl"),
                  kSerial = TarvFourCC("sern"), kPin = TarvFourCC("pswd"),
                  kList = TarvFourCC("list");

std::string Utf8Of(const HxUtil::CText& text) {
    return HxUtil::ToString(text).c_str();
}

class UISelectAndOpenTokenStep
    : public UIWorkflowPage<UISelectAndOpenTokenStep, PKCS11::SelectAndOpenTokenStep> {
public:
    using UIWorkflowPage::UIWorkflowPage;
    static constexpr const char* kPageSource = kTokenSource;
    int32_t getResourceID() override { return 20133; }

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            Keep(dialog);
            SetItemTextAndFit(Item(kNote), CHxText("", TextEncoding::PDFText).Text(), nullptr,
                              true);
            TarvRtkItem list = Item(kTokens);
            ClearRtkListItem(list);
            int32_t index = 0;
            for (auto it = TheStep().TokensBegin(), end = TheStep().TokensEnd(); !(it == end);
                 ++it, ++index)
                AppendRtkListEntry(list, Utf8Text(Utf8Of(it->GetLabel())).Text(), false, index);
            SelectRtkListEntryByIndex(list, 0);
            ShowDetails();
            // A choice in the pop-up is a change of the item.
            Bind(kTokens, &UISelectAndOpenTokenStep::ShowDetails);
            BindKind(kTokens, kChange, &UISelectAndOpenTokenStep::ShowDetails);
        } catch (...) {
            ReportQuietly(__LINE__, kTokenSource);
        }
    }

    // The selected token's manufacturer, model and serial number.
    void ShowDetails() {
        try {
            PKCS11::TokenIterator it = Selected();
            const bool any = !(it == TheStep().TokensEnd());
            SetItemUtf8(Item(kMaker), any ? Utf8Of(it->GetManufacturerID()) : "");
            SetItemUtf8(Item(kModel), any ? Utf8Of(it->GetModel()) : "");
            SetItemUtf8(Item(kSerial), any ? Utf8Of(it->GetSerialNumber()) : "");
        } catch (...) {
            ReportQuietly(__LINE__, kTokenSource);
        }
    }

    bool validate(CTarvRtkDialog&) override {
        try {
            // Without a token the choice stays at the end and the step refuses.
            TheStep().SetSelection(Selected());
            osutil::SecretBytes pin;
            ReadSecret(Item(kPin), pin);
            TheStep().SetPassword(QvkHandler::SecretText(pin));
            return StepReady();
        } catch (...) {
            ReportQuietly(__LINE__, kTokenSource);
            return false;
        }
    }
    void destroyItems(CTarvRtkDialog&) override { DropHandlers(); }

private:
    // The token at the pop-up's selected index; the end when there is none.
    PKCS11::TokenIterator Selected() {
        const int32_t index = GetSelectedRtkEntryIndex(Item(kTokens));
        auto it = TheStep().TokensBegin();
        const auto end = TheStep().TokensEnd();
        if (index < 0) return end;
        for (int32_t i = 0; i < index && !(it == end); ++i)
            ++it;
        return it;
    }
};

template <class Step> struct FinishNote;
template <> struct FinishNote<HxPKI::SelectAndAddCredentialsStep> {
    static constexpr const char* kKey = "IDS_CDW_Add_Note";
};
template <> struct FinishNote<HxCrypt::FinishFileAddWorkflowStep> {
    static constexpr const char* kKey = "IDS_CDW_AddToFile_Note";
};
template <> struct FinishNote<PKCS11::FinishTokenAddWorkflowStep> {
    static constexpr const char* kKey = "IDS_CDW_AddToToken_Note";
};

template <class Step>
class FinishAddCredWorkflowStep : public UIWorkflowPage<FinishAddCredWorkflowStep<Step>, Step> {
    using Base = UIWorkflowPage<FinishAddCredWorkflowStep<Step>, Step>;

public:
    using Base::Base;
    static constexpr const char* kPageSource = kFinishSource;
    int32_t getResourceID() override { return 20134; }

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            this->Keep(dialog);
            this->Fit(kNote, FinishNote<Step>::kKey);
            view_.reset();
            view_ = CertificateList(this->Item(kList), this->TheStep().CertificatesBegin(),
                                    this->TheStep().CertificatesEnd(), certs_);
            FocusItem(this->Item(kList));
        } catch (...) {
            ReportQuietly(__LINE__, kFinishSource);
        }
    }
    bool validate(CTarvRtkDialog&) override {
        try {
            return this->StepReady();
        } catch (...) {
            ReportQuietly(__LINE__, kFinishSource);
            return false;
        }
    }
    void destroyItems(CTarvRtkDialog&) override { view_.reset(); }

private:
    std::vector<HxCrypt::CCert> certs_;
    std::unique_ptr<CRtkCertMCLV> view_;
};

template <class Step> WorkflowPagePtr MakeFinish(HxUtil::Workflow& w, std::unique_ptr<Step> s) {
    return std::make_unique<FinishAddCredWorkflowStep<Step>>(w, std::move(s));
}

} // namespace

std::unique_ptr<CRtkCertMCLV> wizardpages::CertificateList(TarvRtkItem item,
                                                           std::vector<HxCrypt::CCert>& kept) {
    using It = HxUtil::CSTLIterator<HxCrypt::CCert, std::vector<HxCrypt::CCert>::iterator>;
    const It begin(kept.begin()), end(kept.end());
    return std::make_unique<CRtkCertMCLV>(item, begin, end);
}

WorkflowPagePtr MakeTokenPage(HxUtil::Workflow& w, std::unique_ptr<PKCS11::SelectAndOpenTokenStep> s) {
    return std::make_unique<UISelectAndOpenTokenStep>(w, std::move(s));
}
WorkflowPagePtr MakeFinishPage(HxUtil::Workflow& w,
                               std::unique_ptr<HxPKI::SelectAndAddCredentialsStep> s) {
    return MakeFinish(w, std::move(s));
}
WorkflowPagePtr MakeFinishPage(HxUtil::Workflow& w,
                               std::unique_ptr<HxCrypt::FinishFileAddWorkflowStep> s) {
    return MakeFinish(w, std::move(s));
}
WorkflowPagePtr MakeFinishPage(HxUtil::Workflow& w,
                               std::unique_ptr<PKCS11::FinishTokenAddWorkflowStep> s) {
    return MakeFinish(w, std::move(s));
}
