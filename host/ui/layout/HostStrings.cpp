// The host's own "$$$/..." texts of dialog layouts, and the look-up of "$$$" names.
#include "Build.h"
#include "TextMetrics.h"
#include "os/ResourceManager.h"

#include <map>

namespace tarv::host::ui {
namespace {

const std::map<std::string, std::string>& HostTexts() {
    static const std::map<std::string, std::string> texts = {
        {"/Dialogs/Authenticate/Note", "Enter the password of the digital ID."},
        {"/Dialogs/Authenticate/Password", "Password:"},
        {"/Dialogs/FDFOpen/Export/ClusterName", "Request"},
        {"/Dialogs/FDFOpen/TitleImportList", "Import Data"},
        {"/Dialogs/FDFOpenImport/Note", "This file holds data to import."},
        {"/Dialogs/FDFOpenImport/Sender/ClusterName", "Sender"},
        {"/Dialogs/FDFOpenImport/Sender/Email", "Email:"},
        {"/Dialogs/FDFOpenImport/Sender/Name", "Name:"},
        {"/Dialogs/FDFOpenImportList/Contents/ClusterName", "Contents"},
        {"/Dialogs/FDFOpenImportList/Signature/ClusterName", "Signature"},
        {"/Dialogs/ImportMultipleContacts/ImportButton", "Import"},
        {"/Dialogs/PolicyWizard/PKISelection", "Use public-key certificates"},
        {"/Dialogs/PolicyWizard/PasswordSelection", "Use passwords"},
        {"/Dialogs/PolicyWizard/RmxSelection", "Use the policy server"},
        {"/Dialogs/PolicyWizard/WelcomeText", "Choose how the documents are protected."},
        {"/Dialogs/SafariURLBailout", "Open this address in your web browser:"},
        {"/Dialogs/SigPropButton", "Signature Properties..."},
    };
    return texts;
}

StringResolver& Resolver() {
    static StringResolver resolver;
    return resolver;
}

} // namespace

void SetStringResolver(StringResolver resolver) {
    Resolver() = std::move(resolver);
}

std::u16string ResolveName(const std::string& name) {
    if (name.rfind("$$$", 0) != 0) return FromUtf8(name);
    std::string key = name.substr(3);
    if (auto it = HostTexts().find(key); it != HostTexts().end()) return FromUtf8(it->second);
    // The plug-in's own string resources ("$$$IDS_...").
    if (os::ResourceMap* strings = os::ResourceManager::Get().PluginResources())
        if (TarvResHandle h = strings->FindNamed(kTarvResTypeString, key))
            if (const std::string* bytes = strings->DataOf(h)) return FromUtf8(*bytes);
    if (Resolver())
        if (auto text = Resolver()(key)) return *text;
    return FromUtf8(key);
}

} // namespace tarv::host::ui
