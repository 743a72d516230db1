#include "SubPluginsHooks.h"

#include "CaughtFailure.h"
#include "SubPluginsHost.h"

namespace {

// A "Quillet:JS" procedure of the start-up object's registrars whose class needs nothing more
// when the scripting layer starts: the security-handler objects get their members as they are
// made, the "SigInfo" extender and the FDF set-up are registered by procedures of their own.
// It withdraws its registration, so that it runs once.
void RunOnce(TarvNamedNotifyProc self) {
    try {
        UnregisterNamedNotification(kTarvScriptingStarted, self, nullptr, "RizOre_miPI", __LINE__);
    } catch (...) {
        LogCaughtFailure("RizOre_miPI", __LINE__, "withdrawing the notification");
    }
}

} // namespace

extern "C" void RegisterScriptingProcedure1(void*, void*) {
    RunOnce(&RegisterScriptingProcedure1);
}
extern "C" void RegisterScriptingProcedure2(void*, void*) {
    RunOnce(&RegisterScriptingProcedure2);
}
extern "C" void RegisterScriptingProcedure4(void*, void*) {
    RunOnce(&RegisterScriptingProcedure4);
}

namespace {

SecurityConsoleRunner gSecurityConsole = nullptr;
TrustedIdentityManagerRunner gTrustedIdentityManager = nullptr;

SettingsCategoryFactory gDigitalIDCategories = nullptr;
SettingsCategoryFactory gTimeStampServerCategories = nullptr;

} // namespace

void OpenTrustedIdentityManager() {
    if (gTrustedIdentityManager) gTrustedIdentityManager();
}

void SetTrustedIdentityManagerRunner(TrustedIdentityManagerRunner runner) {
    gTrustedIdentityManager = runner;
}

void QvkHandler_OpenSecuritySettings() {
    if (gSecurityConsole) gSecurityConsole();
}

void SetSecurityConsoleRunner(SecurityConsoleRunner runner) {
    gSecurityConsole = runner;
}

void QvkHandler_DigitalIDCategories(void* tree) {
    if (gDigitalIDCategories) gDigitalIDCategories(tree);
}

void QvkHandler_TimeStampServerCategories(void* tree) {
    if (gTimeStampServerCategories) gTimeStampServerCategories(tree);
}

void SetDigitalIDCategoryFactory(SettingsCategoryFactory factory) {
    gDigitalIDCategories = factory;
}

void SetTimeStampServerCategoryFactory(SettingsCategoryFactory factory) {
    gTimeStampServerCategories = factory;
}

extern "C" void Rmx_WatermarkNotify(void*, void*) {}
extern "C" void Rmx_DocumentNotify(void*, void*) {}
extern "C" void Rmx_PrintNotify(void*, void*) {}
