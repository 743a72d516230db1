// The certificate-request dialog and the mail dialog of a data export.
#include "FDFOpen/RequestDialogs.h"

#include "FDFDialogParts.h"

#include "ErrorReport.h"
#include "IconImages.h"
#include "RtkUtils.h"

#include "AlertRecord.h"

using namespace fdfdialogs;

namespace {

constexpr int32_t kFieldLength = 256, kBodyLength = 2048;
constexpr int32_t kIcon = TarvFourCC("icon"), kName = TarvFourCC("naET"),
                  kEmail = TarvFourCC("emET"), kInfo = TarvFourCC("info"),
                  kInclude = TarvFourCC("incC"), kMail = TarvFourCC("rad1"),
                  kSave = TarvFourCC("rad2"), kNote = TarvFourCC("note"),
                  kContactNote = TarvFourCC("conN"), kIncludeNote = TarvFourCC("sigT"),
                  kTo = TarvFourCC("to  "), kSubject = TarvFourCC("subj"),
                  kBody = TarvFourCC("body");
const char* const kIconName = "A_EmailInitiator_Lg_N.png";

void AttachIcon(CNukIconItem& icon, TarvRtkItem item) {
    // An item that the layout does not have is skipped without an error.
    if (!item) return;
    if (TarvRtkIcon image = LoadIconImage(kIconName)) icon.attach(item, image, false);
}

void FillField(TarvRtkItem item, const CHxText& text, int32_t length) {
    if (!item) return;
    RtkItemCall81(&item, length);
    SetText(item, text);
}

} // namespace

CRtkRequestInfo::CRtkRequestInfo() : CTarvRtkDialogMem("Dialog:certRequest") {}

void CRtkRequestInfo::CreateItems() {
    try {
        // Has to come before the radio buttons are set: without a mail program saving is the one
        // choice left, and Mail would otherwise be selected and then disabled.
        if (!HasSendMail()) saveFlag = 1;
        AttachIcon(icon_, ItemByID(kIcon));
        FillField(ItemByID(kName), name, kFieldLength);
        FillField(ItemByID(kEmail), email, kFieldLength);
        FillField(ItemByID(kInfo), contactInfo, kFieldLength);
        SetOn(ItemByID(kInclude), includeCertificate != 0);
        SetOn(ItemByID(kSave), saveFlag != 0);
        SetOn(ItemByID(kMail), saveFlag == 0);
        if (!HasSendMail()) {
            EnableRtkItem(ItemByID(kMail), false);
            SetText(ItemByID(kMail), Str("IDS_DataRequestInfo_SendMailNotAvailable"));
        }
        SetTextAndFit(ItemByID(kNote), Str("IDS_DataRequestInfo_Note"));
        SetTextAndFit(ItemByID(kContactNote), Str("IDS_DataRequestInfo_ContactInfoNote"));
        SetTextAndFit(ItemByID(kIncludeNote), Str("IDS_DataRequestInfo_IncludeNote"));
    } catch (...) {
        CQvkError::Report(116, "CRtkRequestInfo");
    }
}

// Reads the items into the pending fields, so a refused input leaves the public ones untouched. An
// e-mail address is required, plus either a name or the included certificate: an address alone
// fails, an address with the certificate ticked passes, a name without an address fails.
bool CRtkRequestInfo::Validate() {
    pendingName_ = ItemText(ItemByID(kName));
    pendingEmail_ = ItemText(ItemByID(kEmail));
    pendingInfo_ = ItemText(ItemByID(kInfo));
    pendingInclude_ = IsOn(ItemByID(kInclude)) ? 1 : 0;
    // Derived from the Mail button: anything but Mail switched on counts as saving to a file.
    pendingSave_ = IsOn(ItemByID(kMail)) ? 0 : 1;
    bool passes;
    if (Blank(pendingEmail_))
        passes = false;
    else if (!Blank(pendingName_))
        passes = true;
    else
        passes = pendingInclude_ != 0; // the certificate carries the name
    if (!passes) QuickOKAlertFromID(nullptr, Id("IDS_DataRequestInfo_WarningMissingFields"), nullptr, 2, 0);
    return passes;
}

// Takes over the values read by the last Validate and does not look at the items again, so
// Validate must have run before.
void CRtkRequestInfo::Commit() {
    name = pendingName_;
    email = pendingEmail_;
    contactInfo = pendingInfo_;
    includeCertificate = pendingInclude_;
    saveFlag = pendingSave_;
}

bool RunRtkRequestInfoDialog(CRtkRequestInfo& dialog) {
    // Any way of closing other than kOK gives false, and the caller then ignores the dialog's
    // fields.
    return RunFromResource(dialog, "rtkDataRequestPrelim", 20224, "CRtkRequestInfo") == kOK;
}

CRtkDataRequest::CRtkDataRequest() : CTarvRtkDialogMem("Dialog:certRequest") {}

void CRtkDataRequest::CreateItems() {
    try {
        AttachIcon(icon_, ItemByID(kIcon));
        // A prefix without text is replaced by an empty one, so the generic sentence is always
        // appended to a valid text.
        CHxText note(notePrefix.Text() ? notePrefix : CHxText());
        note.Append(Str("IDS_DataEMail_Generic").Text());
        SetTextAndFit(ItemByID(kNote), note);
        FillField(ItemByID(kTo), recipient, kFieldLength);
        FillField(ItemByID(kSubject), subject, kFieldLength);
        FillField(ItemByID(kBody), body, kBodyLength);
    } catch (...) {
        CQvkError::Report(87, "CRtkDataRequest");
    }
}

// There is no Validate step here, so the items are read directly and blank input is accepted. If
// reading fails partway, the error is reported and the fields not yet read keep the values they
// were given before the run.
void CRtkDataRequest::Commit() {
    try {
        recipient = ItemText(ItemByID(kTo));
        subject = ItemText(ItemByID(kSubject));
        body = ItemText(ItemByID(kBody));
    } catch (...) {
        CQvkError::Report(130, "CRtkDataRequest");
    }
}

bool RunRtkDataRequestDialog(CRtkDataRequest& dialog) {
    return RunFromResource(dialog, "rtkDataRequest", 20223, "CRtkDataRequest") == kOK;
}
