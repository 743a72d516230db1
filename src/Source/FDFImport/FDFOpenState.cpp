/*
 * Takes the user through the contents of an opened FDF: its imports, its directory settings, and a
 * request or single entry. Run counts these once and then loops, handling one kind per pass, until
 * nothing is left (1) or a dialog declines (0). The dialogs are reached through one shared
 * pointer, which SetFDFOpenDialogs must set before a run needs them. OnFDFOpened does the same for
 * a file given by its path.
 */
#include "FDFOpenState.h"

#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "ReportException.h"
#include "StringTable.h"

#include <TarvUiAlert.h>

namespace {

const char* const kSource = "CFDFOpenState";
const char* const kObserver = "CFDFObserver";

IFDFOpenDialogs* gDialogs = nullptr;

uint32_t Message(const char* key) {
    return static_cast<uint32_t>(StringTableNumber(key));
}

[[noreturn]] void Fail(const char* key, int32_t line) {
    throw general_error(Message(key), kSource, line);
}

IFDFOpenDialogs& Dialogs() {
    if (!gDialogs) Fail("IDS_ErrFDFImportFailed", __LINE__);
    return *gDialogs;
}

} // namespace

// Returns the previous dialogs so that a caller can put them back. The pointer is not owned here
// and must outlive its use.
IFDFOpenDialogs* SetFDFOpenDialogs(IFDFOpenDialogs* dialogs) {
    IFDFOpenDialogs* old = gDialogs;
    gDialogs = dialogs;
    return old;
}

int32_t ShowFDFAlert(uint32_t messageId, uint16_t buttonSet) {
    return ShowFDFAlert(CHxText(static_cast<uint16_t>(messageId)), buttonSet);
}

int32_t ShowFDFAlert(const CHxText& message, uint16_t buttonSet) {
    TarvAlertRecord alert{};
    alert.size = sizeof alert;
    alert.icon = buttonSet == 3 ? 4 : 2;
    alert.message = message.Text();
    alert.buttonSet = buttonSet;
    return HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::ShowAlertProc>(
                                     gTarvViewHFT, TarvUiAlert::kShowAlert)(&alert));
}

int32_t CFDFOpenState::Run() {
    if (!fdf_) throw HxUtil::CErr(kSource, __LINE__);
    fdf_->CheckVersion();
    hasRequest_ = fdf_->GetRequestSubtype() != kTarvNullAtom;
    importCount_ = fdf_->CountImports();
    dirSettingsCount_ = fdf_->CountDirSettings();
    const bool isSigned = fdf_->HasSignature();
    if (!hasRequest_ && importCount_ == 0 && dirSettingsCount_ == 0)
        Fail("IDS_ErrFDFEmpty", __LINE__);
    // Three imports, directory settings and a request take three passes: RunImport, the alert,
    // then RunExport with request true and import false. One unsigned import with a request takes
    // a single pass, RunExport with both true.
    for (;;) {
        if (importCount_ > 1 || (importCount_ == 1 && isSigned)) {
            CHxCab imports = fdf_->GetImports();
            // Cleared before the dialog runs, as in the other branches; each pass thus removes
            // some work and the loop must end.
            importCount_ = 0;
            if (!Dialogs().RunImport(*fdf_, imports, callerValue1_, callerValue2_)) return 0;
        } else if (dirSettingsCount_ > 0) {
            dirSettingsCount_ = 0;
            ShowFDFAlert(Message("IDS_ErrUnsupportedImportDataPlatform"), 1);
        } else if (hasRequest_ || importCount_ == 1) {
            const bool import = importCount_ != 0;
            // The one entry must name its sender before a dialog offers it.
            if (import) fdf_->GetImportName(0);
            importCount_ = 0;
            const bool request = hasRequest_;
            hasRequest_ = false;
            if (!Dialogs().RunExport(*fdf_, callerValue1_, callerValue2_, request, import))
                return 0;
        } else {
            return 1;
        }
    }
}

int32_t OnFDFOpened(const CHxPathName& path, int32_t kind, uint32_t callerValue1,
                    uint32_t callerValue2) {
    // Thrown outside the try block, so a wrong kind reaches the caller, while later failures are
    // reported and answered with 0.
    if (kind != 2 && kind != 3) Fail("IDS_ErrParameter", __LINE__);
    try {
        CFDF fdf;
        fdf.OpenFDF(path);
        if (!fdf.FindQvkDict()) Fail("IDS_ErrDataOpenIncorrectData", __LINE__);
        // Kind 2 requires imports and kind 3 directory settings; a file with only the other sort
        // is refused.
        const int32_t count = kind == 2 ? fdf.CountImports() : fdf.CountDirSettings();
        if (count == 0) Fail("IDS_ErrDataOpenIncorrectData", __LINE__);
        return CFDFOpenState(&fdf, callerValue1, callerValue2).Run();
    } catch (...) {
        ReportException(Message("IDS_ErrContextFDFCMSImport"), __LINE__, kObserver);
        return 0;
    }
}
