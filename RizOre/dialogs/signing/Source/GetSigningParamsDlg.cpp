// The signing dialog's frame: its items, the digital-ID section, the password check, the rule
// that enables OK and the commit.
#include "GetSigningParamsDlg.h"

#include "PopupItems.h"

#include "CResContext.h"
#include "CWyDoc.h"
#include "ErrorReport.h"
#include "HostFrame.h"
#include "PluginUtilsToolkit.h"
#include "RtkRefs.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <RizOreDialogs/CertViewing.h>
#include <RizOreDialogs/DialogSuiteCalls.h>
#include <RizOreDialogs/DialogUtils.h>
#include <RizOreDialogs/FieldTexts.h>

#include <HxCrypt/Certificates/CertParty.h>

namespace {

// Runs the modal signing dialog from its opening to the writing of the user's choices. The
// constructor loads the digital IDs into cards_, CreateItems builds the sections and binds their
// events, and each change in the ID list leads to a new card, a refresh or a new ID. The pop-up's
// entries carry raw pointers into cards_, so the list has to be filled anew whenever cards_ is
// reloaded. Validate logs in to the chosen ID, and Commit then passes the appearance, reason, lock
// or permission to choices_.
constexpr const char* kSource = "CGetSigningParams";
constexpr int32_t kClick = 5;
constexpr int32_t kChanged = 12;
constexpr const char* kHelpImage = "A_HelpGreen_Sm_N.png";

uint16_t StringID(const char* name) {
    return static_cast<uint16_t>(StringTableNumber(name));
}

CAlertOwner OwnerOf(TarvUiWindow window) {
    CAlertOwner owner;
    owner.parent = window;
    return owner;
}

// The subject's or issuer's common name as a host text.
CHxText PartyName(const HxCrypt::CCert& cert, bool subject) {
    const HxUtil::STLBasicString s = HxUtil::ToString(HxCrypt::getPartyCommonName(cert, subject));
    return CHxText(s.data(), static_cast<int32_t>(s.size()), TextEncoding::Utf8);
}

} // namespace

// The IDs are loaded before the dialog has any items, so CreateItems finds cards_ ready when it
// fills the list.
CGetSigningParamsDlg::CGetSigningParamsDlg(SigningWorkflow& workflow, SigningChoices& choices)
    : CTarvRtkDialogMem("Dialog:getSigningParams"), workflow_(workflow), choices_(choices) {
    LoadDigitalIDs(false);
}

// The dialog owns warningsResult_ until the end: CommitSteps only lends it to choices_, and the
// reference is given up here.
CGetSigningParamsDlg::~CGetSigningParamsDlg() {
    if (warningsResult_) CHxCab::Adopt(warningsResult_).Release();
}

// Without a viewer document the dialog is run with a null parent.
int32_t CGetSigningParamsDlg::ShowModal(const char* resource, int32_t id, void* pluginRef) {
    TarvUiWindow parent = nullptr;
    if (void* view = workflow_.getViewerDocument())
        parent = CWyDoc(static_cast<TarvWyDoc>(view)).GetDialogParent();
    return RunModal(false, static_cast<TarvPluginRef>(pluginRef), parent, resource, id, 0, 0);
}

// When the workflow has no filter, out is left as the caller passed it.
bool CGetSigningParamsDlg::AppearanceFilter(CHxText& out) {
    if (!workflow_.HasAppearanceFilter()) return false;
    out = workflow_.GetAppearanceFilter();
    return true;
}

// The array of five holds four characters and the closing zero, so a code of another length does
// not compile.
TarvRtkItem CGetSigningParamsDlg::Item(const char (&code)[5]) const {
    return ItemByID(TarvFourCC(code));
}

void CGetSigningParamsDlg::Bind(const char (&code)[5], int32_t kind,
                                void (CGetSigningParamsDlg::*member)()) {
    bindings_.Add(this, Dialog(), TarvFourCC(code), kind, member);
}

