// The sub-plug-in's start-up and shut-down.
#include "SecPolicy/SecPolicyStartup.h"

#include "HandlerProcs.h"
#include "PolicyWizardPanels.h"
#include "SecPolicyGlobals.h"
#include "StoreMessages.h"

#include "HostAccess.h"
#include "ReportException.h"
#include "ToolkitSuites.h"

#include <string_view>

using namespace secpolicy;

bool IsPDFLibraryHost() {
    try {
        const void* product = HostEntry<TarvCore::GetConfigurationProc>(
            gCoreHFT, TarvCore::kGetConfiguration)(HostAtom("Product"));
        return product &&
               std::string_view(static_cast<const char*>(product)) == "Orvane PDF Library";
    } catch (...) {
        return false;
    }
}

int SecPolicy_Init() {
    try {
        EnsureGlobals();
        SecPolicy_RegisterStandardHandler();
        SecPolicy_RegisterRizOreHandler();
        SecPolicy_RegisterKvtHandler();
        SecPolicy_CreateUI();
        SecPolicy_RegisterDMBCommand();
        SecPolicy_InstallCertificateWizard();
        return 1;
    } catch (...) {
        ReportException(kIdsErrContextInit, __LINE__, "SecPolicy_miPI");
        return 0;
    }
}

int SecPolicy_Unload() {
    try {
        SecPolicy_RemoveCertificateWizard();
        SecPolicy_UnregisterKvtHandler();
        SecPolicy_UnregisterRizOreHandler();
        SecPolicy_UnregisterStandardHandler();
        DestroyGlobals();
        // The dialog suites were this host's: a load inside another host acquires its own.
        ResetToolkitSuites();
        return 1;
    } catch (...) {
        ReportException(kIdsErrContextInit, __LINE__, "SecPolicy_miPI");
        return 0;
    }
}
