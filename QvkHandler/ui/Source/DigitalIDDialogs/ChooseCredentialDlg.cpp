#include "QvkHandler/ChooseCredentialDlg.h"

#include "CaughtFailure.h"
#include "CResContext.h"
#include "CWyDoc.h"
#include "ErrorReport.h"
#include "RtkDialog.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"

#include "CredListView.h"
#include "DialogTexts.h"
#include "QvkHandler/DigitalIDCollections.h"
#include "EngineDialog.h"

#include <QvkHandler/CredConstraints.h>

#include <cstring>
#include <memory>

using namespace qvkui;

namespace {

constexpr const char* kSource = "ChooseCredentialDlg";
constexpr int32_t kOK = 1;
constexpr int32_t kList = TarvFourCC("cred"), kReason = TarvFourCC("reas"),
                  kForNow = TarvFourCC("rad0"), kRemember = TarvFourCC("rad1"),
                  kMakeDefault = TarvFourCC("rad2"), kIcon = TarvFourCC("icon"),
                  kWarning = TarvFourCC("warn"), kAdd = TarvFourCC("add "),
                  kReload = TarvFourCC("refr");

bool SameID(const HxPKI::Credential& a, const HxPKI::Credential& b) {
    const HxUtil::CMemBlob x = a.GetCertificate().getEncoded(), y = b.GetCertificate().getEncoded();
    return x.Size() == y.Size() && std::memcmp(x.Data(), y.Data(), x.Size()) == 0;
}

class CRtkChooseCredential : public EngineDialogOf<CRtkChooseCredential> {
public:
    CRtkChooseCredential(QvkHandler::HxPKIDigitalIDs& collection, int32_t use,
                         const ICredConstraints& filter, const std::string& reason,
                         const std::string& title, const CUIContext& context)
        : EngineDialogOf("Dialogs:chooseCredential", kSource, context.parent),
          collection_(collection), use_(use), filter_(filter.clone()), context_(context),
          reason_(reason), title_(title) {}

    void Run() {
        RunResource("rtkChooseCredential", kChooseCredentialResource);
    }

    void CreateItems() override {
        try {
            list_ = std::make_unique<CRtkCredMCLV>(ItemByID(kList), collection_, true);
            Fill();
            On(kList, kTarvNukEventRowsSelected, &CRtkChooseCredential::SelectionChanged);
            On(kList, kTarvNukEventDoubleClick, &CRtkChooseCredential::DoubleClicked);
            OnClick(kReload, &CRtkChooseCredential::Reload);
            OnClick(kAdd, &CRtkChooseCredential::Add);
            SetItemOn(ItemByID(kForNow), true);
            ShowTitle(title_);
            SetRtkItemTextAndFit(ItemByID(kReason), Utf8Text(reason_).Text(), {}, true, true);
            FocusItem(ItemByID(kOK));
            if (TarvRtkItem icon = ItemByID(kIcon))
                SuiteEntry<TarvRtkItemSuite::SetPictureNameProc>(
                    GetRtkItemSuite(), TarvRtkItemSuite::kSetPictureName)(icon, "A_Alert2_Sm_N.png");
            // The first ID's row, when it is listed and usable now.
            if (!ids_.empty())
                if (uint32_t row = list_->RowOf(0);
                    row && CRtkCredMCLV::UsableNow(ids_[0].GetCertificate()))
                    list_->selectRow(row);
            UpdateButtons();
            SetHelpTopic("Dlg_ChooseCredential");
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "filling the dialog");
        }
    }
    void DropItems() override { list_.reset(); }

    bool Validate() override {
        try {
            std::vector<HxPKI::Credential> picked;
            const std::vector<uint32_t> rows = list_->SelectedRows();
            for (uint32_t row : rows) {
                const int64_t at = list_->PositionOf(row);
                if (at < 0) continue;
                const HxPKI::Credential& id = ids_[static_cast<size_t>(at)];
                if (!CRtkCredMCLV::UsableNow(id.GetCertificate())) {
                    chosen.clear();
                    return false;
                }
                if (rows.size() == 1) {
                    if (ItemOn(ItemByID(kMakeDefault))) collection_.SetDefault(id, use_);
                    if (ItemOn(ItemByID(kForNow)) || ItemOn(ItemByID(kRemember)) ||
                        ItemOn(ItemByID(kMakeDefault)))
                        collection_.SetLastUsed(id, use_);
                }
                picked.push_back(id);
            }
            chosen = std::move(picked);
            return true;
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
            chosen.clear();
            return false;
        }
    }

