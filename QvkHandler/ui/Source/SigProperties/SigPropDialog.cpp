/*
 * Runs the tabbed signature-properties dialog and carries out what the user chose in it.
 * ShowSigPropDialog, registered as a hook, unpacks a request into document, field, session and
 * cabinets and passes them to Run, which builds the dialog on the stack and shows it modally. The
 * tabs read the dialog's shared state through a pointer to it. A button handler stores its choice
 * in result_ and ends the dialog. ShowSigPropDialog then turns the result into request->mode, and
 * for result 2 has the signature validated again once the dialog is gone.
 */
#include "SigPropDialog.h"

#include "CaughtFailure.h"
#include "SigPropTabs.h"

#include "QvkHandler/SigPropDialogs.h"
#include "SigPropHook.h"

#include "CPDDoc.h"
#include "CWyDoc.h"
#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <iterator>
#include <HxUtil/Exception.h>
#include <RizOreDialogs/DialogSuiteCalls.h>
#include <RizOreDialogs/SigStatusIcons.h>
#include <TarvCabHFT.h>
#include <TarvSigAppearance.h>
#include <TarvSigProperties.h>

namespace {

constexpr const char* kSource = "QvkHandlerSigPropDlg";
constexpr int32_t kMultiPanelResource = 20120;
constexpr int32_t kClick = 5;
// These items belong to the dialog itself and not to a tab, so CollectFixedItems adds them by
// hand.
constexpr int32_t kHeaderIcon = TarvFourCC("i1Su"), kHeaderText = TarvFourCC("s1Su"),
                  kTabs = TarvFourCC("Tabs");
// Key and type name under which the results cabinet holds the verification session's pointer; the
// lookup passes both.
constexpr const char* kVerSession = "QvkHandler:HxPKIVerSession";
constexpr const char* kVerSessionType = "HxPKI::IDocVerSession*";

// Header titles by "ORVQ:sigIconState"; the icons are the state's status images.
constexpr const char* kHeaderTitles[14] = {
    "IDS_SigValIconPropTitleBlank",       "IDS_SigValIconPropTitleUnknown",
    "IDS_SigValIconPropTitleInvalid",     "IDS_SigValIconPropTitleUnknown",
    "IDS_SigValIconPropTitleUnknown",     "IDS_SigValIconPropTitleValid",
    "IDS_SigValIconPropTitleValid",       "IDS_SigValIconPropTitleValid",
    "IDS_SigValIconPropTitleAuthUnknown", "IDS_SigValIconPropTitleAuthInvalid",
    "IDS_SigValIconPropTitleAuthUnknown", "IDS_SigValIconPropTitleAuthUnknown",
    "IDS_SigValIconPropTitleAuthValid",   "IDS_SigValIconPropTitleAuthValid",
};

// The tabs in the order of their bits.
std::unique_ptr<SigPropTabBase> MakeTab(uint32_t bit, SigPropDialogImpl* d, bool docTitle) {
    // Expects a single bit from 0x01 to 0x20, as the constructor's loop supplies, so the default
    // case stands for 0x20, the error tab. docTitle affects nothing but the title of the data tab.
    switch (bit) {
    case 0x01:
        return std::make_unique<CSummaryTab>(d, StringTableNumber("IDS_TABBEDSIGPROP_SUMMARYHEADER"));
    case 0x02:
        return std::make_unique<CDataTab>(
            d, StringTableNumber(docTitle ? "IDS_TABBEDSIGPROP_DOCMOD_HEADER"
                                          : "IDS_TABBEDSIGPROP_DATAMOD_HEADER"));
    case 0x04:
        return std::make_unique<CSignerTab>(d, StringTableNumber("IDS_TABBEDSIGPROP_SIGNERIDHEADER"));
    case 0x08:
        return std::make_unique<CTimeTab>(d, StringTableNumber("IDS_TABBEDSIGPROP_TIMESTAMP_HEADER"));
    case 0x10:
        return std::make_unique<CLegalTab>(d, StringTableNumber("IDS_TABBEDSIGPROP_LEGAL_HEADER"));
    default:
        return std::make_unique<CErrorTab>(d, StringTableNumber("IDS_HXPKIERR_VERIFICATIONERR"));
    }
}

// A null cabinet counts as lacking the key, so ShowSigPropDialog can test both of its cabinets
// without checking them first.
bool HasKey(TarvCab cab, const char* key) {
    if (!cab) return false;
    CHxCab c = CHxCab::Borrow(cab);
    const bool has = c.HasKey(key);
    return has;
}

} // namespace

