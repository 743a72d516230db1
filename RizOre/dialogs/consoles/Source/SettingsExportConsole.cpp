/*
 * Exports the user's security settings to a document. The constructor does the gathering: it asks
 * which categories to take, loads those from the preferences and merges them into settings_, from
 * which the console's items are built. run must follow it, and shows the console, a message that
 * there is nothing to export, or nothing at all after a cancel. The export button leads through
 * exportProc to exportFile, which creates the document, has it encrypted and closes it.
 */
#include "Consoles/SettingsExportConsole.h"

#include "Consoles/SettingsExportDialogs.h"
#include "ConsoleParts.h"

#include <ErrorReport.h>
#include <IconDrawer.h>
#include <RizOre/Settings/CabSecuritySettings.h>
#include <RizOre/Settings/DigitalIDSettings.h>
#include <RizOre/Settings/ExportProtection.h>
#include <RizOre/Settings/SettingsDocuments.h>
#include <RizOre/Settings/SettingsText.h>
#include <RizOre/SigDict/SigningWorkflow.h>
#include <RizOreDialogs/DialogUtils.h>
#include <WyAlert.h>

using consoles::StringNamed;

namespace {

// Tells the user of each listed digital-ID file that could not be read (a pipe, a device, a
// file too large): it is left out rather than silently missing.  True when one was.
bool ReportUnreadableIDFiles(CabSecuritySettings& prefs) {
    IArraySetting* files = prefs.getDigitalIDFiles();
    bool any = false;
    // A null list skips the loop and gives false. Entries of another type, or with an empty
    // unreadable text, are passed over; each remaining one gets its own alert.
    for (size_t i = 0; files && i < files->count(); ++i) {
        const auto* file = dynamic_cast<const CabDigitalIDFile*>(files->at(i));
        if (!file || file->unreadable().empty()) continue;
        const CHxText text =
            settings::UTF8Text(file->unreadable() + "; it is left out of the export");
        ShowConsoleAlert(2, 1, text.Text());
        any = true;
    }
    return any;
}

} // namespace

SecuritySettingsExportConsole::SecuritySettingsExportConsole()
    : SecuritySettingsWorkflowConsole("SecuritySettingsExportConsole",
                                      "IDS_EXPORT_SETTINGS_DMB_BUTTON_PROPS",
                                      "IDS_SEC_SETTINGS_EXPORT_FAIL_NO_SETTINGS") {
    CRtkExportSecSettings categories;
    if (!RunRtkExportSecSettingsDialog(categories)) {
        // A constructor cannot return a result, so the cancel is kept for run, which then leaves
        // without a message. settings_ receives nothing in this case.
        cancelled_ = true;
        return;
    }
    // The mask from the dialog is given to the settings before loading, so that it can limit them
    // to the ticked categories.
    CabSecuritySettings prefs(categories.Mask());
    prefs.loadFromPreferences();
    unreadable_ = ReportUnreadableIDFiles(prefs);
    settings_->mergeFrom(prefs);
    buildItems(false);
}

bool SecuritySettingsExportConsole::run() {
    if (cancelled_) return true;
    if (!settings_->isSet()) {
        // What was chosen could not be read, and the user was told so.
        if (!unreadable_) showEmptyMessage();
        return true;
    }
    // runModal returns once the dialog has ended; the window is then destroyed here, while the
    // console object still exists. The result is true on every path, so it does not tell whether a
    // file was written.
    runModal();
    destroyWindow();
    return true;
}

void SecuritySettingsExportConsole::buildHeader(TarvView header) {
    CWyStaticIconView icon(CreateStaticIconView(header));
    icon.iconProc0(HostIconByName("A_PDS_32x32_N.png"));
    CWyStaticTextView text(CreateStaticTextView(header));
    const CHxText description = StringNamed("IDS_EXPORT_SETTINGS_DMB_DESCRIPTION");
    text.textProc0(description.Text());
    addToolButton(header, "Qvkline:ExportDMBNewToolBar", "Qvkline:ExportSettings",
                  "IDS_SC_ExportServerButton", "A_ExportCertificate_Lg_N.png", &exportProc);
}

bool SecuritySettingsExportConsole::exportFile() {
    CPDDoc doc = CreateSettingsDocument(*settings_);
    if (doc.IsEmpty()) return false;
    // Its certification is seeded with level 2 (form fill-in and signing).
    NoteSecuritySettingsDocument(doc.Doc());
    bool written = false;
    try {
        // Just the value 1 counts as written. Any other result shows no success message and makes
        // the function return false, on which exportProc leaves the console open for another try.
        written = EncryptExportedSecuritySettings(doc.Doc()) == 1;
        if (written) {
            const CHxText done = StringNamed("IDS_SEC_SETTINGS_POLICY_EXPORT_SUCCESS");
            ShowWyAlertError(done.Text());
        }
    } catch (...) {
        // The document is closed on this path as well, and the exception goes on to exportProc,
        // which reports it.
        doc.Close();
        throw;
    }
    doc.Close();
    return written;
}

void SecuritySettingsExportConsole::exportProc(TarvToolButton, void* client) {
    auto* self = static_cast<SecuritySettingsExportConsole*>(client);
    try {
        if (self->exportFile()) self->endDialog(consoles::kClose);
    } catch (...) {
        CQvkError::Report(__LINE__, "SecuritySettingsWorkflowConsole");
    }
}

void RunSecuritySettingsExport() {
    SecuritySettingsExportConsole console;
    console.run();
}
