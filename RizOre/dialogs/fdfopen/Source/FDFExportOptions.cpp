// How exported FDF data is delivered, and whether it is signed.
#include "FDFOpen/FDFOpenDialogs.h"

#include "FDFDialogParts.h"

#include "ErrorReport.h"

using namespace fdfdialogs;

namespace {

constexpr int32_t kType = TarvFourCC("type"), kNote = TarvFourCC("tNot"),
                  kMail = TarvFourCC("rad1"), kSave = TarvFourCC("rad2"),
                  kSign = TarvFourCC("sign"), kSignNote = TarvFourCC("sigT");

} // namespace

CRtkFDFExportOptions::CRtkFDFExportOptions() : CTarvRtkDialogMem("Dialog:FDFExportOptions") {}

void CRtkFDFExportOptions::CreateItems() {
    try {
        const bool mail = HasSendMail();
        if (!mail) saveFlag = 1;
        SetTextAndFit(ItemByID(kType), typeText);
        if (!Blank(noteText)) SetTextAndFit(ItemByID(kNote), noteText);
        SetOn(ItemByID(kSave), saveFlag != 0);
        SetOn(ItemByID(kMail), saveFlag == 0);
        if (!mail) {
            EnableRtkItem(ItemByID(kMail), false);
            SetText(ItemByID(kMail), Str("IDS_DataRequestInfo_SendMailNotAvailable"));
        }
        if (signOptionShown) {
            SetOn(ItemByID(kSign), signFlag != 0);
            SetTextAndFit(ItemByID(kSignNote), Str("IDS_FDFExportOption_SignNote"));
        }
    } catch (...) {
        CQvkError::Report(__LINE__, "CRtkFDFExportOptions");
    }
}

void CRtkFDFExportOptions::Commit() {
    if (signOptionShown) signFlag = IsOn(ItemByID(kSign)) ? 1 : 0;
    saveFlag = IsOn(ItemByID(kSave)) ? 1 : 0;
}

bool RunRtkFDFExportOptionsDialog(CRtkFDFExportOptions& dialog) {
    return RunFromResource(dialog, "rtkFDFExportOptions", dialog.signOptionShown ? 20218 : 20217,
                           "CRtkFDFExportOptions") != kCancel;
}
