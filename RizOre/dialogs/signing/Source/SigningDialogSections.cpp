// The signing dialog's option sections: document warnings, appearance, lock, a certification's
// permission, and the reason, location and contact information.
#include "GetSigningParamsDlg.h"

#include "PopupItems.h"

#include "ErrorReport.h"
#include "PluginUtilsToolkit.h"
#include "RtkRefs.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <RizOre/Appearances/APIconFile.h>
#include <RizOre/Appearances/APSign.h>
#include <RizOreDialogs/SigningDialogSeams.h>
#include <RizOreDialogs/DialogSuiteCalls.h>

#include <algorithm>

namespace {

constexpr const char* kSource = "CGetSigningParams";
constexpr int32_t kClick = 5;
constexpr int32_t kChanged = 12;
constexpr const char* kHelpImage = "A_HelpGreen_Sm_N.png";
constexpr const char* kAlertImage = "A_Alert2_Sm_N.png";
constexpr const char* kInfoImage = "A_InfoBlue_Md_N.png";

uint16_t StringID(const char* name) {
    return static_cast<uint16_t>(StringTableNumber(name));
}

void Hide(TarvRtkItem item) {
    RtkItemSuite_Entry33(&item);
}

// A section that does not apply gives up its room: what lies below moves up, the window
// shrinks.
void HideSection(const std::vector<TarvRtkItem>& items) {
    HideRtkItemsAndFit(items, {}, true);
}

// The one reason item shown takes the room the three share in their row.
void SpanReasonRow(TarvRtkItem shown, const std::vector<TarvRtkItem>& row) {
    // Starts from the shown item's own rectangle, so top and bottom stay as they are and just left
    // and right grow. An item at 40 to 90 in a row with others at 10 to 60 and 80 to 200 ends up
    // at 10 to 200.
    TarvRtkRect r = CRtkItemRef(shown).GetBounds();
    for (TarvRtkItem i : row) {
        if (!i) continue;
        const TarvRtkRect b = CRtkItemRef(i).GetBounds();
        r.left = std::min(r.left, b.left);
        r.right = std::max(r.right, b.right);
    }
    CRtkItemRef(shown).SetBounds(r);
}

// The appearance file, open while this lives (when it was not open already).
class OpenAppearances {
public:
    // A file that is already open is left to whoever opened it. Otherwise it is acquired, provided
    // its path is set and names an existing file. A CErr is swallowed, so a file that can't be
    // read counts as having no appearances.
    explicit OpenAppearances(CAPIconFile& file) : file_(file) {
        try {
            CAPIconFile& f = file_;
            if (!f.IsOpen() && !f.Path().IsEmpty() && f.Path().IsFile())
                opened_ = f.Acquire(false, false);
        } catch (const HxUtil::CErr&) {
            opened_ = false;
        }
    }
    ~OpenAppearances() {
        // Released only when this object acquired it, so a file that was open beforehand stays
        // open.
        if (opened_) file_.Release();
    }
    // A copy would release the file a second time for a single Acquire.
    OpenAppearances(const OpenAppearances&) = delete;
    OpenAppearances& operator=(const OpenAppearances&) = delete;
    CAPIconFile& File() { return file_; }
    int32_t Count() { return File().IsOpen() ? File().Count() : 0; }

private:
    CAPIconFile& file_;
    bool opened_ = false;
};

// Entry 0 of the certification list is permission 1, and so on; anything else is 0.
int32_t PermissionOfEntry(int32_t entry) {
    return entry >= 0 && entry <= 2 ? entry + 1 : 0;
}

} // namespace

// When the section is hidden, no icon drawer is made and no click is bound, which is why OnReview
// tests warningsIcon_ before using it.
void CGetSigningParamsDlg::CreateWarningsSection() {
    if (workflow_.isDataSignature() || !workflow_.showDocumentWarnings()) {
        HideSection({Item("dw__")});
        return;
    }
    warningsIcon_ = std::make_unique<CRtkIconDrawer>(Item("dw_i"));
    warningsIcon_->SetBundleImage(workflow_.requireWarningsReview() ? kAlertImage : kInfoImage,
                                  false);
    Bind("dw_v", kClick, &CGetSigningParamsDlg::OnReview);
}

