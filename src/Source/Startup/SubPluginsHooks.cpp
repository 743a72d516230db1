#include "SubPluginsHooks.h"

extern "C" void RegisterScriptingProcedure1(void*, void*) {}
extern "C" void RegisterScriptingProcedure2(void*, void*) {}
extern "C" void RegisterScriptingProcedure3(void*, void*) {}
extern "C" void RegisterScriptingProcedure4(void*, void*) {}
void OpenTrustedIdentityManager() {}

void QvkHandler_OpenSecuritySettings() {}
void QvkHandler_DigitalIDCategories(void*) {}
void QvkHandler_TimeStampServerCategories(void*) {}

extern "C" void Rmx_WatermarkNotify(void*, void*) {}
extern "C" void Rmx_DocumentNotify(void*, void*) {}
extern "C" void Rmx_PrintNotify(void*, void*) {}
