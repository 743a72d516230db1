/*
 * Imports security settings from a document. The constructor reads and parses them into settings_
 * and moves the digital IDs over to ids_, and run then shows the console for what remains and the
 * ID dialog after it. The import button asks for approval, checks the passwords, saves to the
 * preferences and ends the console. loadState_ carries the outcome between these steps: 0 for
 * failure, 2 for installed, and 1 for an approval result that installs nothing but raises no
 * alert.
 */
#include "Consoles/SettingsImportConsole.h"

#include "ConsoleParts.h"

#include <ErrorReport.h>
#include <HostAccess.h>
#include <HostFrame.h>
#include <IconDrawer.h>
#include <RizOre/Settings/CabSecuritySettings.h>
#include <RizOre/Settings/LockboxSetting.h>
#include <RizOre/Settings/SettingsError.h>
#include <RizOre/Settings/SettingsText.h>
#include <RizOre/Settings/XMLSettings.h>
#include <RizOre/Settings/SettingsImport.h>
#include <RizOreDialogs/DialogUtils.h>

#include <TarvRizOreHFT.h>
#include <WyAlert.h>

#include <string>

using consoles::StringNamed;

namespace {

constexpr const char* kSource = "SecuritySettingsWorkflowConsole";

void Alert(const char* name) {
    const CHxText text = StringNamed(name);
    ShowConsoleAlert(2, 1, text.Text());
}

} // namespace

SecuritySettingsImportConsole::SecuritySettingsImportConsole(CPDDoc doc)
    : SecuritySettingsWorkflowConsole("SecuritySettingsImportConsole",
                                      "IDS_IMPORT_SETTINGS_DMB_BUTTON_PROPS",
                                      "IDS_SEC_SETTINGS_IMPORT_OPEN_FAIL_NO_SETTINGS"),
      doc_(doc), ids_(doc, false) {
    WipedSettingsText xml;
    XMLSecuritySettings file(255, "SecuritySettings");
    // The tests run in this order and stop at the first failure: a document is needed to load the
    // text, and the text to parse it. Each failure ends in state 0, for which run shows the empty
    // message.
    if (doc_.IsEmpty() || !LoadSettingsFromDocument(doc_.Doc(), xml.text) ||
        !settings::ParseSettingsXML(xml.text, file)) {
        loadState_ = 0;
        return;
    }
    settings_->mergeFrom(file);
    // Text that parses but sets nothing is treated like an unreadable document. The test comes
    // before the IDs are taken out, so a document with nothing but IDs still passes.
    if (!settings_->isSet()) {
        loadState_ = 0;
        return;
    }
    // Installing the settings never installs the IDs they carry: the ID dialog takes them.
    ids_.takeIDs(*settings_, true);
    buildItems(true);
}

bool SecuritySettingsImportConsole::run() {
    if (loadState_ == 0) {
        showEmptyMessage();
        return true;
    }
    // False here means the IDs were all the document held, since the constructor has already moved
    // them out. The console is then skipped and the ID dialog opens directly.
    const bool others = settings_->isSet();
    if (others) {
        runModal();
        destroyWindow();
        ids_.setCheckTrust(false); // the console asked already
    }
    // The IDs follow a completed installation, or stand alone. After a refused, failed or
    // abandoned import of the other settings they are not offered.
    if (loadState_ == 2 || !others) installedIDs_ = ids_.run();
    return true;
}

void SecuritySettingsImportConsole::buildHeader(TarvView header) {
    icon_.attachHandle(CreateStaticIconView(header));
    text_.attachHandle(CreateStaticTextView(header));
    updateHeader();
    addToolButton(header, "Qvkline:ImportDMBNewToolBar", "Qvkline:CertifyProps",
                  "IDS_IMPORT_SETTINGS_DMB_CERTIFY_SIG_PROPS", nullptr, &certifyPropsProc);
    addToolButton(header, "Qvkline:ImportDMBNewToolBar", "Qvkline:ImportSettings",
                  "IDS_SC_ImportServerButton", "A_ImportCertificate_Lg_N.png", &importProc);
}