const char* SigPropHeaderIcon(int32_t state) {
    return SigStatusIcon(state);
}
// Returns null outside 0 to 13; FillHeader rejects such states before it asks.
const char* SigPropHeaderTitle(int32_t state) {
    return state >= 0 && state < 14 ? kHeaderTitles[state] : nullptr;
}

SigPropDialogImpl::SigPropDialogImpl(int32_t title, TarvPDDoc doc, CQelObj f, CQelObj sig,
                                     CHxCab st, CHxCab res, CHxCab props, CHxCab certs,
                                     HxPKI::IDocVerSession* s, uint16_t noReval, uint32_t start,
                                     uint32_t tabMask)
    : titleID(title), document(doc), field(f), sigDict(sig), state(st), results(res),
      properties(props), certificates(certs), session(s), noRevalidate(noReval),
      startMask(start) {
    const bool docTitle = document && field.GetType() == kQelDict;
    // Walks the six bits upwards, so the tabs stand in bit order whatever the mask. A tab that
    // finds itself not applicable is dropped at once.
    for (uint32_t bit = 0x01; bit <= 0x20; bit <<= 1) {
        if (!(tabMask & bit)) continue;
        std::unique_ptr<SigPropTabBase> tab = MakeTab(bit, this, docTitle);
        if (tab->IsApplicable()) tabs_.push_back(std::move(tab));
    }
    // This flag and the three below are set after the tabs exist. A tab's constructor and
    // IsApplicable must therefore rely on the members from the initializer list and not on these.
    fieldInDocument = docTitle;
    if (!state.IsEmpty()) {
        data = state.GetBool("data", false);
        fdf = state.GetBool("fdf", false);
        certification = state.GetBool("auth", false);
    }
}

// The tabs keep a pointer to this dialog, so they go first, while the handlers and the header icon
// still exist.
SigPropDialogImpl::~SigPropDialogImpl() {
    tabs_.clear();
    handlers_.Clear();
    headerIcon_.reset();
}

int32_t SigPropDialogImpl::Run(int32_t title, TarvPDDoc doc, CQelObj f, CQelObj sig, CHxCab st,
                               CHxCab res, CHxCab props, CHxCab certs, HxPKI::IDocVerSession* s,
                               uint16_t noReval, uint32_t start, uint32_t tabMask) {
    // Refuses a missing title or state, empty masks, and a start tab outside the tab mask. The 0
    // returned is neither of the two choices, so ShowSigPropDialog treats it as a plain close.
    if (title <= 0 || st.IsEmpty() || !start || !tabMask || !(start & tabMask)) return 0;
    SigPropDialogImpl d(title, doc, f, sig, st, res, props, certs, s, noReval, start, tabMask);
    return d.DoModal();
}

int32_t SigPropDialogImpl::DoModal() {
    // pages_ holds bare pointers to tabs owned by tabs_, so tabs_ must not change while the dialog
    // runs.
    pages_.clear();
    for (auto& t : tabs_)
        pages_.push_back(t.get());
    CTabbedDialog::Run(kMultiPanelResource, pages_.data(), static_cast<uint32_t>(pages_.size()), 0);
    // The outcome is the result_ that a button handler stored, not what the base class's Run
    // returns.
    return result_;
}

// Gives the position of the lowest set bit: 0x01 gives 0 and 0x10 gives 4. With a zero mask the
// loop would never meet a set bit, hence the throw first.
uint32_t SigPropDialogImpl::InitialPage() {
    if (!startMask) throw HxUtil::CErr(kSource, __LINE__);
    uint32_t index = 0;
    while (!(startMask & (1u << index)))
        ++index;
    return index;
}

