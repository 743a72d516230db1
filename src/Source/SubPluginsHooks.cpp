#include "SubPluginsHooks.h"

extern "C" void RegisterKsSecurityObjects(void*, void*) {}
extern "C" void RegisterScriptingProcedure1(void*, void*) {}
extern "C" void RegisterScriptingProcedure2(void*, void*) {}
extern "C" void RegisterScriptingProcedure3(void*, void*) {}
extern "C" void RegisterScriptingProcedure4(void*, void*) {}
extern "C" void RizOreFDFObserver(void*, void*) {}
void OpenTrustedIdentityManager() {}

void QvkHandler_OpenSecuritySettings() {}
void QvkHandler_DigitalIDCategories(void*) {}
void QvkHandler_TimeStampServerCategories(void*) {}

namespace {

class NamedImportClient : public IFDFImportClient {
public:
    explicit NamedImportClient(const char* name) : name_(name) {}
    const char* Name() const override { return name_; }

private:
    const char* name_;
};

} // namespace

IFDFImportClient* TSS_RegisterImportClient() {
    return new NamedImportClient("TSS");
}
IFDFImportClient* Tqrv_RegisterImportClient() {
    return new NamedImportClient("Tqrv");
}

extern "C" void Rmx_WatermarkNotify(void*, void*) {}
extern "C" void Rmx_DocumentNotify(void*, void*) {}
extern "C" void Rmx_PrintNotify(void*, void*) {}