    std::vector<HxPKI::Credential> chosen;

private:
    void Fill() {
        list_->Clear();
        collection_.Refresh(false);
        ids_ = collection_.Credentials();
        size_t listed = 0;
        bool allUsable = true;
        uint32_t lastUsable = 0;
        for (size_t i = 0; i < ids_.size(); ++i) {
            if (!filter_->test(ids_[i])) continue;
            ++listed;
            const uint32_t row = list_->AddRow(ids_[i], i);
            if (CRtkCredMCLV::UsableNow(ids_[i].GetCertificate()))
                lastUsable = row;
            else
                allUsable = false;
        }
        if (listed == 1 && lastUsable) list_->selectRow(lastUsable);
        const bool warning = listed == 0 || !allUsable;
        ShowRtkItem(ItemByID(kIcon), warning);
        ShowRtkItem(ItemByID(kWarning), warning);
        if (warning)
            SetRtkItemTextAndFit(ItemByID(kWarning),
                                 BundleText(listed == 0 ? "IDS_LOGIN_NO_ID_FOR_CRYPT_WARNING"
                                                        : "IDS_CredExpired")
                                     .Text(),
                                 {kAdd, kReload}, true, true);
        UpdateButtons();
    }

    void UpdateButtons() {
        const std::vector<uint32_t> rows = list_->SelectedRows();
        bool ok = !rows.empty();
        for (uint32_t row : rows) {
            const int64_t at = list_->PositionOf(row);
            if (at < 0 || !CRtkCredMCLV::UsableNow(ids_[static_cast<size_t>(at)].GetCertificate())) {
                ok = false;
                break;
            }
        }
        EnableRtkItem(ItemByID(kOK), ok);
        for (int32_t id : {kForNow, kRemember, kMakeDefault})
            EnableRtkItem(ItemByID(id), rows.size() == 1);
    }

    void SelectionChanged() {
        try {
            UpdateButtons();
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    void DoubleClicked() {
        try {
            if (Validate()) EndDialog(kOK);
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    void Reload() {
        try {
            CWyCursor busy;
            collection_.Refresh(true);
            Fill();
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    void Add() {
        try {
            if (collection_.AddDigitalID(*filter_)) Fill();
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    QvkHandler::HxPKIDigitalIDs& collection_;
    int32_t use_;
    std::unique_ptr<ICredConstraints> filter_;
    const CUIContext& context_;
    std::string reason_, title_;
    std::unique_ptr<CRtkCredMCLV> list_;
    std::vector<HxPKI::Credential> ids_;
};

} // namespace

void RunRtkChooseCredentialDialog(QvkHandler::HxPKIDigitalIDs& collection, int32_t use,
                                  const ICredConstraints& filter, const std::string& reason,
                                  const std::string& title, const CUIContext& context,
                                  std::vector<HxPKI::Credential>& chosen) {
    StRtkResourceContext resources;
    CRtkChooseCredential dialog(collection, use, filter, reason, title, context);
    dialog.Run();
    for (const HxPKI::Credential& id : dialog.chosen)
        chosen.push_back(id);
}

std::optional<size_t> FindFirstMatchingCredential(const std::vector<HxPKI::Credential>& ids,
                                                  const ICredConstraints& filter) {
    for (size_t i = 0; i < ids.size(); ++i)
        if (filter.test(ids[i])) return i;
    return std::nullopt;
}

std::optional<HxPKI::Credential> FindDefaultCredential(QvkHandler::HxPKIDigitalIDs& collection,
                                                       int32_t use) {
    const std::optional<HxPKI::Credential> stated = collection.GetDefault(use);
    if (!stated) return std::nullopt;
    for (const HxPKI::Credential& id : collection.Credentials())
        if (SameID(id, *stated)) return id;
    return std::nullopt;
}

std::optional<HxPKI::Credential> FindLastUsedCredential(QvkHandler::HxPKIDigitalIDs& collection,
                                                        int32_t use) {
    for (const HxPKI::Credential& id : collection.Credentials())
        if (collection.IsLastUsed(id, use)) return id;
    return std::nullopt;
}
