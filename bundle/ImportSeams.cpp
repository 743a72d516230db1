// The imports that cross from the dialogs to the default handler: a settings file's digital-ID
// files are added to the handler's with the password the user types, its roaming accounts are
// set up through the handler's add-account wizard, and "Add to Trusted Identities" of the
// single-page signature properties hands the signer's certificates to the import entry of a
// handler that takes contacts (the signature's own, or the one chosen).
#include "ImportSeams.h"

#include <Consoles/DigitalIDImport.h>
#include <QvkHandler/Engine.h>
#include <QvkHandler/LoginWorkflows.h>
#include <QvkHandler/RoamingViews.h>
#include <QvkHandlerEngine.h>
#include <RizOreDialogs/SigPropSinglePage.h>

namespace {

// The registered default handler's engine; null before it is registered.
CQvkHandlerEngineImpl* HandlerEngine() {
    return dynamic_cast<CQvkHandlerEngineImpl*>(RegisteredQvkHandlerEngine());
}

// Added as the digital-ID files list adds a file: its password asked at most three times.
bool AddImportedDigitalIDFile(const std::string& path) {
    CQvkHandlerEngineImpl* engine = HandlerEngine();
    return engine && QvkHandler::SCCredPropHandler_AddDigitalID(path, *engine);
}

// The account is there when the add-account wizard ended other than cancelled.
bool SetUpImportedRoamingAccount(const std::string& friendlyName, const std::string& url) {
    CQvkHandlerEngineImpl* engine = HandlerEngine();
    return engine && QvkHandler::RCAccountCategoryHandler_AddAccount(*engine, friendlyName, url);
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
