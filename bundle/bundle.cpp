// The bundle's code is the PlugInBridge library and the libraries under it, and the dialog
// toolkit, the signature layer and the default handler's engine above it.  This file joins
// them: when the module is loaded, before the host calls its entry point, the errors the bridge
// reports are given to the toolkit's error dialog, the signature layer's callbacks to the
// records the bridge builds for the signature plug-in (with the field states that redraw
// signature appearances), the signature layer's tables and start-up and unload steps to the
// bridge, the address book's file operations to the layer, the scripting layer's values to the signature layer, and the default handler gets its
// engine, whose password prompts show the password dialog and whose HTTP transport asks for
// server logins through the simple authentication dialog, the time-stamp server list its
// editor dialog and its export wizard and the contact export its choice of certificates, and
// the FDF import its dialog and the handler's import clients of server settings; the signature
// layer gets its signing and certification dialogs, which list and log in the engine's
// digital IDs.
#include "ErrorDialog.h"
#include "ErrorReport.h"
#include "FDFImportDialog.h"
#include "RizOre/CQvkAddressBook.h"
#include "RizOre/CRizOreCrypt.h"
#include "RizOre/CSecurityData.h"
#include "RizOre/CSignCallbacks.h"
#include "RizOre/DSSigFieldStates.h"
#include "RizOre/DocEncryptionLayer.h"
#include "RizOre/ExportedTables.h"
#include "RizOre/DocAuthorTrust.h"
#include "RizOre/KsScriptValues.h"
#include "RizOre/NzbDirectory.h"
#include "RizOre/SigLayerCallbacks.h"
#include "RizOre/TrustedIdentityBook.h"
#include "RizOre/CDataExport.h"
#include "RizOreDialogs/SigLayerDialogs.h"
#include "RizOreDialogs/EditSigAP.h"
#include "RizOreDialogs/DocSecurityDialogs.h"

#include "QvkHandler/AttrCertChooser.h"
#include "QvkHandler/AuthenticatePrompt.h"
#include "QvkHandler/AuthenticateSimpleDlg.h"
#include "QvkHandler/CertViewer.h"
#include "QvkHandler/VerSessionQueries.h"
#include "QvkHandler/SignReport.h"
#include "QvkHandler/ExportCredentialsDlg.h"
#include "QvkHandler/TimeStampServerDlg.h"
#include "QvkHandler/DigitalIDCategories.h"
#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/ServerImportAdapters.h"
#include "QvkHandler/SigPropDialogs.h"
#include "QvkHandler/WorkflowDialogs.h"
#include "QvkHandler/ViewerTrustedIdentities.h"
#include <QvkHandler/SigningIDServices.h>
#include <RizOreDialogs/SigningDialogs.h>

#include <Consoles/SecurityConsole.h>
#include <FDFOpen/FDFOpenDialogs.h>
#include <Consoles/DigitalIDImport.h>
#include <Consoles/SettingsExportDialogs.h>
#include <TrustedIdentities/TrustedIdentityDialogs.h>
#include <KsSecurity.h>
#include <FDFExport/FDFExportWizard.h>
#include <RizOreDialogs/SearchForRecipients.h>
#include <HxUtil/Iterator.h>
// The security policies' sub-plug-in steps.
#include "SecPolicy/SecPolicyStartup.h"
// The soft-token wallet store behind the ArcotID settings import.
#include "RizOre/ArcotIDImport.h"
#include "WalletStoreAccess.h"
// The hosted-meeting sub-plug-in's steps.
#include "StartMeeting_miPI.h"