void CGetSigningParamsDlg::OnReview() {
    try {
        // Outside a certification the review gets -1. In one it gets the permission chosen at this
        // moment, 1 to 3, or 0 when no valid entry is selected.
        const int32_t permission = workflow_.isCertification() ? ChosenPermission() : -1;
        TarvCab found = workflow_.reviewWarnings(permission);
        // The cab of an earlier review is given up only once the new review has returned, so a
        // throw in reviewWarnings leaves the earlier result and the flag untouched.
        if (warningsResult_) CHxCab::Adopt(warningsResult_).Release();
        warningsResult_ = found;
        warningsReviewed_ = true;
        if (warningsIcon_) warningsIcon_->SetBundleImage(kInfoImage, true);
        SetRtkItemTextFromResource(Item("dw_p"), StringID("IDS_GSP_WarningsReviewed"));
        // Comes after the result and the flag are stored, so the rule is applied to the state this
        // review leaves.
        ApplyOKRule();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

void CGetSigningParamsDlg::CreateAppearanceSection() {
    SetPictureButtonImage(Item("ap_?"), kHelpImage, 16, 16, 0);
    Bind("ap_?", kClick, &CGetSigningParamsDlg::OnAppearanceHelp);
    if (!workflow_.hasAppearance()) {
        HideSection({Item("ap__")});
        return;
    }
    Bind("ap_N", kChanged, &CGetSigningParamsDlg::OnAppearanceChanged);
    // The order from here on matters: SelectAppearance updates the preview only if it exists and
    // checks its index against the count that FillAppearanceList stores. The filter comes last so
    // that its match replaces the saved choice.
    preview_ = std::make_unique<CApPreviewDrawer>(workflow_, Item("ap_p"));
    FillAppearanceList();
    SelectAppearance(workflow_.getSavedAppearanceIndex());
    ApplyAppearanceFilter();
}

// Builds the layout the other appearance methods count on: the default at entry 0, saved
// appearance i at entry i + 1, and the "create new" entry last. With three saved appearances,
// entries 1 to 3 are the saved ones and entry 4 creates another.
void CGetSigningParamsDlg::FillAppearanceList() {
    OpenAppearances appearances(workflow_.getAppearanceFile());
    TarvRtkItem list = Item("ap_N");
    ClearPopup(list);
    AppendPopupEntry(list, CHxText(StringID("IDS_APIconDefaultAPTitle")).Text());
    savedAppearances_ = appearances.Count();
    for (int32_t i = 0; i < savedAppearances_; ++i)
        AppendPopupEntry(list, appearances.File().GetName(i).Text());
    AppendPopupEntry(list, CHxText(StringID("IDS_GSP_CreateNewAppearance")).Text());
}

void CGetSigningParamsDlg::ApplyAppearanceFilter() {
    if (!workflow_.HasAppearanceFilter()) return;
    const CHxText filter = workflow_.GetAppearanceFilter();
    TarvRtkItem list = Item("ap_N");
    // The default entry first, then the saved appearances.
    int32_t match = -1;
    // The bound includes the last saved appearance but leaves out the "create new" entry behind
    // it. The first matching name wins.
    for (int32_t i = 0; i <= savedAppearances_ && match < 0; ++i) {
        CRtkEntryRef entry = CRtkItemRef(list).GetList().GetEntry(i);
        CHxText name;
        name.EnsureText();
        GetRtkEntryText(entry.Get(), name.Text());
        if (name.Compare(filter) == 0) match = i;
    }
    // Entries are one ahead of appearance indexes: a match at entry 2 selects saved appearance 1,
    // and a match at entry 0 gives -1, the default.
    if (match >= 0) SelectAppearance(match - 1);
    // A filter that is not required merely preselects its match, and finding none is no error.
    if (!workflow_.IsAppearanceFilterRequired()) return;
    if (match >= 0) {
        RtkItemSuite_Entry35_2(&list);
    } else {
        initResult_ = kCant;
        choices_.setError(StringID("IDS_ErrSeedValueAppearanceFilter"));
    }
}

// Takes an appearance index, not a list entry: -1 is the default, and anything out of range falls
// back to it. The preview gets the certificate of the selected card, or null without one, and the
// reason and location as they read now.
void CGetSigningParamsDlg::SelectAppearance(int32_t index) {
    if (index < -1 || index >= savedAppearances_) index = -1;
    const IdCard* card = SelectedCard();
    if (preview_)
        preview_->setAppearance(index, card ? &card->id.certificate : nullptr, ReasonText(),
                                TrimmedTextOf(Item("oiLo")));
    appearanceIndex_ = index;
    SelectPopupEntry(Item("ap_N"), index + 1);
}

void CGetSigningParamsDlg::OnAppearanceChanged() {
    try {
        const int32_t s = PopupIndex(Item("ap_N"));
        if (s - 1 == savedAppearances_) {
            // FillAppearanceList overwrites savedAppearances_, so the old count is kept for the
            // comparison. If it grows from 3 to 4, index 3, the last one, is selected; if the
            // editor returns false or the count does not grow, the default is.
            const int32_t before = savedAppearances_;
            const bool made = CreateSavedAppearance(HostWindow());
            FillAppearanceList();
            SelectAppearance(made && savedAppearances_ > before ? savedAppearances_ - 1 : -1);
            return;
        }
        SelectAppearance(s - 1);
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

void CGetSigningParamsDlg::CreateLockSection() {
    SetPictureButtonImage(Item("ld_?"), kHelpImage, 16, 16, 0);
    Bind("ld_?", kClick, &CGetSigningParamsDlg::OnLockHelp);
    // A bit set: 1 shows the section, 2 gives the value passed on for the box, and 4 decides on
    // the extra call for it. A state of 3 shows the section and passes true, without that call.
    const int32_t state = workflow_.GetLockDocumentOptions();
    if (!(state & 1)) {
        HideSection({Item("ld__")});
        return;
    }
    TarvRtkItem box = Item("ldcb");
    RtkItemSuite_Entry92(&box, (state & 2) != 0);
    if (state & 4) RtkItemSuite_Entry35_2(&box);
}

void CGetSigningParamsDlg::CreateCertificationSection() {
    if (workflow_.isDataSignature() || !workflow_.isCertification()) {
        HideSection({Item("ch__")});
        return;
    }
    SetPictureButtonImage(Item("ch_?"), kHelpImage, 16, 16, 0);
    Bind("ch_?", kClick, &CGetSigningParamsDlg::OnCertificationHelp);
    const int32_t permission = workflow_.GetCertificationLevel();
    TarvRtkItem list = Item("ch_N");
    // The reverse of PermissionOfEntry for 1 to 3. Any other level selects entry 1 and so reads
    // back as permission 2.
    SelectPopupEntry(list, permission == 1 ? 0 : permission == 3 ? 2 : 1);
    if (!workflow_.HasNoMDPSeed()) RtkItemSuite_Entry35_2(&list);
}

int32_t CGetSigningParamsDlg::ChosenPermission() const {
    return PermissionOfEntry(PopupIndex(Item("ch_N")));
}

void CGetSigningParamsDlg::CreateOtherInfoSection() {
    const bool other = workflow_.allowOtherInfo(), reason = workflow_.allowReason();
    if (workflow_.isDataSignature() || (!other && !reason)) {
        HideSection({Item("oi__")});
        return;
    }
    SetPictureButtonImage(Item("oi_?"), kHelpImage, 16, 16, 0);
    Bind("oi_?", kClick, &CGetSigningParamsDlg::OnOtherInfoHelp);
    if (other) {
        SetRtkItemText(Item("oiLo"), workflow_.getLocation().Text());
        SetRtkItemText(Item("oiCI"), workflow_.getContactInfo().Text());
    } else {
        HideSection({Item("oilt"), Item("oiLo"), Item("oict"), Item("oiCI")});
    }
    const std::vector<CHxText> reasons = workflow_.getReasons();
    const std::vector<TarvRtkItem> row = {Item("re_1"), Item("re_N"), Item("re_E")};
    // All three reason items start hidden and at most one is shown again. With no reasons and no
    // user reasons, none is, and reasonItem_ is not set here.
    for (TarvRtkItem i : row)
        Hide(i);
    if (!reason) {
        Hide(Item("re_t"));
        return;
    }
    if (workflow_.hasUserReasons()) {
        TarvRtkItem combo = Item("re_E");
        RtkItemSuite_Entry33_2(&combo, true);
        SpanReasonRow(combo, row);
        reasonItem_ = TarvFourCC("re_E");
        ClearPopup(combo);
        AppendPopupEntry(combo, CHxText(StringID("IDS_BRACKET_NONE")).Text());
        for (const CHxText& r : reasons)
            AppendPopupEntry(combo, r.Text());
        SelectPopupEntry(combo, 0);
        // ReasonText compares against this same resource string, so leaving the placeholder in
        // place counts as giving no reason.
        SetRtkItemText(combo, CHxText(StringID("IDS_BRACKET_NONE")).Text());
        Bind("re_E", kChanged, &CGetSigningParamsDlg::OnReasonChanged);
    } else if (reasons.size() == 1) {
        TarvRtkItem one = Item("re_1");
        RtkItemSuite_Entry33_2(&one, true);
        SpanReasonRow(one, row);
        reasonItem_ = TarvFourCC("re_1");
        SetRtkItemText(one, reasons.front().Text());
    } else if (reasons.size() > 1) {
        TarvRtkItem choice = Item("re_N");
        RtkItemSuite_Entry33_2(&choice, true);
        SpanReasonRow(choice, row);
        reasonItem_ = TarvFourCC("re_N");
        ClearPopup(choice);
        for (const CHxText& r : reasons)
            AppendPopupEntry(choice, r.Text());
        SelectPopupEntry(choice, 0);
        Bind("re_N", kChanged, &CGetSigningParamsDlg::OnReasonChanged);
    }
}

void CGetSigningParamsDlg::OnReasonChanged() {
    try {
        // Selecting the same index again hands the preview the new reason text.
        if (workflow_.hasAppearance()) SelectAppearance(appearanceIndex_);
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

// Gives an empty text both when no reason item is in use and when the placeholder is still there,
// so callers need not tell the two apart.
CHxText CGetSigningParamsDlg::ReasonText() const {
    if (reasonItem_ == 0) return CHxText("", TextEncoding::PDFText);
    CHxText text = TrimmedTextOf(ItemByID(reasonItem_));
    if (text.Compare(CHxText(StringID("IDS_BRACKET_NONE"))) == 0)
        return CHxText("", TextEncoding::PDFText);
    return text;
}

// Once the list is read again, its first ID that the wizard discovered (new or listed before)
// is chosen.
void CGetSigningParamsDlg::AddNewID() {
    const std::vector<HxUtil::CMemBlob> found =
        RunAddDigitalIDWizard(HostWindow(), workflow_.Request());
    // Rebuilds the cards before the search, since a newly added ID can't be matched until the list
    // has been read again.
    Refresh();
    // The outer loop runs over the cards, so list order decides and not the wizard's order: if it
    // found B then A and the list holds A then B, A is chosen. Without a match the selection stays
    // as Refresh left it.
    for (size_t i = 0; i < cards_.size(); ++i) {
        const HxUtil::CMemBlob der = cards_[i].id.certificate.getEncoded();
        // Certificates are compared by their encoded bytes. Sizes are tested first, which keeps
        // std::equal from reading past the end of a shorter blob.
        for (const HxUtil::CMemBlob& a : found)
            if (a.Size() == der.Size() && std::equal(der.Data(), der.Data() + der.Size(), a.Data())) {
                // A card's position in cards_ doubles as its entry in the ID list, so the two must
                // stay in the same order.
                SelectPopupEntry(Item("id_N"), static_cast<int32_t>(i));
                OnIDChanged();
                return;
            }
    }
}
