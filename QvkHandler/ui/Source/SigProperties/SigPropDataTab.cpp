// The Document (or Data) tab: the state of the signed content, the digest method, the
// revision the signature covers with the way back to it, the certification permissions, the
// comparison made at validation, and the list of modifications computed on demand
// (SigPropModList.cpp).
#include "SigPropTabs.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "RtkUtils.h"
#include "ToolkitSuites.h"

#include <iterator>
#include <RizOreDialogs/DialogSuiteCalls.h>
#include <TarvSigProperties.h>
#include <TarvTelvorCallbacks.h>
#include <TarvTelvorHFT.h>

#include <string>

namespace {

// Four-character ids of the pane's items that the code below addresses by name. The item "s3Ha"
// has no constant because nothing below sets it, but it still has to stand in kItems.
constexpr int32_t kSumIcon = TarvFourCC("i3Su"), kSumText = TarvFourCC("s3Su"),
                  kMethod = TarvFourCC("e3Ha"), kVerCluster = TarvFourCC("c3Vr"),
                  kRevText = TarvFourCC("s3Rv"), kRevButton = TarvFourCC("b3Rv"),
                  kDigestIcon = TarvFourCC("i3Vr"), kDigestText = TarvFourCC("s3Vr"),
                  kNoteIcon = TarvFourCC("i3E1"), kNoteText = TarvFourCC("s3E1"),
                  kMDPCluster = TarvFourCC("c3MP"), kMDPIcon = TarvFourCC("i3MP"),
                  kMDPText = TarvFourCC("s3MP"), kCompareIcon = TarvFourCC("i3DS"),
                  kCompareText = TarvFourCC("s3DS"), kListLabel = TarvFourCC("s3De"),
                  kList = TarvFourCC("l3De"), kCompute = TarvFourCC("b3Cl");
// The full set of this pane's item ids, handed out by AddItemIDs. An item added to the pane
// belongs here too, or the dialog does not count it when another tab fits a text.
constexpr int32_t kItems[] = {TarvFourCC("i3Su"), TarvFourCC("s3Su"), TarvFourCC("s3Ha"), TarvFourCC("e3Ha"), TarvFourCC("c3Vr"), TarvFourCC("s3Rv"), TarvFourCC("b3Rv"), TarvFourCC("i3Vr"), TarvFourCC("s3Vr"), TarvFourCC("i3E1"), TarvFourCC("s3E1"), TarvFourCC("c3MP"), TarvFourCC("i3MP"), TarvFourCC("s3MP"), TarvFourCC("i3DS"), TarvFourCC("s3DS"), TarvFourCC("s3De"), TarvFourCC("l3De"), TarvFourCC("b3Cl")};

constexpr const char* kValid = "A_SecurityValid_Sm_N.png";
constexpr const char* kProblem = "A_SecurityProblem_Sm_N.png";
constexpr const char* kBad = "A_SecurityBad_Sm_N.png";
constexpr const char* kProgress = "A_SecurityCheckProgress_Sm_N.png";

// Maps "ORVQ:modState" (0 to 20) to a row of kCategoryRows. State 6 gives row 1 (invalid), 7 to 10
// give row 3 (no changes), 14 to 17 give row 4 (changes), and 0 to 5 give row 0 (unknown).
constexpr int32_t kCategories[21] = {0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 3,
                                     2, 2, 2, 4, 4, 4, 4, 2, 3, 3};
struct CategoryRow {
    const char* icon;
    const char* text;
};
// Indexed by category, so the order is fixed: kCategories holds these indexes, and FillItems tests
// for 3 as the "no changes" row.
constexpr CategoryRow kCategoryRows[5] = {
    {kProgress, "IDS_TABBEDSIGPROP_DOCMOD_OBJ_UNKNOWN"},
    {kBad, "IDS_TABBEDSIGPROP_DOCMOD_OBJ_INVALID"},
    {kValid, "IDS_TABBEDSIGPROP_DOCMOD_OBJ_VALIDCHANGES"},
    {kValid, "IDS_TABBEDSIGPROP_DOCMOD_OBJ_NOCHANGES"},
    {kProblem, "IDS_TABBEDSIGPROP_DOCMOD_OBJ_CHANGES"},
};
// Indexed by "ORVQ:modIconState". GetSummaryLine checks the range 0 to 14 with a literal, so a
// longer or shorter table needs that check changed with it.
constexpr const char* kModIcons[15] = {
    "A_Alert2_Sm_N.png", kProgress, kBad, kProblem, kProblem,
    kValid, "A_SecurityValid_form_modified_16x16_N.png", kValid, kProgress, kBad,
    kProblem, kProblem, "A_BlueSeal_Sm_N.png", "A_NavBarBlueSeal_form_modified_Sm_N.png",
    "A_Alert2_Sm_N.png"};

// A numeric question of the signature plug-in; -1 when it raises.
template <class F> int32_t Asked(F&& ask) {
    // Swallows every exception, so one question that fails costs its answer and not the whole tab.
    // The callers also return -1 when there is no document, so a failed question and an impossible
    // one look the same to FillItems.
    try {
        return HX_HOST_CALL("CDataTab", ask());
    } catch (...) {
        return -1;
    }
}

} // namespace