// Lists what a fit has to treat as fixed: the items of every tab but the calling one, then the
// dialog's own. The tabs share one dialog, so a fit on one pane would otherwise disturb the
// others. With nullptr, as for the header, no tab is left out.
std::vector<int32_t> SigPropDialogImpl::CollectFixedItems(const CSigPropTabIFace* calling) {
    std::vector<int32_t> ids;
    for (auto& t : tabs_)
        if (static_cast<const CSigPropTabIFace*>(t.get()) != calling) t->AddItemIDs(ids);
    for (int32_t id : {kHeaderIcon, kHeaderText, kTabs, 1, 2})
        ids.push_back(id);
    // The 0 must stay last, after all the real ids.
    ids.push_back(0);
    return ids;
}

void SigPropDialogImpl::SetItemTextAndFit(const CSigPropTabIFace* calling, int32_t item,
                                          const CHxText& text) {
    SetRtkItemTextAndFit(ItemByID(item), text.Text(), CollectFixedItems(calling), false, false);
}

// Collects the items first and hides them in a single call, so they are treated as one band and
// not closed up one after another.
void SigPropDialogImpl::HideItemsAndFit(const CSigPropTabIFace* calling,
                                        std::initializer_list<int32_t> items) {
    std::vector<TarvRtkItem> band;
    for (int32_t id : items)
        band.push_back(ItemByID(id));
    HideRtkItemsAndFit(band, CollectFixedItems(calling), false);
}

// Asks the tabs in their display order. Icon and text start afresh for each tab, and a tab that
// returns false adds no line.
void SigPropDialogImpl::CollectSummaryLines(std::vector<SigPropSummaryLine>& lines) {
    for (auto& t : tabs_) {
        const char* icon = nullptr;
        CHxText text;
        if (t->GetSummaryLine(icon, text)) lines.emplace_back(icon, text);
    }
}

bool SigPropDialogImpl::IsFormTemplate() const {
    // The forms plug-in must be present before its function table is used; without it, or without
    // a document, the answer is no.
    if (!document || !SigPropHasXFA()) return false;
    return HX_HOST_CALL(kSource, HostEntry<TarvXFAForms::IsFormTemplateProc>(
                                     gXFAHFT, TarvXFAForms::kIsFormTemplate)(document)) != 0;
}