// A status from the base class goes before initResult_, which counts only when the base answered
// 0.
int32_t CGetSigningParamsDlg::Init() {
    const int32_t status = CTarvRtkDialogMem::Init();
    return status != 0 ? status : initResult_;
}

void CGetSigningParamsDlg::CreateItems() {
    try {
        // A data signature is tested first, so its title wins even if the workflow also calls
        // itself a certification.
        const char* title = workflow_.isDataSignature()  ? "IDS_GSP_SigningDataTitle"
                            : workflow_.isCertification() ? "IDS_GSP_CertifyingDocTitle"
                                                          : "IDS_GSP_SigningDocTitle";
        SetRtkDialogTextFromResource(Dialog(), StringID(title));
        CreateWarningsSection();
        // The item's user data is set before its draw procedure, because CardDrawProc finds the
        // dialog through that data.
        if (TarvRtkItem card = Item("idH1")) {
            SuiteEntry<TarvRtkItemSuite::SetUserDataProc>(GetRtkItemSuite(),
                                                          TarvRtkItemSuite::kSetUserData)(card, this);
            SuiteEntry<TarvRtkItemSuite::SetDrawProcProc>(
                GetRtkItemSuite(), TarvRtkItemSuite::kSetDrawProc)(card, &CardDrawProc);
        }
        SetPictureButtonImage(Item("id_?"), kHelpImage, 16, 16, 0);
        Bind("id_?", kClick, &CGetSigningParamsDlg::OnIDHelp);
        Bind("idCi", kClick, &CGetSigningParamsDlg::OnShowCertificate);
        Bind("id_N", kChanged, &CGetSigningParamsDlg::OnIDChanged);
        FillIDList();
        CreateAppearanceSection();
        CreateLockSection();
        CreateCertificationSection();
        CreateOtherInfoSection();
        ApplyOKRule();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

void CGetSigningParamsDlg::DestroyItems() {
    try {
        bindings_.Clear();
        warningsIcon_.reset();
        preview_.reset();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

// Clearing cards_ leaves the pointers held by the pop-up's entries dangling, so FillIDList has to
// follow before SelectedCard is used again.
void CGetSigningParamsDlg::LoadDigitalIDs(bool refresh) {
    cards_.clear();
    workflow_.getDigitalIDs([&](const SigningWorkflow::DigitalID& id) { cards_.emplace_back(id); },
                            refresh);
}

// The IDs come first and the two commands last, an order OnIDChanged relies on. With two IDs the
// entries are 0 and 1 for the IDs, 2 for refresh and 3 for a new ID.
void CGetSigningParamsDlg::FillIDList() {
    TarvRtkItem list = Item("id_N");
    ClearPopup(list);
    // The loop takes references, since the address stored with the entry must be that of the
    // element in cards_ and not of a copy.
    for (IdCard& card : cards_)
        AppendPopupEntry(list, card.id.name.Text(), &card);
    if (!cards_.empty()) SelectPopupEntry(list, 0);
    ShowIDCard(cards_.empty() ? nullptr : &cards_.front(), true);
    AppendPopupEntry(list, CHxText(StringID("IDS_GSP_RefreshIDList")).Text());
    AppendPopupEntry(list, CHxText(StringID("IDS_GSP_NewID")).Text());
    RtkItemSuite_Entry35(&list, !cards_.empty());
}

// Null when nothing is selected and also for the refresh and new-ID entries, which are appended
// without data. Callers have to test for it.
IdCard* CGetSigningParamsDlg::SelectedCard() const {
    TarvRtkItem list = Item("id_N");
    return static_cast<IdCard*>(PopupEntryData(list, PopupIndex(list)));
}

// Makes the card's drawer anew at each call, then fits the password row and the issuer line to the
// card. A null card only hides the password row and asks for no redraw.
void CGetSigningParamsDlg::ShowIDCard(const IdCard* card, bool redraw) {
    TarvRtkItem password = Item("idPW"), issuer = Item("id_C");
    if (!card) {
        ShowFitted("idp_", false, passwordRow_);
        return;
    }
    try {
        // The cast is sound because the cards passed in are elements of cards_, which are not
        // const themselves.
        const_cast<IdCard*>(card)->MakeDrawer();
        ShowFitted("idp_", card->id.needsPassword != 0, passwordRow_);
        if (card->id.needsPassword) SetRtkItemUnits(password, u"");
        CHxText line(StringID("IDS_GSP_CertIssuer"));
        line.ReplaceToken("%s", PartyName(card->id.certificate, false));
        SetRtkItemText(issuer, line.Text());
        // The text card has an issuer line of its own: the dialog's line is not shown twice.
        ShowFitted("id_C", !card->drawer || card->Filled(), issuerLine_);
    } catch (...) {
        // A failure may come after some items were already changed, so they are all set again: no
        // password row, an issuer line with an empty name, and a redraw even if the caller wanted
        // none.
        CQvkError::Report(__LINE__, kSource);
        ShowNoteAlert(OwnerOf(HostWindow()), "IDS_SC_SelectDifferentID");
        ShowFitted("idp_", false, passwordRow_);
        CHxText line(StringID("IDS_GSP_CertIssuer"));
        line.ReplaceToken("%s", CHxText("", TextEncoding::PDFText));
        SetRtkItemText(issuer, line.Text());
        ShowFitted("id_C", true, issuerLine_);
        redraw = true;
    }
    if (redraw) {
        TarvRtkItem card = Item("idH1");
        RtkItemCall52(&card);
    }
}

void CGetSigningParamsDlg::ShowFitted(const char (&code)[5], bool show, FittedItem& state) {
    TarvRtkItem item = Item(code);
    // A change is due only when show equals hidden. A visible item (hidden false) asked to show
    // gives true != false and returns; asked to hide, it gives false != false and goes on.
    if (!item || show != state.hidden) return; // already so
    if (show)
        ShowRtkItemsAndFit({item}, state.room, {}, true);
    else
        state.room = HideRtkItemsAndFit({item}, {}, true);
    state.hidden = !show;
}

void CGetSigningParamsDlg::OnIDChanged() {
    try {
        TarvRtkItem list = Item("id_N");
        const int32_t n = PopupCount(list), s = PopupIndex(list);
        // The commands are known by their distance from the end. With two IDs n is 4, so 2
        // refreshes, 3 adds an ID, and 0 and 1 show a card.
        if (s == n - 2) {
            Refresh();
        } else if (s == n - 1) {
            AddNewID();
        } else {
            ShowIDCard(SelectedCard(), true);
            // The preview carries the chosen ID's name, so the same appearance is selected again
            // for the new ID.
            if (workflow_.hasAppearance()) SelectAppearance(appearanceIndex_);
        }
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

// The order matters: the cards are loaded, then the list is pointed at them, and only then do the
// appearance and the OK rule read the new state.
void CGetSigningParamsDlg::Refresh() {
    LoadDigitalIDs(true);
    FillIDList();
    if (workflow_.hasAppearance()) SelectAppearance(appearanceIndex_);
    ApplyOKRule();
    if (cards_.empty()) ShowNoteAlert(OwnerOf(HostWindow()), "IDS_LOGIN_NO_ID_FOR_SIGN_WARNING");
}

void CGetSigningParamsDlg::OnShowCertificate() {
    try {
        if (const IdCard* card = SelectedCard()) {
            CUIContext context;
            context.parent = HostWindow();
            ShowDialogCertificate(context, card->id.certificate);
        }
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

// OK needs at least one ID and, where a review is required, a finished one. With two IDs and a
// required review still open, the result is true && (false || false), so OK stays off. A data
// signature asks for no review.
void CGetSigningParamsDlg::ApplyOKRule() {
    const bool review = !workflow_.isDataSignature() && workflow_.requireWarningsReview();
    TarvRtkItem ok = ItemByID(1);
    RtkItemSuite_Entry35(&ok, !cards_.empty() && (!review || warningsReviewed_));
}

// Logs in to the selected ID and answers whether that worked. Only a login that answers 0 uses up
// a try; an empty password or a login that throws does not.
bool CGetSigningParamsDlg::CheckPassword() {
    const IdCard* card = SelectedCard();
    if (!card) return false;
    if (!card->id.needsPassword) return choices_.login(card->id, nullptr) != 0;
    osutil::SecretBytes password;
    ReadSecretField(Item("idPW"), password);
    // The field is emptied as soon as it was read, so a further try starts with an empty field
    // whatever the outcome.
    EmptySecretField(Item("idPW"));
    if (password.empty()) {
        ShowNoteAlert(OwnerOf(HostWindow()), "IDS_ErrPasswordRequiredForId");
        return false;
    }
    int32_t made = 0;
    try {
        made = choices_.login(card->id, &password);
    } catch (...) {
        password.Wipe();
        ShowNoteAlert(OwnerOf(HostWindow()), "IDS_ErrDigitalID_NotFound");
        // Refresh rebuilds cards_, so card points to nothing valid afterwards and the function has
        // to return at once.
        Refresh();
        return false;
    }
    password.Wipe();
    if (made) return true;
    // The count starts at kTries, 3: two wrong passwords leave 1, and the third brings it to 0 and
    // ends the dialog with -1.
    if (--passwordTries_ <= 0) CRtkDialogRef(Dialog()).EndModal(-1);
    ShowNoteAlert(OwnerOf(HostWindow()), "IDS_ErrPasswordInvalid");
    return false;
}

// An exception, such as one from a login without a password, is reported and counts as a failed
// check.
bool CGetSigningParamsDlg::Validate() {
    try {
        return CheckPassword();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
        return false;
    }
}

// A failing step is reported and the dialog still closes with OK; the failure is kept so that
// nothing is signed with the choices half written.
void CGetSigningParamsDlg::Commit() {
    try {
        CommitSteps();
    } catch (...) {
        commitFailed_ = true;
        CQvkError::Report(__LINE__, kSource);
    }
}

void CGetSigningParamsDlg::CommitSteps() {
    if (workflow_.isDataSignature()) return;
    choices_.setAppearanceIndex(appearanceIndex_);
    // The lock and a certification's permission both end in the field's certLevel, so only one of
    // the two is written for a request.
    if (!workflow_.isCertification()) {
        TarvRtkItem lock = Item("ldcb");
        choices_.setLockDocument(lock && RtkItemSuite_Entry93(&lock));
    }
    // A reasonItem_ of 0 means there is no item to read, and the request's reason is then not
    // touched.
    if (reasonItem_ != 0) choices_.setReason(ReasonText());
    if (workflow_.allowOtherInfo()) {
        choices_.setLocation(TrimmedTextOf(Item("oiLo")));
        choices_.setContactInfo(TrimmedTextOf(Item("oiCI")));
    }
    if (workflow_.isCertification()) choices_.setPermission(ChosenPermission());
    if (workflow_.showDocumentWarnings() && warningsResult_)
        choices_.setWarningsResult(warningsResult_);
}

void CGetSigningParamsDlg::OnIDHelp() {
    ShowHelpTopic("Dlg_SigningID", kSource);
}
void CGetSigningParamsDlg::OnAppearanceHelp() {
    ShowHelpTopic("Dlg_SigningAppearance", kSource);
}
void CGetSigningParamsDlg::OnLockHelp() {
    ShowHelpTopic("Dlg_SigningMDP", kSource);
}
void CGetSigningParamsDlg::OnCertificationHelp() {
    ShowHelpTopic("Dlg_SaveAsCertifiedDocument", kSource);
}
void CGetSigningParamsDlg::OnOtherInfoHelp() {
    ShowHelpTopic("Dlg_SigningOtherInfo", kSource);
}