// A state outside 0 to 20 counts as category 0 (unknown), which also keeps the table read within
// bounds.
int32_t SigPropModCategory(int32_t modState) {
    return modState >= 0 && modState <= 20 ? kCategories[modState] : 0;
}

CDataTab::CDataTab(SigPropDialogImpl* dialog, int32_t titleID)
    : CSigPropTab(dialog, titleID, kDataPane, 5) {}

// Appends to the ids already gathered from other tabs. CollectFixedItems calls it for each tab
// except the one that is fitting an item.
void CDataTab::AddItemIDs(std::vector<int32_t>& ids) {
    ids.insert(ids.end(), std::begin(kItems), std::end(kItems));
}

void CDataTab::Bind() {
    BindButton<&CDataTab::OnViewSignedVersion>(kRevButton);
    BindButton<&CDataTab::OnComputeModifications>(kCompute);
}

// Three answers: 0 for valid, 1 for invalid, and -1 for any other status or when there is no
// session. Callers must not take -1 for a failure: before validation there may be no session at
// all.
int32_t CDataTab::DigestVerdict() const {
    if (!dialog_->session) return -1;
    const HxPKI::ValidityStatus s = dialog_->session->GetSignatureStatus();
    return s == HxPKI::kStatusValid ? 0 : s == HxPKI::kStatusInvalid ? 1 : -1;
}

// Gives this tab's line for the dialog's collected summary as well as for the top of its own pane.
// It returns false for an icon state outside 0 to 14, and then neither place shows a line.
bool CDataTab::GetSummaryLine(const char*& icon, CHxText& text) {
    const int32_t state = dialog_->state.GetInt("ORVQ:modIconState", 1);
    if (state < 0 || state > 14) return false;
    icon = kModIcons[state];
    // A sentence already in the state cabinet wins over the general "unknown" one built below, and
    // is used without replacing tokens.
    if (dialog_->state.HasKey("ORVQ:modPropTextState")) {
        text = CHxText(dialog_->state.GetTextRef("ORVQ:modPropTextState"));
        return true;
    }
    text = SigPropStr("IDS_SigValModPropUnknown");
    // The word for the signed content: a certification speaks of a form template or a document,
    // another field in a document of a document, and the rest of data.
    const char* data = dialog_->certification
                           ? (dialog_->IsFormTemplate() ? "IDS_FormTemplate" : "IDS_Document")
                       : dialog_->fieldInDocument ? "IDS_Document"
                                                  : "IDS_Data";
    text.ReplaceToken("%sDATA%", SigPropStr(data));
    return true;
}

bool CDataTab::GetDigestLine(const char*& icon, CHxText& text) {
    const int32_t verdict = DigestVerdict();
    // Turns the verdict into an index shared by both arrays below: 0 unknown, 1 invalid, 2 valid.
    // A verdict of 0 (valid) thus becomes 2, and -1 becomes 0.
    int32_t s = verdict == 0 ? 2 : verdict == 1 ? 1 : 0;
    // For signed data, modification state 5 overrides the session: the row shows invalid even when
    // the verdict was valid.
    if (dialog_->data && dialog_->state.GetInt("ORVQ:modState", 1) == 5) s = 1;
    const char* const icons[3] = {kProblem, kBad, kValid};
    icon = icons[s];
    const char* const texts[3] = {"IDS_TABBEDSIGPROP_DOCMOD_DIGEST_UNKNOWN",
                                  "IDS_TABBEDSIGPROP_DOCMOD_DIGEST_INVALID",
                                  dialog_->fieldInDocument ? "IDS_TABBEDSIGPROP_DOCMOD_REV_UNMOD"
                                                           : "IDS_TABBEDSIGPROP_DOCMOD_DIGEST_VALID"};
    text = SigPropStr(texts[s]);
    text.ReplaceToken("%sDATA%", SigPropStr(dialog_->fieldInDocument ? "IDS_Document" : "IDS_Data"));
    return true;
}