void SigPropDialogImpl::CreateItems() {
    SetRtkDialogText(Dialog(), CHxText(static_cast<uint16_t>(titleID)).Text());
    // The base class creates its items before this class adds its own handler and header.
    CTabbedDialog::CreateItems();
    handlers_.Add(this, Dialog(), 1, kClick, &SigPropDialogImpl::OnValidate);
    // A header that cannot be filled is reported and the dialog still opens; the state of the
    // validate button below is set either way.
    try {
        FillHeader();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
    // Item 1 is the button that runs OnValidate. It needs a field in a document, because the later
    // validation takes both.
    TarvRtkItem validate = ItemByID(1);
    RtkItemSuite_Entry35(&validate, noRevalidate == 0 && fieldInDocument);
}

void SigPropDialogImpl::FillHeader() {
    const int32_t iconState = state.GetInt("ORVQ:sigIconState", 1);
    // An icon state outside 0 to 13 leaves the header untouched. A missing key reads as 1, the
    // "unknown" title.
    if (iconState < 0 || iconState > 13) return;
    headerIcon_ = std::make_unique<CRtkIconDrawer>(ItemByID(kHeaderIcon));
    headerIcon_->SetBundleImage(SigPropHeaderIcon(iconState), true);
    CHxText sentence = SigPropStr(SigPropHeaderTitle(iconState));
    CHxText name;
    // The signer's name is sought in the session first and then in the results cabinet; each
    // further source is tried while the name is still not available.
    SigProp_SessionSignerName(name, session);
    if (SigProp_IsNotAvailable(name)) SigProp_CabSignerName(name, &results);
    // Before validation neither knows the signer: the name the tabs show, from the signature
    // dictionary, rather than "not available" above a field that shows it.
    if (SigProp_IsNotAvailable(name)) SigProp_GetSignerName(name, *this);
    sentence.ReplaceToken("%sNAME%", name);
    if (certification)
        sentence.ReplaceToken("%sDATA%", SigPropStr(IsFormTemplate() ? "IDS_FormTemplate" : "IDS_Document"));
    SetItemTextAndFit(nullptr, kHeaderText, sentence);
}

void SigPropDialogImpl::DestroyItems() {
    // The handlers and icon drawer are released before the base class destroys its items. An error
    // here is reported, and the base class still gets its turn.
    try {
        handlers_.Clear();
        headerIcon_.reset();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
    CTabbedDialog::DestroyItems();
}

// Records the wish and closes. The validation itself is run by ShowSigPropDialog, after the dialog
// object is destroyed.
void SigPropDialogImpl::OnValidate() {
    result_ = 2;
    EndDialog(1);
}

// request->mode works both ways. On entry 2 asks for the legal tab; on return 0 means nothing to
// do, 1 validated again and 3 view the signed version.
void ShowSigPropDialog(PropertiesRequest* request) {
    TarvPDDoc document = nullptr;
    CQelObj field, sigDict;
    uint16_t noRevalidate = static_cast<uint16_t>(request->reserved5);
    // For this kind of request, request->document points to a TarvSigSummaryRec holding document
    // and field, not to a document, so it must not be cast before this test.
    const bool fieldKind = request->two == 1 && request->document;
    if (fieldKind) {
        const auto* rec = reinterpret_cast<const TarvSigSummaryRec*>(request->document);
        document = rec->document;
        field = CQelObj(rec->field);
        if (field.GetType() == kQelDict && field.DictKnown(QelAtom("V")))
            sigDict = field.Get(QelAtom("V"));
        // A view that reports a viewer state turns revalidation off, which disables the validate
        // button and the data tab's button for the signed version.
        if (document && !noRevalidate) {
            CWyDoc view = CPDDoc(document).GetWyDoc();
            if (view.Doc() && view.QueryViewerState()) noRevalidate = 1;
        }
    }
    // Stays null when the request has no results cabinet; the tabs must cope with that, as
    // DigestVerdict does by answering -1.
    HxPKI::IDocVerSession* session = nullptr;
    if (request->valueTexts)
        session = static_cast<HxPKI::IDocVerSession*>(HX_HOST_CALL(
            kSource, HostEntry<TarvCabEntry::GetPointerProc>(gHxExtraHFT, TarvCabEntry::kGetPointer)(
                         request->valueTexts, kVerSession, kVerSessionType)));
    const uint32_t startMask = request->mode == 2 ? 0x10 : 0x01;
    int32_t result = 0;
    {
        // The signature layer hands the signature's state (the "ORVQ:" keys, "idPriv", "auth")
        // in one of its two signature cabinets: the one that carries the icon state.
        const bool swapped = !HasKey(request->sigInfo, "ORVQ:sigIconState") &&
                             HasKey(request->properties, "ORVQ:sigIconState");
        // These cabinets live in an inner block, so they are gone before the validation below
        // starts.
        CHxCab state(swapped ? request->properties : request->sigInfo),
            properties(swapped ? request->sigInfo : request->properties),
            results(request->valueTexts), certificates(request->certificates);
        // 0x3F allows all six tabs and so contains either start mask, which Run requires.
        result = SigPropDialogImpl::Run(StringTableNumber("IDS_SIGPROPDIALOG_DEFAULT"), document,
                                        field, sigDict, state, results, properties, certificates,
                                        session, noRevalidate, startMask, 0x3F);
    }
    if (result == 1) {
        request->mode = 3;
        return;
    }
    if (result != 2) {
        request->mode = 0;
        return;
    }
    // Document and field are filled in for this kind alone, so there would be nothing to validate
    // otherwise.
    if (!fieldKind) return;
    try {
        HX_HOST_CALL(kSource, HostEntry<TarvSigProperties::ValidateAgainProc>(
                                  gTelvorHFT, TarvSigProperties::kValidateAgain)(
                                  document, field.Value(), 0));
        // Set after the call has returned, so mode 1 is never reported for a validation that
        // raised.
        request->mode = 1;
    } catch (...) {
        // A validation that raised did not validate: the failure is told and nothing follows.
        request->mode = 0;
        // Reporting can raise as well. It is caught and logged here, so that this failure does not
        // reach the caller of the hook.
        try {
            CQvkError::Report(__LINE__, kSource, document);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reporting the failed validation");
        }
    }
}

// Nothing here calls ShowSigPropDialog directly; it is reached through this hook, so this must run
// before the first request.
void QvkHandler::InstallSignatureProperties() {
    SetSigPropDialogProc(&ShowSigPropDialog);
}