namespace {

const struct InstallSecPolicySteps {
    InstallSecPolicySteps() { InstallSecPolicy(); }
} gInstallSecPolicySteps;

const struct InstallStartMeetingSteps {
    InstallStartMeetingSteps() { InstallStartMeeting(); }
} gInstallStartMeetingSteps;

const struct InstallErrorDialog {
    InstallErrorDialog() {
        SetErrorDialogPresenter(&PresentErrorDialog);
        InstallFDFImportDialog();
        InstallCSignCallbacks();
        InstallAppearanceRefresh();
        InstallSigLayerDialogs();
    }
} gInstallErrorDialog;

// The certificate-security crypt handler's and the document-author trust handler's procedures,
// before their records are built, and the layer of the documents' script encryption methods.
const struct InstallCryptHandler {
    InstallCryptHandler() {
        InstallRizOreCrypt();
        InstallDocAuthorTrust();
        InstallDocEncryptionLayer();
        SetSecuritySettingsView(&RunRtkSecuritySettingsDialog);
        SetEmbeddedFileFilterMaker(&MakeEmbeddedFileFilter);
    }
} gInstallCryptHandler;

const struct InstallSigLayerSteps {
    InstallSigLayerSteps() {
        InstallSigLayer();
        InstallScriptValueHooks();
        InstallAddressBook();
        InstallNzbDirectory();
    }
} gInstallSigLayerSteps;

const struct InstallEngine {
    InstallEngine() {
        QvkHandler::InstallQvkHandlerEngine();
        QvkHandler::InstallAuthenticatePrompt();
        QvkHandler::InstallSimpleAuthentication();
        QvkHandler::InstallTimeStampServerEditor();
        QvkHandler::InstallTimeStampServerExport();
        QvkHandler::InstallExportCredentialsChooser();
        QvkHandler::InstallServerImportClients();
        QvkHandler::InstallSettingsCategories();
        QvkHandler::InstallWorkflowDialogs();
        QvkHandler::InstallSignatureProperties();
        InstallQvkHandlerSigningServices();
        InstallSigningDialogs();
        QvkHandler::InstallCertViewer();
        QvkHandler::InstallVerSessionQueries();
        QvkHandler::InstallSignReport();
    }
} gInstallEngine;

// The trusted-identity settings and the certificate viewer over the user's address book, and
// the web reply of a data export.
const struct InstallTrustedIdentities {
    InstallTrustedIdentities() {
        InstallTrustedIdentityBook();
        InstallViewerAddressBook();
        SetDataExportWebPost(&PostExportedDataToWeb);
    }
} gInstallTrustedIdentities;

// The certificate viewer's "Add" goes to the address book's single-contact import.
const struct InstallViewerContactImport {
    InstallViewerContactImport() { SetViewerContactImport(&NzbImportCertificateContact); }
} gInstallViewerContactImport;

// The default handler's settings menu opens the security console; an export of security
// settings asks for its protection through the consoles' dialog; security.importSettings
// installs the digital IDs of a settings file.
const struct InstallConsoles {
    InstallConsoles() {
        InstallSecurityConsole();
        InstallExportProtectionDialog();
        SetKsSettingsImporter(&ImportDigitalIDsFromSettingsFile);
    }
} gInstallConsoles;

// The trusted-identities manager on its menu item, and the dialogs the contact import and the
// certificate viewer's Trust tab ask through (its "Add" through the contact import); the trust
// dialog chooses attribute certificates in the handler's dialog.
const struct InstallTrustedIdentityManager {
    InstallTrustedIdentityManager() {
        InstallTrustedIdentityDialogs();
        SetAttributeCertChooser(&ChooseAttributeCerts);
    }
} gInstallTrustedIdentityManager;

// The handler-choice dialog, which the signature layer's choice of a handler shows.
const struct InstallFDFExport {
    InstallFDFExport() { InstallFDFExportWizard(); }
} gInstallFDFExport;

// The FDF-open flow's dialogs (an opened FDF's request and contacts) and the data export's
// request, options and mail dialogs.
const struct InstallFDFOpenDialogsStep {
    InstallFDFOpenDialogsStep() { InstallFDFOpenDialogs(); }
} gInstallFDFOpenDialogs;

// The signing dialog's new-appearance command opens the appearance editor.
const struct InstallAppearanceEditorStep {
    InstallAppearanceEditorStep() { InstallAppearanceEditor(); }
} gInstallAppearanceEditor;

// The manager's export of its selection goes through the address-book client and the wizard.
const struct WireAddressBookExport {
    WireAddressBookExport() {
        SetAddressBookExport([](const CUIContext& parent, CQvkAddressBook&,
                                const std::vector<int32_t>& entries) {
            RunAddressBookFDFExport(parent, entries);
        });
    }
} gWireAddressBookExport;

// The choose-contacts dialog's search runs the recipient search over its directories, asking
// for names, certificates and addresses of every entry that has certificates.
const struct WireContactSearch {
    WireContactSearch() {
        SetContactDirectorySearch(
            [](const std::vector<CDirectoryManager::Entry>& directories, CHxCab& results) {
                std::vector<const DirectoryRecord*> records;
                for (const CDirectoryManager::Entry& d : directories) records.push_back(&d);
                using It = HxUtil::CSTLIterator<const DirectoryRecord*,
                                                std::vector<const DirectoryRecord*>::iterator>;
                CHxCab fields, query, requirements;
                fields.PutTextList({CHxText("fullName", 4), CHxText("certificates", 4),
                                    CHxText("email", 4)});
                query.PutText("certificates", CHxText("*", 4).Text());
                requirements.EnsureCab();
                return RunSearchForRecipientsDialog(nullptr, It(records.begin()),
                                                    It(records.end()), fields, nullptr, true,
                                                    query, requirements, results);
            });
    }
} gWireContactSearch;

// An imported ArcotID setting's wallet goes to the soft-token wallet store, whose next load
// lists it.
struct ImportedArcotWalletStore : IArcotWalletStore {
    int32_t AddWallet(const std::string& bytes, const std::string& user, const std::string& domain,
                      bool remember) override {
        return AddImportedArcotWallet(bytes, user, domain, remember);
    }
};
const struct InstallArcotWalletStore {
    InstallArcotWalletStore() {
        static ImportedArcotWalletStore store;
        SetArcotWalletStore(&store);
    }
} gInstallArcotWalletStore;

} // namespace