void CDataTab::GetObjectCompareLine(const char*& icon, CHxText& text) {
    const CategoryRow& row =
        kCategoryRows[SigPropModCategory(dialog_->state.GetInt("ORVQ:modState", 1))];
    icon = row.icon;
    text = SigPropStr(row.text);
}

// Returns -1 without a document or when the question fails. FillItems reads -1 as "no comparison
// to show".
int32_t CDataTab::GetMDPLevel() {
    if (!dialog_->document) return -1;
    return Asked([&] {
        return HostEntry<TarvTelvor::DocMDPLevelProc>(gTelvorHFT, TarvTelvor::kDocMDPLevel)(
            dialog_->document);
    });
}

CHxText CDataTab::GetMDPText() {
    // A level of -1 shows the same text as level 0, and a level above 3 has its own text, so names
    // is indexed with 0 to 3 alone.
    int32_t level = GetMDPLevel();
    if (level < 0) level = 0;
    const char* const names[4] = {"IDS_MDP_ALLOWALL", "IDS_MDP_ALLOWNONE", "IDS_MDP_ALLOWNATURAL",
                                  "IDS_MDP_ALLOWCOMMENTS"};
    return SigPropStr(level > 3 ? "IDS_MDP_UNRECOGNIZED" : names[level]);
}

// Needs a field that is a dictionary in a document, since both are passed to the plug-in;
// otherwise the answer is -1.
int32_t CDataTab::GetSignedRevision() {
    if (!dialog_->document || dialog_->field.GetType() != kQelDict) return -1;
    return Asked([&] {
        return HostEntry<TarvTelvorField::SignedRevisionProc>(
            gTelvorPrivHFT, TarvTelvorField::kSignedRevision)(
            dialog_->document, dialog_->field.Value(), dialog_->field.Value());
    });
}

int32_t CDataTab::GetRevisionCount() {
    if (!dialog_->document) return -1;
    return Asked([&] {
        return HostEntry<TarvTelvorField::RevisionCountProc>(
            gTelvorPrivHFT, TarvTelvorField::kRevisionCount)(dialog_->document);
    });
}

// The method name comes from the validation results, so without them, or without that key, the
// pane says it is not available.
CHxText CDataTab::GetDigestMethodText() {
    if (!dialog_->results.IsEmpty() && dialog_->results.HasKey("digestMethod"))
        return CHxText(dialog_->results.GetTextRef("digestMethod"));
    return SigProp_NotAvailable();
}

// Puts a one-line message in the modification list by setting the text of entry 0. If the item
// yields no list, nothing happens.
void CDataTab::SetListText(const CHxText& text) {
    TarvRtkHierList list = SuiteEntry<TarvRtkItemSuite::GetHierListProc>(
        GetRtkItemSuite(), TarvRtkItemSuite::kGetHierList)(Item(kList));
    if (!list) return;
    TarvRtkListEntry entry = RtkHierarchyListCall38(&list, 0);
    SetRtkListEntryText(entry, text.Text());
}

void CDataTab::HideModificationItems() {
    for (int32_t id : {kMDPCluster, kMDPIcon, kMDPText, kCompareIcon, kCompareText, kListLabel, kList})
        Hide(id);
}

