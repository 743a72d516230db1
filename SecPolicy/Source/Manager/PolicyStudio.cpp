// The policy manager: the user's policies in a list with their details, the commands that
// create, view, edit, copy, delete and favour them, the filter by origin, and the choice of
// one, which the caller may apply to its document.  The list itself is in PolicyList.cpp.
#include "PolicyStudio.h"
#include "PolicyList.h"
#include "CaughtFailure.h"
#include "WizardItems.h"

#include "HandlerIds.h"
#include "HandlerProcs.h"
#include "PolicyCabs.h"
#include "SecPolicyText.h"
#include "StoreMessages.h"

#include "AlertRecord.h"
#include "CResContext.h"
#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "IconImages.h"
#include "NukEventHandlers.h"
#include "NukListViews.h"
#include "RtkDialog.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"
#include "ToolkitSuites.h"

#include <HxUtil/Exception.h>

#include <TarvDialogNuk.h>
#include <TarvDialogRtk.h>
#include <TarvUiAlert.h>
#include <TarvUiMenusHFT.h>

#include <map>
#include <vector>

namespace secpolicy {
namespace {

constexpr const char* kModule = "CRtkPolicyStudio";
constexpr int32_t kResource = 20525;
constexpr int32_t kMaxFavourites = 10;

constexpr int32_t Code(const char (&c)[5]) {
    return TarvFourCC(c);
}
constexpr int32_t kFilt = Code("Filt"), kPols = Code("Pols"), kNew = Code("New_"),
                  kView = Code("View"), kEdit = Code("Edit"), kCopy = Code("Copy"),
                  kRemv = Code("Remv"), kFavt = Code("Favt"), kRefr = Code("Refr");

using studio::CPolicyMCLV;
using studio::DateText;
using studio::Enterprise;
using studio::Flattened;
using wizard::Ids;

class CRtkPolicyStudio : public CTarvRtkDialog {
public:
    CRtkPolicyStudio(SecPolicyDocContext* owner, int32_t mode, const CHxCab& options)
        : CTarvRtkDialog(owner && owner->view
                             ? HX_HOST_CALL(kModule, HostEntry<TarvViewDoc::DialogParentProc>(
                                                         gTarvViewHFT, TarvViewDoc::kDialogParent)(
                                                         owner->view))
                             : nullptr),
          document_(owner ? owner->doc : nullptr), mode_(mode) {
        if (options.Cab()) CopyEntries(options, options_);
        options_.EnsureCab();
    }

    bool Run() {
        try {
            StRtkResourceContext resources;
            return HX_HOST_CALL(kModule, RunModal(false, DialogPluginRef(), nullptr,
                                                  "CRtkPolicyStudio", kResource, 0, 10)) == 1;
        } catch (...) {
            Report(596);
            return false;
        }
    }
    const std::string& Result() const { return result_; }

