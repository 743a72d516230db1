// The dialog of an opened FDF that asks for the user's data and may carry one contact.
#include "FDFOpen/FDFOpenDialogs.h"

#include "FDFDialogParts.h"
#include "FDFImportCall.h"

#include "AlertRecord.h"
#include "CQelObj.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "HostAccess.h"
#include "ReportException.h"

#include <RizOre/Export/CDataExport.h>
#include <RizOre/Callbacks/ChooseSecurityHandler.h>
#include <RizOreDialogs/HandlerSessionScope.h>

using namespace fdfdialogs;

namespace {

const char* const kSource = "CRtkFDFOpenExport";
constexpr int32_t kSenderName = TarvFourCC("or1T"), kSenderEMail = TarvFourCC("or2T"),
                  kImportText = TarvFourCC("impT"), kImport = TarvFourCC("impB"),
                  kExportText = TarvFourCC("expT"), kExport = TarvFourCC("expB");
constexpr int32_t kQuestionIcon = 4;
const char* const kNoEMailKey = "qvkline:NoEMail";

// The text in the viewer's 8-bit encoding (packet identifiers are ASCII).
std::string Bytes(const CHxText& t) {
    // Blank text gives an empty string, and so does a null byte pointer below, which std::string
    // could not be built from.
    if (Blank(t)) return {};
    int32_t n = 0;
    const char* bytes = t.GetBytesRef(&n, TextEncoding::Viewer8Bit);
    return std::string(bytes ? bytes : "", bytes ? n : 0);
}

} // namespace

// The flags are the inverse of the arguments: a part that is not pending starts as done (1), so
// that Validate and the final result of the run do not wait for it.
CRtkFDFOpenExport::CRtkFDFOpenExport(const CFDF* fdf, TarvSecurityHandlerRec* handler,
                                     void* engine, bool requestPending, bool importPending)
    : CTarvRtkDialogMem("Dialog:fdfOpenExport"), requestAnswered(requestPending ? 0 : 1),
      importDone(importPending ? 0 : 1), handler_(handler), engine_(engine), fdf_(fdf) {}

// Runs after resourceID is chosen, because the layout decides which of the two buttons get a click
// handler. Fill reports its own errors, so the buttons are wired even when filling the texts
// failed.
void CRtkFDFOpenExport::CreateItems() {
    try {
        Fill();
        if (resourceID != kImportOnly)
            handlers_.Add(this, Dialog(), kExport, kClick, &CRtkFDFOpenExport::OnExport);
        if (resourceID != kRequestOnly)
            handlers_.Add(this, Dialog(), kImport, kClick, &CRtkFDFOpenExport::OnImport);
    } catch (...) {
        CQvkError::Report(136, kSource);
    }
}

