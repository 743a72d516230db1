// The ArcotID login page: the candidate IDs of the step (the last one named as its principal
// is chosen), the PIN, the certificate, and picking up or renewing an ID from the server.
#include "RoamingPages.h"

#include "QvkHandler/Utf8Texts.h"
#include "IconDrawer.h"

#include <QvkHandler/CertViewer.h>
#include <QvkHandler/Workflows.h>

#include <HxPKI/Credential.h>
#include <HxUtil/HolderPtr.h>

#include <TarvDialogRtk.h>

#include <array>

using namespace qvkui;
using namespace wizardpages;

namespace {

constexpr const char* kSource = "CDW_RCArcotIDDlg";
constexpr int32_t kServerIcon = TarvFourCC("sicn"), kHead = TarvFourCC("head"),
                  kInstructions = TarvFourCC("inst"), kList = TarvFourCC("list"),
                  kPassword = TarvFourCC("apin"), kShow = TarvFourCC("show"),
                  kPickUp = TarvFourCC("pkup"), kManage = TarvFourCC("mglk");

class UIRCArcotIDAuthStep
    : public UIWorkflowPage<UIRCArcotIDAuthStep, HxAuth::ArcotIDWorkflowStep> {
public:
    using UIWorkflowPage::UIWorkflowPage;
    static constexpr const char* kPageSource = kSource;
    int32_t getResourceID() override { return 20141; }

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            Keep(dialog);
            StyleBand(Item(TarvFourCC("hdr ")));
            dialog_ = &dialog;
            buttons_ = {true, true}; // the items are new
            HxAuth::ArcotIDWorkflowStep& step = TheStep();
            if (step.IsOpeningEnvelope())
                Bind(kShow, &UIRCArcotIDAuthStep::ShowCertificate);
            else
                HideButton(0);
            const size_t ids = FillList();
            if (step.IsPickupAllowed())
                Bind(kPickUp, &UIRCArcotIDAuthStep::PickUp);
            else
                HideButton(1);
            std::string header;
            if (HasExtraInfo(GetWorkflow())) {
                const RC::AuthExtraInfo info = ExtraInfoOf(GetWorkflow());
                header = ToUtf8(info.customText);
                manage_ = ToUtf8(info.managementURL);
                if (OpensAsLink(manage_))
                    Bind(kManage, &UIRCArcotIDAuthStep::OpenManagement);
                else
                    ShowRtkItem(Item(kManage), false);
                server_ = std::make_unique<CRtkIconDrawer>(Item(kServerIcon));
                ShowServerImage(*server_, info);
            }
            if (header.empty())
                ShowRtkItem(Item(kHead), false);
            else
                SetItemTextAndFit(Item(kHead), Utf8Text(header).Text(), nullptr, true);
            const bool choice = step.HasMultipleArcotIDs() && ids >= 2;
            const char* instructions = step.IsPickupAllowed()
                                           ? "IDS_CDW_RCArcotID_Instructions_ChooseIDOrPickup"
                                       : choice ? "IDS_CDW_RCArcotID_Instructions_ChooseID"
                                                : "IDS_CDW_RCArcotID_Instructions_PasswordOnly";
            CHxText text = BundleText(instructions);
            const std::string reason = ToUtf8(step.GetReason());
            if (!reason.empty()) text = CHxText(Utf8Text(reason + " "), text.Text());
            SetItemTextAndFit(Item(kInstructions), text.Text(), nullptr, true);
            if (!step.HasMultipleArcotIDs()) {
                EnableRtkItem(Item(kList), false);
                FocusItem(Item(kPassword));
            } else if (ids <= 1) {
                FocusItem(Item(kPassword));
            } else {
                FocusItem(Item(kList));
            }
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    bool validate(CTarvRtkDialog&) override {
        try {
            const int32_t selected = GetSelectedRtkEntryIndex(Item(kList));
            if (selected < 0) return Refuse("IDS_CDW_RCArcotIDNotSelected");
            osutil::SecretBytes password;
            ReadSecret(Item(kPassword), password);
            if (password.empty()) {
                Alert("IDS_CDW_RCArcotIDNoPassword");
                FocusItem(Item(kPassword));
                return false;
            }
            HxAuth::ArcotIDWorkflowStep& step = TheStep();
            GiveSecret(password, [&](const HxUtil::CText& pin) { step.SetPIN(pin); });
            // The list holds the step's candidates in order (or its one principal without a
            // choice).
            const HxAuth::TextList& ids = step.GetPrincipals();
            step.SetPrincipal(step.HasMultipleArcotIDs() && static_cast<size_t>(selected) < ids.size()
                                  ? ids[static_cast<size_t>(selected)]
                                  : step.GetPrincipal());
            const HxUtil::StepValidation v = step.validate(GetWorkflow());
            if (v.flag) return true;
            if (ToUtf8(v.reason) == HxAuth::kReasonArcotIDRenewed) {
                CHxText renewed = BundleText("IDS_CDW_RCQnA_RenewStart_Head");
                renewed.ReplaceToken("%prin%", Utf8Text(ToUtf8(step.GetPrincipal())));
                AlertText(renewed);
                KeepBounds();
                Refresh(step.DownloadArcotID(step.GetPrincipal(), GetWorkflow(), 0) != 0);
            } else {
                Alert("IDS_CDW_RCArcotIDTrouble");
            }
            return false;
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
            return false;
        }
    }
    void destroyItems(CTarvRtkDialog&) override {
        DropHandlers();
        server_.reset();
    }

    void PickUp() {
        try {
            KeepBounds();
            Refresh(TheStep().DownloadArcotID(HxUtil::CText(""), GetWorkflow(), 1) != 0);
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    void ShowCertificate() {
        try {
            CertViewer_ShowCertificate(QvkHandler::QvkHandlerWorkflows_UIContextNoView(), Certificate());
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    void OpenManagement() { OpenLink(manage_); }

private:
    // The certificate of the envelope's credential, else that of the chosen ID's card.
    HxCrypt::CCert Certificate() {
        if (HxPKI::Credential* credential = TheStep().GetCredential()) return credential->GetCertificate();
        const auto* step = dynamic_cast<const HxAuth::ArcotIDWorkflowStepImpl*>(&TheStep());
        const HxUtil::CMemBlob der = step ? step->SelectedCertificate() : HxUtil::CMemBlob();
        if (der.Size() == 0) throw std::runtime_error("the ArcotID has no certificate");
        return HxCrypt::CCert(der);
    }

    // The candidates of the step (or its one principal without a choice); the last one named
    // as the principal is chosen, the first when none is.  Answers how many there are.
    size_t FillList() {
        TarvRtkItem list = Item(kList);
        ClearRtkListItem(list);
        const std::string selected = ToUtf8(TheStep().GetPrincipal());
        if (!TheStep().HasMultipleArcotIDs()) {
            AppendRtkListEntry(list, Utf8Text(selected).Text(), false, 0);
            SelectRtkListEntryByIndex(list, 0);
            return 1;
        }
        const HxAuth::TextList& ids = TheStep().GetPrincipals();
        int32_t chosen = 0;
        for (size_t i = 0; i < ids.size(); ++i) {
            AppendRtkListEntry(list, Utf8Text(ToUtf8(ids[i])).Text(), false,
                               static_cast<int32_t>(i));
            if (ToUtf8(ids[i]) == selected) chosen = static_cast<int32_t>(i);
        }
        if (!ids.empty()) SelectRtkListEntryByIndex(list, chosen);
        return ids.size();
    }

    // After a pick-up or renewal: the IDs again; an ID obtained is the one to log in with.
    void Refresh(bool obtained) {
        FillList();
        const std::string selected = ToUtf8(TheStep().GetPrincipal());
        bool present = false;
        for (const HxUtil::CText& id : TheStep().GetPrincipals())
            present = present || ToUtf8(id) == selected;
        if (present && obtained) {
            EnableRtkItem(Item(kList), false);
            FocusItem(Item(kPassword));
            Fit(kInstructions, "IDS_CDW_RCArcotID_Instructions_PasswordOnly");
            HideButton(1);
        }
    }

    // Hides the certificate (0) or pick-up (1) button; once neither is shown, their row is
    // given up and what follows moves up.
    void HideButton(size_t which) {
        if (!buttons_[which]) return;
        buttons_[which] = false;
        const std::vector<TarvRtkItem> row{Item(kShow), Item(kPickUp)};
        if (buttons_[1 - which])
            ShowRtkItem(row[which], false);
        else
            HideItemsAndFit(row);
    }

    void KeepBounds() {
        TarvRtkRect bounds{};
        SuiteEntry<TarvRtkDialogSuite::GetBoundsProc>(GetRtkDialogSuite(),
                                                      TarvRtkDialogSuite::kGetBounds)(
            dialog_->Dialog(), &bounds);
        GetWorkflow().put("BoundsRect", new HxUtil::VirtualHolderPtr<TarvRtkRect>(
                                            HxUtil::HostNew<TarvRtkRect>(bounds)));
    }

    CTarvRtkDialog* dialog_ = nullptr;
    std::array<bool, 2> buttons_{true, true}; // the certificate and pick-up buttons shown
    std::string manage_;
    std::unique_ptr<CRtkIconDrawer> server_;
};

} // namespace

WorkflowPagePtr MakeArcotIDPage(HxUtil::Workflow& w, std::unique_ptr<HxAuth::ArcotIDWorkflowStep> s) {
    return std::make_unique<UIRCArcotIDAuthStep>(w, std::move(s));
}