    void CreateItems() override {
        if (document_)
            canApply_ = HX_HOST_CALL(kModule, HostEntry<TarvUiActiveDoc::GrantsPermissionProc>(
                                                  gTarvViewHFT, TarvUiActiveDoc::kGrantsPermission)(
                                                  document_, 1, 9)) > 0;
        const bool managing = mode_ == 0;
        struct Image {
            int32_t id;
            const char* name;
        };
        for (const Image& i : {Image{kNew, "A_NewPolicy_Lg_N.png"}, Image{kView, "A_ViewPolicy_Lg_N.png"},
                               Image{kEdit, "A_EditPolicy_Lg_N.png"}, Image{kCopy, "A_CopyPolicy_Lg_N.png"},
                               Image{kRemv, "A_Delete_Lg_N.png"}, Image{kFavt, "A_FavoritePolicy_Lg_N.png"},
                               Image{kRefr, "A_RefreshPolicies_Lg_N.png"}})
            if (TarvRtkItem item = ItemByID(i.id))
                SuiteEntry<TarvRtkItemSuite::SetPictureNameProc>(
                    GetRtkItemSuite(), TarvRtkItemSuite::kSetPictureName)(item, i.name);
        TarvRtkItem ok = ItemByID(1), close = ItemByID(2);
        if (managing) {
            SetRtkItemText(ok, CHxText(Ids("IDS_SP_APPLY_TO_DOCUMENT")).Text());
            SetRtkItemText(close, CHxText(Ids("IDS_BUTTON_Close")).Text());
            if (!canApply_) {
                const TarvRtkRect place = GetRtkItemBounds(ok);
                ShowRtkItem(ok, false);
                SetRtkItemBounds(close, place);
            }
        } else {
            SetRtkItemText(ok, CHxText(Ids("IDS_BUTTON_Apply")).Text());
            ShowRtkItem(ItemByID(4), false);
            for (int32_t id : {kEdit, kRemv, kFavt})
                ShowRtkItem(ItemByID(id), false);
        }
        SetRtkDialogTextFromResource(Dialog(), managing ? Ids("IDS_SECPOLICY_POLICY_STUDIO_TITLE")
                                                        : Ids("IDS_SECPOLICY_POLICY_SELECTOR_TITLE"));
        if (!KvtServerConfigured()) ShowRtkItem(ItemByID(kRefr), false);
        list_ = std::make_unique<CPolicyMCLV>(ItemByID(kPols), managing);
        Load();
        UpdateButtons();
        using Self = CRtkPolicyStudio;
        handlers_.Add(this, Dialog(), kFilt, kTarvNukEventChanged, &Self::FilterChanged);
        handlers_.Add(this, Dialog(), kPols, kTarvNukEventRowsSelected, &Self::UpdateButtons);
        handlers_.Add(this, Dialog(), kPols, kTarvNukEventDoubleClick, &Self::DoubleClick);
        handlers_.Add(this, Dialog(), kNew, kTarvNukEventClick, &Self::New);
        handlers_.Add(this, Dialog(), kView, kTarvNukEventClick, &Self::View);
        handlers_.Add(this, Dialog(), kCopy, kTarvNukEventClick, &Self::Copy);
        handlers_.Add(this, Dialog(), kRefr, kTarvNukEventClick, &Self::Refresh);
        if (managing) {
            handlers_.Add(this, Dialog(), kEdit, kTarvNukEventClick, &Self::Edit);
            handlers_.Add(this, Dialog(), kRemv, kTarvNukEventClick, &Self::Remove);
            handlers_.Add(this, Dialog(), kFavt, kTarvNukEventClick, &Self::Favourite);
        }
    }
    bool Validate() override { return true; }
    void Commit() override {
        try {
            const auto selected = list_->Selected();
            if (!selected.empty()) {
                CHxCab p = CHxCab::Borrow(SubCab(policies_, selected.front().second.c_str()));
                result_ = StringOf(p, "SP_Id");
            }
        } catch (...) {
            Report(566);
        }
    }
    void DestroyItems() override {
        try {
            handlers_.Clear();
            list_.reset();
        } catch (...) {
            Report(575);
        }
    }

private:
    void Report(int32_t line) {
        try {
            CQvkError::Report(line, kModule, document_);
        } catch (...) {
            LogCaughtFailure(kModule, __LINE__, "reporting an error");
        }
    }
    int32_t Filter() {
        CHxText text;
        GetSelectedRtkItemText(ItemByID(kFilt), text.Text());
        const std::string t = Utf8Of(text);
        if (t == Utf8Of(CHxText(Ids("IDS_SECPOLICY_USER_POLICIES"))) || t == "My policies") return 1;
        if (t == Utf8Of(CHxText(Ids("IDS_SECPOLICY_CORPORATE_POLICIES"))) ||
            t == "Organization policies")
            return 2;
        return 0;
    }
    void Load() {
        HX_HOST_CALL(kModule, (HostEntry<TarvViewDoc::BusyCursorProc>(gTarvViewHFT,
                                                                     TarvViewDoc::kBusyCursor)(1, 0),
                               0));
        struct Idle {
            ~Idle() {
                try {
                    HostEntry<TarvViewDoc::BusyCursorProc>(gTarvViewHFT, TarvViewDoc::kBusyCursor)(0, 0);
                } catch (...) {
                    LogCaughtFailure(kModule, __LINE__, "restoring the cursor");
                }
            }
        } idle;
        CSecPolicyStore& store = SecPolicy_GetPolicyStore();
        SecPolicy_ReloadPolicies(store, true);
        policies_ = SecPolicy_GetPolicies(store, options_);
        Refill();
    }
    void Refill() {
        const int32_t filter = Filter();
        ShowRtkItem(ItemByID(kPols), false);
        list_->Clear();
        for (int32_t i = 0; policies_.HasKey(std::to_string(i).c_str()); ++i) {
            const std::string key = std::to_string(i);
            CHxCab p = CHxCab::Borrow(SubCab(policies_, key.c_str()));
            if (p.Cab() == nullptr) continue;
            if ((filter == 1 && Enterprise(p)) || (filter == 2 && !Enterprise(p))) continue;
            list_->Add(key, p);
        }
        ShowRtkItem(ItemByID(kPols), true);
    }
    void Enable(int32_t id, bool on) { EnableRtkItem(ItemByID(id), on); }
    void UpdateButtons() {
        try {
            const auto selected = list_->Selected();
            const size_t n = selected.size();
            bool own = false;
            for (const auto& [row, key] : selected) {
                CHxCab p = CHxCab::Borrow(SubCab(policies_, key.c_str()));
                own = own || !Enterprise(p);
            }
            const bool managing = mode_ == 0;
            Enable(1, n == 1 && (managing ? canApply_ : true));
            Enable(kView, n == 1);
            Enable(kEdit, managing && n == 1 && own);
            Enable(kCopy, n == 1 && (managing ? own : true));
            Enable(kRemv, managing && n >= 1 && own);
            Enable(kFavt, managing && n >= 1);
            if (n == 1) ShowDetails(selected.front().second);
        } catch (...) {
            Report(683);
        }
    }
    void SetText(int32_t id, const std::string& utf8) {
        SetRtkItemText(ItemByID(id), TextOfUtf8(utf8).Text());
    }
    void ShowDetails(const std::string& key) {
        CHxCab row = CHxCab::Borrow(SubCab(policies_, key.c_str()));
        CHxCab shown;
        const std::string id = StringOf(row, "SP_Id");
        CSecPolicyStore& store = SecPolicy_GetPolicyStore();
        SPHandlerProcs* h = SecPolicy_HandlerFor(store, id);
        try {
            if (h && h->handler == Atom(kKvtName))
                CopyEntries(row, shown);
            else
                shown = SecPolicy_DescribePolicy(store, id, 1);
        } catch (...) {
            shown = CHxCab();
            CopyEntries(row, shown);
        }
        std::string handlerName;
        if (h && h->GetName)
            if (TarvText t = h->GetName()) {
                CHxText name(t);
                CHxText::Adopt(t).Release(false);
                handlerName = Utf8Of(name);
            }
        SetText(Code("phnd"), handlerName.empty() ? Utf8Of(CHxText(Ids("IDS_UNKNOWN"))) : handlerName);
        SetText(Code("pnam"), DoubleAmpersands(Utf8Of(TextOf(shown, "SP_Name"))));
        SetText(Code("pcmt"), DoubleAmpersands(Flattened(Utf8Of(TextOf(shown, "SP_Comments")))));
        const std::string parts = Utf8Of(TextOf(shown, "SP_EncryptedParts"));
        SetText(Code("pect"), shown.HasKey("SP_EncryptedParts")
                                  ? parts
                                  : Utf8Of(CHxText(Ids("IDS_RmxSELECTPOLICY_POLICYTYPE_UNKNOWN"))));
        const int32_t category = shown.GetInt("SP_Category", 0);
        SetText(Code("ptyp"), Utf8Of(CHxText(Ids(category == 0   ? "IDS_SP_POLICYTYPE_DEFAULT"
                                                 : category == 1 ? "IDS_RmxSELECTPOLICY_POLICYTYPE_CORPORATE"
                                                                 : "IDS_RmxSELECTPOLICY_POLICYTYPE_USER"))));
        SetText(Code("pmdt"), DateText(shown));
        struct Pair {
            const char* key;
            int32_t value, label;
        };
        for (const Pair& p : {Pair{"SP_PermsPasswordText", Code("opwd"), Code("lowp")},
                              Pair{"SP_OpenPasswordText", Code("upwd"), Code("luwp")},
                              Pair{"SP_AuditingText", Code("padt"), Code("ladt")},
                              Pair{"SP_ExpirationText", Code("pxdt"), Code("lxdt")},
                              Pair{"SP_ChangeText", Code("chgs"), Code("lchg")},
                              Pair{"SP_CopyText", Code("copy"), Code("lcpy")},
                              Pair{"SP_PrintingText", Code("prnt"), Code("lprn")},
                              Pair{"SP_AccessibleText", Code("accs"), Code("lacc")}}) {
            const bool present = shown.HasKey(p.key);
            SetText(p.value, present ? Utf8Of(TextOf(shown, p.key)) : std::string());
            ShowDetailRow(p.value, p.label, present);
        }
    }
    // Hides a detail's row and gives up its band, or shows it and takes the band back.
    void ShowDetailRow(int32_t value, int32_t label, bool present) {
        const std::vector<TarvRtkItem> row{ItemByID(label), ItemByID(value)};
        const auto hidden = detailRooms_.find(value);
        if (present && hidden != detailRooms_.end()) {
            ShowRtkItemsAndFit(row, hidden->second, {}, true);
            detailRooms_.erase(hidden);
        } else if (!present && hidden == detailRooms_.end()) {
            detailRooms_[value] = HideRtkItemsAndFit(row, {}, true);
        }
    }
    void FilterChanged() {
        try {
            Refill();
            UpdateButtons();
        } catch (...) {
            Report(611);
        }
    }
    void Choose() {
        try {
            Commit();
            EndDialog(1);
        } catch (...) {
            Report(694);
        }
    }
    void DoubleClick() {
        if (canApply_)
            Choose();
        else if (mode_ == 0)
            View();
    }
    std::string SelectedKey(int32_t line) {
        const auto selected = list_->Selected();
        if (selected.empty()) throw HxUtil::CErr(kModule, line);
        return selected.front().second;
    }
    void SaveAsNew(CHxCab& policy) {
        if (options_.HasKey("SP_Handler")) policy.PutAtom("SP_Handler", options_.GetAtom("SP_Handler", 0));
        std::string id;
        SecPolicy_CreatePolicy(SecPolicy_GetPolicyStore(), policy, &id);
        Load();
        SelectById(id);
        UpdateButtons();
    }
    void SelectById(const std::string& id) {
        for (int32_t i = 0; policies_.HasKey(std::to_string(i).c_str()); ++i) {
            CHxCab p = CHxCab::Borrow(SubCab(policies_, std::to_string(i).c_str()));
            if (StringOf(p, "SP_Id") != id) continue;
            if (uint32_t row = list_->RowOf(std::to_string(i))) list_->selectRow(row);
            return;
        }
    }
    TarvUiWindow Owner() { return HostWindow(); }
    void New() {
        try {
            CHxCab policy;
            policy.EnsureCab();
            if (RunNewPolicyWizard(Owner(), Ids("IDS_SECPOLICY_CREATE_POLICY_STEP"), 0,
                                   options_.GetAtom("SP_Handler", kTarvNullAtom), policy) == 1)
                SaveAsNew(policy);
        } catch (...) {
            Report(705);
        }
    }
    void View() {
        try {
            CHxCab p = CHxCab::Borrow(SubCab(policies_, SelectedKey(761).c_str()));
            CHxCab copy;
            CopyEntries(p, copy);
            RunNewPolicyWizard(Owner(), Ids("IDS_SECPOLICY_VIEW_POLICY_STEP"), 2,
                               copy.GetAtom("SP_Handler", 0), copy);
        } catch (...) {
            Report(761);
        }
    }
    void Edit() {
        try {
            CHxCab p = CHxCab::Borrow(SubCab(policies_, SelectedKey(744).c_str()));
            CHxCab copy;
            CopyEntries(p, copy);
            const std::string id = StringOf(copy, "SP_Id");
            if (RunNewPolicyWizard(Owner(), Ids("IDS_SECPOLICY_EDIT_POLICY_STEP"), 1,
                                   copy.GetAtom("SP_Handler", 0), copy) != 1)
                return;
            try {
                SecPolicy_UpdatePolicy(SecPolicy_GetPolicyStore(), copy);
            } catch (const general_error& e) {
                if (e.MessageId() != kIdsNotSupported) throw;
            }
            Load();
            SelectById(id);
            UpdateButtons();
        } catch (...) {
            Report(744);
        }
    }
    void Copy() {
        try {
            CHxCab p = CHxCab::Borrow(SubCab(policies_, SelectedKey(779).c_str()));
            CHxCab copy;
            CopyEntries(p, copy);
            if (RunNewPolicyWizard(Owner(), Ids("IDS_SECPOLICY_COPY_POLICY_STEP"), 3,
                                   copy.GetAtom("SP_Handler", 0), copy) == 1)
                SaveAsNew(copy);
        } catch (...) {
            Report(779);
        }
    }
    void Remove() {
        try {
            const auto selected = list_->Selected();
            if (selected.empty()) return;
            CAlertRecord a;
            AlertInit(a);
            AlertSetTitleFromID(a, kIdsAlertTitle);
            AlertSetMessageFromID(a, Ids(selected.size() == 1 ? "IDS_SP_DELETE_POLICY"
                                                              : "IDS_SP_DELETE_POLICIES"));
            AlertSetIcon(a, 2);
            AlertUseButton(a, 1);
            AlertSetButtonLabelFromID(a, 1, Ids("IDS_Yes"));
            AlertUseButton(a, 2);
            AlertSetButtonLabelFromID(a, 2, Ids("IDS_No"));
            const int32_t pressed = AlertShowAndRelease(a, HostWindow());
            if (pressed != 1) return;
            for (const auto& [row, key] : selected) {
                CHxCab p = CHxCab::Borrow(SubCab(policies_, key.c_str()));
                if (Enterprise(p)) continue;
                SecPolicy_Delete(SecPolicy_GetPolicyStore(), StringOf(p, "SP_Id"));
            }
            Load();
            UpdateButtons();
        } catch (...) {
            Report(847);
        }
    }
    void Favourite() {
        try {
            CSecPolicyStore& store = SecPolicy_GetPolicyStore();
            CHxCab filter;
            filter.PutBool("SP_IsFavorite", true);
            CHxCab favourites = SecPolicy_GetPolicies(store, filter);
            int32_t count = 0;
            while (favourites.HasKey(std::to_string(count).c_str()))
                ++count;
            const auto selected = list_->Selected();
            auto shownFavourite = [&](const std::string& key) {
                CHxCab p = CHxCab::Borrow(SubCab(policies_, key.c_str()));
                return p.GetBool("SP_IsFavorite", false);
            };
            auto idOf = [&](const std::string& key) {
                CHxCab p = CHxCab::Borrow(SubCab(policies_, key.c_str()));
                return StringOf(p, "SP_Id");
            };
            for (const auto& [row, key] : selected)
                if (shownFavourite(key)) {
                    SecPolicy_SetFavorite(store, idOf(key), false);
                    --count;
                }
            for (const auto& [row, key] : selected) {
                if (count >= kMaxFavourites) break;
                if (shownFavourite(key)) continue;
                SecPolicy_SetFavorite(store, idOf(key), true);
                ++count;
            }
            // A policy that was to become a favourite and did not is refused (one cleared here
            // is not).
            bool left = false;
            for (const auto& [row, key] : selected) {
                const bool stored = SecPolicy_IsFavorite(store, idOf(key));
                CHxCab p = CHxCab::Borrow(SubCab(policies_, key.c_str()));
                const bool was = p.GetBool("SP_IsFavorite", false);
                if (stored != was) p.PutBool("SP_IsFavorite", stored);
                left = left || (!was && !stored);
                list_->Fill(row, p);
            }
            const char* flag = "wySecurityPolicyFavoritesWarning";
            if (left && count >= kMaxFavourites &&
                HX_HOST_CALL(kModule, HostEntry<TarvUiAlert::ReadAnswerProc>(
                                          gTarvViewHFT, TarvUiAlert::kReadAnswer)(flag)) == 0) {
                CHxText message(Ids("IDS_ERR_SP_MAX_FAVORITES"));
                message.ReplaceToken("%MAX%", CHxText("10", TextEncoding::Viewer8Bit));
                bool ticked = false;
                {
                    CAlertRecord a;
                    CAlertScope scope(a);
                    AlertSetTitleFromID(a, kIdsAlertTitle);
                    AlertSetMessage(a, message.Text(), false);
                    AlertSetIcon(a, 2);
                    AlertUseButton(a, 1);
                    AlertUseCheckBox(a, false);
                    AlertShow(a, HostWindow());
                    ticked = AlertCheckBoxValue(a);
                }
                if (ticked)
                    HX_HOST_CALL(kModule, (HostEntry<TarvUiAlert::StoreAnswerProc>(
                                               gTarvViewHFT, TarvUiAlert::kStoreAnswer)(flag, 1),
                                           0));
            }
            UpdateButtons();
        } catch (...) {
            Report(924);
        }
    }
    void Refresh() {
        try {
            Load();
            UpdateButtons();
        } catch (...) {
            Report(937);
        }
    }

