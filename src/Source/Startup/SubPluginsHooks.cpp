#include "SubPluginsHooks.h"

extern "C" void RegisterScriptingProcedure1(void*, void*) {}
extern "C" void RegisterScriptingProcedure2(void*, void*) {}
extern "C" void RegisterScriptingProcedure4(void*, void*) {}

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