void CRtkFDFOpenExport::Fill() {
    try {
        // The signer names a signed FDF: validated here without the properties it would show.
        if (fdf_->HasSignature() && !fdf_->HasValidationStatus()) fdf_->ValidateFDFSignature(false);
        CHxText name = fdf_->GetSenderName();
        NormalizeFDFDisplayText(name);
        CHxText address = fdf_->GetString("EMail");
        // The sender's address is taken from the first source that has one: the FDF's own field,
        // then the request, then import 0. The count is checked first so that index 0 exists.
        if (Blank(address)) address = fdf_->GetRequestEMail();
        if (Blank(address) && fdf_->CountImports() > 0) address = fdf_->GetImportEMail(0);
        // The name itself stays blank when unknown, because each use has its own substitute:
        // IDS_UNKNOWN in the name field here, IDS_TheSender inside the import sentence below.
        SetText(ItemByID(kSenderName), Blank(name) ? Str("IDS_UNKNOWN") : name);
        if (!Blank(address)) SetText(ItemByID(kSenderEMail), address);
        if (resourceID != kRequestOnly) {
            CHxText note = Str("IDS_FDFOpenDialogImport_ContactName");
            note.ReplaceToken("%sNAME%", Blank(name) ? Str("IDS_TheSender") : name);
            note.Append(Str("IDS_FDFOpenDialogImport_OnceTrusted").Text());
            SetTextAndFit(ItemByID(kImportText), note);
        }
        if (resourceID != kImportOnly) {
            const TarvAtom delivery = fdf_->GetRequestReturnMethod();
            const TarvAtom kind = fdf_->GetRequestSubtype();
            CHxText explanation, label;
            // Only EMail and URL delivery have texts. With any other method both explanation and
            // label stay blank, and the checks below leave the items with the text they already
            // had.
            if (delivery == QelAtom("EMail")) {
                explanation = Str("IDS_FDFOpenExportEMail");
                CHxText to = fdf_->GetRequestEMail();
                if (Blank(to)) to = fdf_->GetString("EMail");
                explanation.ReplaceToken("%sADDRESS%", Blank(to) ? CHxText() : to);
                label = Str("IDS_BUTTON_FDFOpenExportEMail");
            } else if (delivery == QelAtom("URL")) {
                explanation = Str("IDS_FDFOpenExportURL");
                CHxText url = fdf_->GetRequestURL();
                explanation.ReplaceToken("%sADDRESS%", Blank(url) ? CHxText() : url);
                label = Str("IDS_BUTTON_FDFOpenExportWeb");
            }
            if (!Blank(explanation)) {
                // Both delivery texts share this token, so it is filled once after the branch. A
                // CMS request by EMail, for instance, gets the address first and then
                // IDS_FDFDataType_MyContact.
                explanation.ReplaceToken(
                    "%sDATATYPE%", Str(kind == QelAtom("CMS")           ? "IDS_FDFDataType_MyContact"
                                       : kind == QelAtom("DirSettings") ? "IDS_FDFDataType_DirSettings"
                                                                        : "IDS_UNKNOWN"));
                SetTextAndFit(ItemByID(kExportText), explanation);
            }
            if (!Blank(label)) SetText(ItemByID(kExport), label);
        }
    } catch (...) {
        ReportException(static_cast<uint32_t>(Id("IDS_ErrContextFDFCMSImport")), 244, kSource);
    }
}

// A subtype other than CMS or DirSettings does nothing, and the request stays unanswered. Errors
// are reported here and leave the dialog open.
void CRtkFDFOpenExport::OnExport() {
    try {
        const TarvAtom kind = fdf_->GetRequestSubtype();
        if (kind == QelAtom("CMS"))
            SendOwnContact();
        else if (kind == QelAtom("DirSettings"))
            ExportDirSettings();
    } catch (...) {
        ReportException(static_cast<uint32_t>(Id("IDS_ErrContextFDFCMSImport")), 262, kSource);
    }
}

void CRtkFDFOpenExport::SendOwnContact() {
    const TarvAtom delivery = fdf_->GetRequestReturnMethod();
    // Delivery becomes the destination code: EMail gives 5, URL gives 6, anything else 0. EMail
    // without a mail program turns 5 into 4, and then neither recipient branch below applies, so
    // the recipient keeps its default.
    uint32_t code = delivery == QelAtom("EMail") ? 5 : delivery == QelAtom("URL") ? 6 : 0;
    if (code == 5 && !HasSendMail()) {
        code = 4;
        // A stored answer of 1 skips the question and goes straight on with code 4.
        if (ReadStoredAlertAnswer(kNoEMailKey) != 1) {
            CAlertRecord a;
            CAlertScope scope(a);
            AlertSetIcon(a, kQuestionIcon);
            AlertSetMessageFromID(a, Id("IDS_FDFExport_SendMailNotAvailable"));
            AlertSetButtonLabelFromID(a, 1, Id("IDS_BUTTON_SaveAs"));
            AlertUseButton(a, 2);
            AlertUseCheckBox(a, false);
            const int32_t pressed = AlertShow(a, nullptr);
            if (AlertCheckBoxValue(a)) StoreAlertAnswer(kNoEMailKey, 1);
            // Button 1 is Save As; any other result gives up the export and leaves the request
            // unanswered.
            if (pressed != 1) return;
        }
    }
    CertExportRequest r;
    CHxCab data;
    // The cab has to exist before its handle is put in the request. The local data object also has
    // to live until GetOwnContactInfo returns.
    data.EnsureCab();
    r.dataKind = 1;
    r.data = data.Cab();
    r.requestConfirmed = 1;
    r.destination = code;
    r.identifier = Bytes(fdf_->ReadPacketID());
    if (code == 5) {
        r.recipient = fdf_->GetRequestEMail();
        if (Blank(r.recipient)) r.recipient = fdf_->GetString("EMail");
    } else if (code == 6) {
        r.recipient = fdf_->GetRequestURL();
    }
    // The request counts as answered only on success, so after a failed or cancelled export
    // Validate still warns on closing.
    if (GetOwnContactInfo(r)) requestAnswered = 1;
}