    TarvPDDoc document_;
    int32_t mode_;
    bool canApply_ = false;
    CHxCab options_;
    CNukEventHandlers<CRtkPolicyStudio> handlers_;
    std::unique_ptr<CPolicyMCLV> list_;
    CHxCab policies_;
    std::string result_;
    std::map<int32_t, int32_t> detailRooms_; // hidden detail rows: the room each gave up
};

std::function<int32_t(TarvUiWindow, uint16_t, int32_t, TarvAtom, CHxCab&)>& WizardSeam() {
    static std::function<int32_t(TarvUiWindow, uint16_t, int32_t, TarvAtom, CHxCab&)> seam;
    return seam;
}

} // namespace

void SetPolicyWizard(std::function<int32_t(TarvUiWindow, uint16_t, int32_t, TarvAtom, CHxCab&)> w) {
    WizardSeam() = std::move(w);
}

int32_t RunNewPolicyWizard(TarvUiWindow owner, uint16_t title, int32_t mode, TarvAtom handler,
                           CHxCab& policy, int32_t option) {
    if (WizardSeam()) return WizardSeam()(owner, title, mode, handler, policy);
    return RunSPWizard(owner, title, mode, handler, policy, option);
}

int32_t SecPolicy_ManagePolicies(SecPolicyDocContext& context, std::string* id) {
    CRtkPolicyStudio studio(&context, 0, CHxCab());
    if (!studio.Run()) return 0;
    if (id) *id = studio.Result();
    return 1;
}

int32_t SecPolicy_ChoosePolicyDialog(SecPolicyDocContext* context, const CHxCab& options,
                                     std::string* id) {
    CRtkPolicyStudio studio(context, 1, options);
    if (!studio.Run()) return 0;
    if (id) *id = studio.Result();
    return 1;
}

} // namespace secpolicy