// Fills the pane from the top down. The digest row, the field's place in a document and the digest
// verdict decide which of the later items are filled, moved or hidden.
void CDataTab::FillItems() {
    const char* icon = nullptr;
    CHxText text;
    if (GetSummaryLine(icon, text)) {
        SetIcon(0, kSumIcon, icon);
        SetFit(kSumText, text);
    }
    // Remembers whether the plug-in found a document digest. The revision text, its button and the
    // explanatory note below all depend on it.
    bool digestRow = false;
    if (dialog_->field.GetType() == kQelDict && dialog_->document &&
        HX_HOST_CALL("CDataTab", HostEntry<TarvSigProperties::HasDocumentDigestProc>(
                                     gTelvorPrivHFT, TarvSigProperties::kHasDocumentDigest)(
                                     dialog_->document, dialog_->field.Value())) != 0) {
        GetDigestLine(icon, text);
        SetIcon(1, kDigestIcon, icon);
        SetFit(kDigestText, text);
        digestRow = true;
    }
    SetText(kMethod, GetDigestMethodText());
    // Signed data or FDF has no revisions to go back to and no permissions to compare, so these
    // items are hidden and the rest of the method is skipped.
    if (!dialog_->fieldInDocument) {
        SetText(kVerCluster, SigPropStr("IDS_TABBEDSIGPROP_DATA_VER_CLUSTER"));
        if (dialog_->data) {
            Hide(kVerCluster);
            Hide(kRevText);
        } else if (dialog_->fdf) {
            SetFit(kRevText, SigPropStr("IDS_TABBEDSIGPROP_FDF_VER"));
        }
        Hide(kRevButton);
        Hide(kNoteIcon);
        Hide(kNoteText);
        HideModificationItems();
        return;
    }
    // True for a proven mismatch alone; an unknown verdict (-1) leaves the button and the list
    // available.
    const bool altered = DigestVerdict() == 1;
    if (!digestRow) {
        Hide(kRevText);
        Enable(kRevButton, false);
        Hide(kRevButton);
    } else {
        // With signed revision 2 in a document of 3 revisions, %dNUM% becomes 2 and %dTOTAL%
        // becomes 3.
        CHxText applies = SigPropStr("IDS_SIGVAL_APPLIESTO");
        applies.ReplaceToken("%dNUM%", CHxText(GetSignedRevision()));
        applies.ReplaceToken("%dTOTAL%", CHxText(GetRevisionCount()));
        SetText(kRevText, applies);
        SetText(kRevButton, SigPropStr("IDS_TABBEDSIGPROP_DOC_VER_BUTTON"));
        // Going back to the signed version is offered when validating again is allowed and the
        // digest is not known to be invalid.
        Enable(kRevButton, !dialog_->noRevalidate && !altered);
    }
    SetIcon(2, kNoteIcon, "A_InfoBlue_Sm_N.png");
    if (!digestRow) {
        // Without a digest row the revision button is hidden, so the note's icon and text move up
        // to the button's top and keep their own left edges. This comes before SetFit, so that the
        // text is fitted at its new place.
        TarvRtkRect button{};
        TarvRtkItem rev = Item(kRevButton);
        RtkItemSuite_Entry44(&rev, &button);
        for (int32_t id : {kNoteIcon, kNoteText}) {
            TarvRtkItem item = Item(id);
            TarvRtkRect r{};
            RtkItemSuite_Entry44(&item, &r);
            RtkItemCall46(&item, r.left, button.top);
        }
        SetFit(kNoteText, SigPropStr("IDS_TABBEDSIGPROP_DOCMOD_EXPLANATIONXFACERTSIG"));
    } else {
        SetFit(kNoteText, SigPropStr("IDS_TABBEDSIGPROP_DOCMOD_EXPLANATION1"));
    }
    SetIcon(3, kMDPIcon, "A_InfoBlue_Sm_N.png");
    SetFit(kMDPText, GetMDPText());
    const int32_t level = GetMDPLevel();
    // The permissions text above stays even when the level is unknown; the comparison row goes.
    if (level == -1) {
        Hide(kCompareIcon);
        Hide(kCompareText);
    } else {
        GetObjectCompareLine(icon, text);
        SetIcon(4, kCompareIcon, icon);
        SetFit(kCompareText, text);
    }
    // With an invalid digest a list of changes has no sound basis, so the permission and
    // comparison items just filled are hidden again.
    if (altered) {
        HideModificationItems();
        return;
    }
    // For example, state 8 is category 3: the list says there are no changes and the compute
    // button is disabled. State 1, the default for a missing key, is category 0 and leaves the
    // button as it is.
    const int32_t category = SigPropModCategory(dialog_->state.GetInt("ORVQ:modState", 1));
    // A certification at level 1 whose comparison is unknown still lets the user compute the
    // list: an unknown comparison says nothing about changes.
    if (level != -1 && category == 3) {
        Enable(kCompute, false);
        SetListText(SigPropStr("IDS_TABBEDSIGPROP_MDP_NOCHANGES"));
    } else {
        SetListText(SigPropStr("IDS_TABBEDSIGPROP_DOCMOD_OBJ_UNKNOWN"));
    }
}

// Result 1 is what ShowSigPropDialog reads and turns into mode 3. The 2 passed to EndDialog is a
// separate code and not the result: OnValidate uses the two numbers the other way round.
void CDataTab::OnViewSignedVersion() {
    if (!dialog_->fieldInDocument) return;
    dialog_->SetResult(1);
    dialog_->EndDialog(2);
}
