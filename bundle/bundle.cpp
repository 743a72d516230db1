// The bundle's code is the PlugInBridge library and the libraries under it, and the dialog
// toolkit, the signature layer and the default handler's engine above it.  This file is the
// product's one composition root: WireProduct joins the libraries, layer by layer from the
// bridge up, when the module is loaded and before the host calls its entry point.  Each step
// installs what one library offers into the seams of the libraries below it; where one step
// needs another first, its comment says so.
#include "ImportSeams.h"

#include "ErrorDialog.h"
#include "ErrorReport.h"
#include "FDFImportDialog.h"
#include "RizOre/AddressBook/CQvkAddressBook.h"
#include "KsCertificate.h"
#include "KsDate.h"
#include "RizOre/CRizOreCrypt.h"
#include "RizOre/CSecurityData.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/DSS/DSSigFieldStates.h"
#include "RizOre/DocEncryptionLayer.h"
#include "RizOre/Callbacks/ExportedTables.h"
#include "RizOre/DocAuthorTrust.h"
#include "RizOre/Fields/KsScriptValues.h"
#include "RizOre/Directory/NzbDirectory.h"
#include "RizOre/Callbacks/SigLayerCallbacks.h"
#include "RizOre/AddressBook/TrustedIdentityBook.h"
#include "RizOre/Export/CDataExport.h"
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
// The security policies' sub-plug-in steps.
#include "SecPolicy/SecPolicyStartup.h"
// The soft-token wallet store behind the ArcotID settings import.
#include "RizOre/State/ArcotIDImport.h"
#include "WalletStoreAccess.h"
// The hosted-meeting sub-plug-in's steps.
#include "StartMeeting_miPI.h"

namespace {

void WireProduct() {
    // Sub-plug-ins that start with the bridge: the security policies and hosted meetings.
    InstallSecPolicy();
    InstallStartMeeting();

    // The bridge's errors show in the toolkit's error dialog.
    SetErrorDialogPresenter(&PresentErrorDialog);
    // The FDF import's dialog.
    InstallFDFImportDialog();
    // The script objects' dates are the toolkit's script Date values.
    SetKsDateSetter(
        [](TarvKsVal cell, const TarvDateRec& record) { SetKsDateValue(cell, record); });
    // The signature layer's callbacks go to the records the bridge builds for the signature
    // plug-in, with the field states that redraw signature appearances.
    InstallCSignCallbacks();
    InstallAppearanceRefresh();
    // The signature layer's own dialogs (signature properties, alerts of the layer).
    InstallSigLayerDialogs();

    // The certificate-security crypt handler's and the document-author trust handler's
    // procedures, before their records are built, and the layer of the documents' script
    // encryption methods; the crypt handler's settings view and embedded-file filter.
    InstallRizOreCrypt();
    InstallDocAuthorTrust();
    InstallDocEncryptionLayer();
    SetSecuritySettingsView(&RunRtkSecuritySettingsDialog);
    SetEmbeddedFileFilterMaker(&MakeEmbeddedFileFilter);

    // The signature layer's tables, start-up and unload steps; the scripting layer's values;
    // the address book's file operations and its directory.
    InstallSigLayer();
    InstallScriptValueHooks();
    InstallAddressBook();
    InstallNzbDirectory();

    // The default handler's engine.  Its factory comes first: the password prompt, the HTTP
    // transport's login dialog and the dialogs below are installed into the engine's seams.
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
    // The signature layer's signing and certification dialogs, which list and log in the
    // engine's digital IDs.
    InstallQvkHandlerSigningServices();
    InstallSigningDialogs();
    QvkHandler::InstallCertViewer();
    QvkHandler::InstallVerSessionQueries();
    QvkHandler::InstallSignReport();

    // The trusted-identity settings and the certificate viewer over the user's address book,
    // the web reply of a data export, and the viewer's "Add" to the single-contact import.
    InstallTrustedIdentityBook();
    InstallViewerAddressBook();
    SetDataExportWebPost(&PostExportedDataToWeb);
    SetViewerContactImport(&NzbImportCertificateContact);

    // The default handler's settings menu opens the security console; an export of security
    // settings asks for its protection through the consoles' dialog; security.importSettings
    // installs the digital IDs of a settings file.
    InstallSecurityConsole();
    InstallExportProtectionDialog();
    SetKsSettingsImporter(&ImportDigitalIDsFromSettingsFile);

    // The trusted-identities manager on its menu item, and the dialogs the contact import and
    // the certificate viewer's Trust tab ask through; the trust dialog chooses attribute
    // certificates in the handler's dialog.
    InstallTrustedIdentityDialogs();
    SetAttributeCertChooser(&ChooseAttributeCerts);

    // The handler-choice dialog and the FDF export wizard; the FDF-open flow's dialogs (an
    // opened FDF's request and contacts) and the data export's request, options and mail
    // dialogs; the signing dialog's new-appearance command opens the appearance editor.
    InstallFDFExportWizard();
    InstallFDFOpenDialogs();
    InstallAppearanceEditor();

    // The manager's export of its selection goes through the address-book client and the
    // wizard; the choose-contacts dialog's search runs the recipient search; an imported
    // ArcotID setting's wallet goes to the soft-token wallet store, whose next load lists it.
    SetAddressBookExport(&ExportAddressBookSelection);
    SetContactDirectorySearch(&SearchContactDirectories);
    SetArcotWalletStore(&BridgeArcotWalletStore());

    // The imports from the dialogs into the default handler, after the console's defaults.
    WireImportSeams();
}

[[maybe_unused]] const bool gProductWired = (WireProduct(), true);

} // namespace