void SecuritySettingsImportConsole::updateHeader() {
    namespace C = TarvTelvorSettingsFile;
    char iconName[64] = {};
    CHxText status;
    const bool known = HX_HOST_CALL(kSource, HostEntry<C::CertificationStatusProc>(
                                                 gTelvorPrivHFT, C::kCertificationStatus)(
                                                 doc_.Doc(), iconName, sizeof iconName,
                                                 status.Text())) != 0;
    // Without a known status or an icon name the header keeps what it showed before.
    if (!known || !iconName[0]) return;
    icon_.iconProc0(HostIconByName(iconName));
    CHxText line = StringNamed("IDS_IMPORT_SETTINGS_DMB_DESCRIPTION");
    int32_t n = 0, m = 0;
    // The byte count from GetBytesRef sets the length of each string, and a null pointer gives an
    // empty one, because std::string must not be built from null.
    const char* a = line.Text() ? line.GetBytesRef(&n, TextEncoding::Viewer8Bit) : nullptr;
    std::string joined = a ? std::string(a, static_cast<size_t>(n)) : std::string();
    const char* b = status.GetBytesRef(&m, TextEncoding::Viewer8Bit);
    // Description and status are joined by a carriage return, so "A" and "B" become "A\rB". A
    // missing status still leaves the description and the separator.
    joined += "\r" + (b ? std::string(b, static_cast<size_t>(m)) : std::string());
    const CHxText shown(joined.c_str(), TextEncoding::Viewer8Bit);
    text_.textProc0(shown.Text());
}

void SecuritySettingsImportConsole::importSettings() {
    CabSecuritySettings prefs(255);
    prefs.mergeFrom(*settings_);
    // Approval comes before any check or write. Of its results, 2 alone leads to
    // saveToPreferences.
    const int32_t approval = ApproveSettingsImport(doc_.Doc(), 1);
    // A password this installation cannot decrypt would stop the save half-way: then nothing
    // is installed.  A key file that cannot be read is named with its cause.
    // Nothing is installed: the user is told which file could not be read or written and why.
    auto refused = [&](const char* why) {
        loadState_ = 0;
        const CHxText text = settings::UTF8Text(why);
        ShowConsoleAlert(2, 1, text.Text());
        endDialog(consoles::kClose);
    };
    bool otherKey = false;
    try {
        // The short-circuit runs the password check just for approval 2, as nothing would be saved
        // otherwise. It has to come before the save, which could otherwise stop with part of the
        // settings written.
        otherKey = approval == 2 && !settings::ProtectedPasswordsDecrypt(*settings_);
    } catch (const SettingsSaveError& e) {
        refused(e.what());
        return;
    }
    if (otherKey) {
        loadState_ = 0;
        Alert("IDS_SEC_SETTINGS_INSTALL_FAIL_OTHER_KEY");
        endDialog(consoles::kClose);
        return;
    }
    if (approval == 2) {
        try {
            prefs.saveToPreferences();
        } catch (const SettingsInstallError& e) {
            refused(e.what());
            return;
        }
    }
    // Approval 2 and 1 carry over as they are, and everything else becomes 0. This line is reached
    // with 2 just when the save above has succeeded.
    loadState_ = approval == 2 ? 2 : approval == 1 ? 1 : 0;
    if (loadState_ == 0) Alert("IDS_SEC_SETTINGS_INSTALL_FAIL");
    // If IDs are waiting, the success message is left out here, because run opens the ID dialog
    // next.
    if (loadState_ == 2 && !ids_.hasIDs()) {
        const CHxText done = StringNamed("IDS_SEC_SETTINGS_INSTALL_SUCCESS");
        ShowWyAlertError(done.Text());
    }
    endDialog(consoles::kClose);
}

void SecuritySettingsImportConsole::importProc(TarvToolButton, void* client) {
    try {
        // The catch keeps exceptions from reaching the toolbar that calls this. Errors outside the
        // two handled kinds are reported there, and the console stays open if they come before
        // endDialog.
        static_cast<SecuritySettingsImportConsole*>(client)->importSettings();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

void SecuritySettingsImportConsole::certifyPropsProc(TarvToolButton, void* client) {
    auto* self = static_cast<SecuritySettingsImportConsole*>(client);
    try {
        namespace C = TarvTelvorSettingsFile;
        HX_HOST_CALL(kSource, HostEntry<C::CertificationPropertiesProc>(
                                  gTelvorPrivHFT, C::kCertificationProperties)(self->doc_.Doc()));
        // The properties call may have changed the certification status, so icon and text are read
        // again once it returns.
        self->updateHeader();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}
