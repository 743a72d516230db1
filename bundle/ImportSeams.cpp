// The imports that cross from the dialogs to the default handler: a settings file's digital-ID
// files are added to the handler's with the password the user types, its roaming accounts are
// set up through the handler's add-account wizard, and "Add to Trusted Identities" of the
// single-page signature properties hands the signer's certificates to the import entry of a
// handler that takes contacts (the signature's own, or the one chosen).
#include "ImportSeams.h"

#include <Consoles/DigitalIDImport.h>
#include <QvkHandler/AuthenticateDlg.h>
#include <QvkHandler/EngineGlobal.h>
#include <QvkHandler/WorkflowDrivers.h>
#include <QvkHandlerEngine.h>
#include <RizOreDialogs/SigPropSinglePage.h>

#include <HxPKI/Context.h>

namespace {

// Asks for the file's password until it opens the file or the user cancels.
bool AddImportedDigitalIDFile(const std::string& path) {
    CAuthenticateDlg dialog("Digital ID File", path);
    osutil::SecretBytes password;
    while (dialog.DoModal(password))
        if (QvkHandler::AddDigitalIDFile(path, password)) return true;
    return false;
}

// The account is there when the wizard ended other than cancelled; without the handler's
// engine there is no context to add it to.
bool SetUpImportedRoamingAccount(const std::string& friendlyName, const std::string& url) {
    CQvkHandlerEngine* engine = RegisteredQvkHandlerEngine();
    auto* context = engine ? static_cast<HxPKI::Context*>(engine->GetContext()) : nullptr;
    return context && QvkHandler::RunAddRoamingAccountWizard(*context, friendlyName, url) != 2;
}

} // namespace

void WireImportSeams() {
    DigitalIDInstallServices services = GetDigitalIDInstallServices();
    services.addFile = &AddImportedDigitalIDFile;
    services.setUpRoamingAccount = &SetUpImportedRoamingAccount;
    SetDigitalIDInstallServices(services);
    SetContactImporter(&ImportSignerContacts);
    SetImportHandlerChooser(&ChooseContactImportHandler);
}
