#include "SubPluginsQvkHandler.h"

#include "CaughtFailure.h"
#include "CResContext.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "HostTables.h"
#include "Jq_MemImpl.h"
#include "Jq_PrefsImpl.h"
#include "ReportException.h"
#include "SecurityHandler.h"
#include "SubPlugins.h"
#include "SubPluginsHost.h"
#include "SubPluginsRizOre.h"

#include <memory>
#include <new>

namespace {

constexpr uint32_t kErrContextInit = 1990;
constexpr uint32_t kErrUnknown = 1999;

QvkHandlerGlobal* gGlobal = nullptr;
std::unique_ptr<std::vector<SettingsCategoryProc>> gCategories;

extern "C" void QvkSettingsMenuProc(void*) {
    try {
        if (!QvkHandlerEngine()) throw general_error(kErrUnknown, "QvkHandler_miPI", __LINE__);
        QvkHandler_OpenSecuritySettings();
    } catch (...) {
        CQvkError::Report(__LINE__, "QvkHandler_miPI");
    }
}

} // namespace

QvkHandlerGlobal::QvkHandlerGlobal() {
    gRoamingCredentialHook = &RoamingCredentialHookProc;
}

bool QvkHandlerGlobal::Create() {
    if (gGlobal && gGlobal->initialised_) return true;
    Destroy();
    void* block = Jq_MemAllocNoThrow(sizeof(QvkHandlerGlobal));
    if (!block) return false;
    try {
        gGlobal = new (block) QvkHandlerGlobal;
    } catch (...) {
        Jq_MemFree(block);
        throw;
    }
    gGlobal->initialised_ = 1;
    try {
        // The libraries' settings cache, dropped whenever the host reads its store again.
        Jq_PrefsInit();
    } catch (...) {
        // Without the notification the cache is still read on first use.
        LogCaughtFailure("QvkHandler", __LINE__, "starting the preferences cache");
    }
    return true;
}

bool QvkHandlerGlobal::IsInitialised() {
    return gGlobal && gGlobal->initialised_;
}
QvkHandlerGlobal* QvkHandlerGlobal::Get() {
    return gGlobal;
}

void QvkHandlerGlobal::Destroy() {
    if (!gGlobal) return;
    gGlobal->~QvkHandlerGlobal();
    Jq_MemFree(gGlobal);
    gGlobal = nullptr;
}

CDirSvcsProvider* QvkHandlerDirSvcs() {
    return gGlobal ? &gGlobal->DirSvcs() : nullptr;
}

void RegisterSettingsCategory(SettingsCategoryProc proc) {
    if (!gCategories) gCategories = std::make_unique<std::vector<SettingsCategoryProc>>();
    gCategories->push_back(proc);
}

const std::vector<SettingsCategoryProc>* SettingsCategories() {
    return gCategories.get();
}

void DestroySecurityConsoleProviders() {
    gCategories.reset();
}

uint32_t QvkHandler_Register(bool unregister, bool reg) {
    if (!QvkHandlerGlobal::Create()) return 0;
    uint32_t& v = gGlobal->Registered();
    if (!unregister) {
        if (v == 0) v = RegisterQvkHandler() ? 1 : 0;
    } else if (v == 0) {
        if (!reg) return 0;
        v = RegisterQvkHandler() ? 1 : 0;
    } else if (!reg) {
        QvkHandler_Unregister();
        v = 0;
        return 0;
    }
    if (v == 0) return 0;
    RegisterSettingsCategory(&QvkHandler_DigitalIDCategories);
    RegisterSettingsCategory(&QvkHandler_TimeStampServerCategories);
    return v;
}

uint32_t IsQvkHandlerRegistered() {
    return QvkHandlerGlobal::IsInitialised() ? gGlobal->Registered() : 0;
}

void ResetQvkHandlerState() {
    QvkHandlerGlobal::Destroy();
    gCategories.reset();
    ResetGlobalWalletStore();
}

bool QvkHandlerImport() {
    if (!AcquireQvkHandlerImportTables()) return false;
    try {
        QvkHandlerGlobal::Create();
        if (!QvkHandlerGlobal::IsInitialised()) throw HxUtil::CErr("QvkHandler_miPI", 134);
    } catch (...) {
        ReportException(kErrContextInit, 140, "QvkHandler_miPI");
    }
    return true;
}

bool QvkHandlerInit() {
    try {
        if (!QvkHandler_Register(false, true)) return true;
        if (!IsQvkHandlerRegistered()) throw HxUtil::CErr("QvkHandler_miPI", 582);
        SetMenuItemProc("qvkline:UserSettings", &QvkSettingsMenuProc, "QvkHandler_miPI", __LINE__);
        FDFImportClients* clients = GetRizOreImportClients();
        if (clients) clients->emplace_back(TSS_RegisterImportClient());
        if (!clients) return true;
        clients->emplace_back(Tqrv_RegisterImportClient());
        return true;
    } catch (...) {
        ReportException(kErrContextInit, 597, "QvkHandler_miPI");
        return false;
    }
}

bool QvkHandler_Shutdown() {
    try {
        if (HandlerFlags().defaultRecordBuilt) QvkHandler_Unregister();
        if (QvkHandlerShutdownHook hook = GetQvkHandlerShutdownHook()) hook();
        QvkHandlerGlobal::Destroy();
        DestroySecurityConsoleProviders();
        ResetGlobalWalletStore();
    } catch (...) {
        LogCaughtFailure("QvkHandler", __LINE__, "shutting down the handler");
    }
    ReleaseAccessSuite();
    return true;
}
