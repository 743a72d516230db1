// The FDF-open flow's dialogs and the data export's dialogs, as the bundle installs them.
#include "FDFOpen/FDFOpenDialogs.h"
#include "FDFOpen/RequestDialogs.h"

#include "FDFDialogParts.h"
#include "FDFOpenState.h"

#include "CQelObj.h"

#include <RizOre/Export/ExportDialogs.h>

using namespace fdfdialogs;

namespace {

// Each run builds its dialog on the stack with a pointer to the caller's FDF, which must stay
// alive until the run returns. Handler and engine are null, so an import asks for a handler.
class FDFOpenDialogs : public IFDFOpenDialogs {
public:
    bool RunImport(const CFDF& fdf, const CHxCab&, uint32_t, uint32_t) override {
        CRtkFDFOpenImport dialog(&fdf, QelAtom("Import"), nullptr, nullptr);
        return RunRtkFDFOpenImportDialog(dialog);
    }
    // Shown again while something is pending and the last run got further (the request
    // answered, the import still to do); a run that leaves both as they were ends it.
    bool RunExport(const CFDF& fdf, uint32_t, uint32_t, bool request, bool import) override {
        // With both parts pending, answering just the request leaves (false, true), which differs
        // from (true, true), so a second dialog shows the import alone. Closing that one without
        // importing changes nothing and returns false. Flags only go from pending to done, so
        // there are at most two runs.
        for (;;) {
            CRtkFDFOpenExport dialog(&fdf, nullptr, nullptr, request, import);
            if (RunRtkFDFOpenExportDialog(dialog)) return true;
            const bool requestLeft = !dialog.requestAnswered, importLeft = !dialog.importDone;
            if (requestLeft == request && importLeft == import) return false;
            request = requestLeft;
            import = importLeft;
        }
    }
};

// Each method copies the fields into a dialog, runs it and copies the results back only if it was
// confirmed. After a cancel the caller's fields are unchanged.
class ExportDialogSet : public IExportDialogs {
public:
    bool RequestInfo(RequestInfoFields& f) override {
        CRtkRequestInfo dialog;
        dialog.name = f.name;
        dialog.email = f.email;
        dialog.contactInfo = f.contactInfo;
        dialog.includeCertificate = f.includeCertificate ? 1 : 0;
        dialog.saveFlag = f.saveToFile ? 1 : 0;
        if (!RunRtkRequestInfoDialog(dialog)) return false;
        f.name = dialog.name;
        f.email = dialog.email;
        f.contactInfo = dialog.contactInfo;
        f.includeCertificate = dialog.includeCertificate != 0;
        f.saveToFile = dialog.saveFlag != 0;
        return true;
    }
    bool ExportOptions(ExportOptionsFields& f) override {
        CRtkFDFExportOptions dialog;
        // The notes arrive as string names and are looked up here; a null one keeps the dialog's
        // default text.
        if (f.note1) dialog.typeText = Str(f.note1);
        if (f.note2) dialog.noteText = Str(f.note2);
        dialog.signOptionShown = f.offerSign ? 1 : 0;
        dialog.signFlag = f.sign ? 1 : 0;
        dialog.saveFlag = f.saveToFile ? 1 : 0;
        if (!RunRtkFDFExportOptionsDialog(dialog)) return false;
        f.sign = dialog.signFlag != 0;
        f.saveToFile = dialog.saveFlag != 0;
        return true;
    }
    bool Mail(MailFields& f) override {
        CRtkDataRequest dialog;
        dialog.recipient = f.to;
        dialog.subject = f.subject;
        dialog.body = f.message;
        // The note is input only and is not copied back.
        dialog.notePrefix = f.note;
        if (!RunRtkDataRequestDialog(dialog)) return false;
        f.to = dialog.recipient;
        f.subject = dialog.subject;
        f.message = dialog.body;
        return true;
    }
};

} // namespace

void InstallFDFOpenDialogs() {
    // Static objects, because the registered pointers are used long after this function returns. A
    // repeated call registers the same two objects again.
    static FDFOpenDialogs open;
    static ExportDialogSet exports;
    SetFDFOpenDialogs(&open);
    SetExportDialogs(&exports);
}