void CRtkFDFOpenExport::ExportDirSettings() {
    TarvSecurityHandlerRec* h =
        ChooseSecurityHandler("exportDirSettings", "Handlers:Directory",
                              "IDS_FDFOpenExportDirHandlerOperation", true, nullptr, kTarvNullAtom,
                              nullptr);
    if (!h)
        throw general_error(static_cast<uint32_t>(Id("IDS_ErrFeatureNotSupported")), kSource,
                            __LINE__);
    // Nothing is exported for such a request here: the session is opened and closed again,
    // and the request stays unanswered.
    HandlerSessionScope scope(h, h->engine, nullptr, 16, true);
}

// Operation, preference key, session mode and kind keep the defaults of FDFImportCall, which
// describe a contact import. A null handler_ makes ImportThroughHandler ask for one. Only the
// answer 1 marks the import done; 0, for example, leaves it pending without an error.
void CRtkFDFOpenExport::OnImport() {
    try {
        FDFImportCall call;
        call.handler = handler_;
        call.engine = engine_;
        if (ImportThroughHandler(call, fdf_->GetImports()) == 1) importDone = 1;
    } catch (...) {
        ReportException(static_cast<uint32_t>(Id("IDS_ErrContextFDFCMSImport")), 430, kSource);
    }
}

// Warns before the dialog closes with the request unanswered. Button 2 (Resume) returns false and
// keeps the dialog open; any other result lets it close. If the alert itself fails the answer is
// true, so the user is not stuck in the dialog.
bool CRtkFDFOpenExport::Validate() {
    if (requestAnswered) return true;
    try {
        CAlertRecord a;
        CAlertScope scope(a);
        AlertSetIcon(a, kQuestionIcon);
        AlertSetMessageFromID(a, Id("IDS_ExportEMailWarning"));
        AlertSetButtonLabelFromID(a, 1, Id("IDS_BUTTON_DoNotSend"));
        AlertSetButtonLabelFromID(a, 2, Id("IDS_BUTTON_Resume"));
        return AlertShow(a, nullptr) != 2;
    } catch (...) {
        return true;
    }
}

// Needs a dialog with an FDF that holds a request, an import or both, and throws otherwise. Picks
// the layout from what is left to do, runs the dialog and returns true once both parts are done.
bool RunRtkFDFOpenExportDialog(CRtkFDFOpenExport& dialog) {
    const CFDF* fdf = dialog.Fdf();
    if (!fdf) throw HxUtil::CErr(kSource, 86);
    const TarvAtom kind = fdf->GetRequestSubtype();
    const int32_t imports = fdf->CountImports();
    if (kind == kTarvNullAtom && imports == 0) throw HxUtil::CErr(kSource, 92);
    dialog.resourceID = CRtkFDFOpenExport::kBoth;
    // A request answered already leaves nothing of the request part to show.
    if ((kind == kTarvNullAtom || dialog.requestAnswered) && !dialog.importDone) {
        dialog.resourceID = CRtkFDFOpenExport::kImportOnly;
        // The hidden part is marked done so that it neither triggers the warning in Validate nor
        // holds back the result. An FDF with one import and no request thus gets kImportOnly with
        // requestAnswered 1, and the result depends on importDone alone.
        dialog.requestAnswered = 1;
    } else if ((imports == 0 || dialog.importDone) && !dialog.requestAnswered) {
        // An import already done leaves nothing of the import part to show.
        dialog.resourceID = CRtkFDFOpenExport::kRequestOnly;
        dialog.importDone = 1;
    }
    RunFromResource(dialog, "rtkFDFOpenRequest", dialog.resourceID, kSource);
    return dialog.requestAnswered && dialog.importDone;
}
