#include "SubPluginsRmx.h"

#include "CaughtFailure.h"
#include "Expat.h"
#include "HostFrame.h"
#include "HostTables.h"
#include "Jq_MemImpl.h"
#include "SubPlugins.h"
#include "SubPluginsHooks.h"
#include "SubPluginsHost.h"
#include "TableExport.h"

#include <new>

namespace {

CRmxGlobal* gGlobal = nullptr;
RmxNotificationCallbacks gCallbacks;

} // namespace

RmxNotificationCallbacks& RmxCallbacks() {
    return gCallbacks;
}

CRmxGlobal::~CRmxGlobal() {
    if (frameworksStarted_) StopFrameworks();
}

bool CRmxGlobal::Create() {
    if (gGlobal) return true;
    void* block = Jq_MemCallocOrThrow(1, sizeof(CRmxGlobal));
    gGlobal = new (block) CRmxGlobal;
    gGlobal->initialised_ = 1;
    StartFrameworks("Rmx_miPI", 212, 213);
    gGlobal->frameworksStarted_ = true;
    return true;
}

bool CRmxGlobal::CreatePrefs(CRmxGlobal* g) {
    if (g->prefsMade_) return true;
    g->prefs_.emplace();
    g->prefsMade_ = 1;
    return true;
}

CRmxGlobal* CRmxGlobal::Get() {
    return gGlobal;
}

void CRmxGlobal::Destroy() {
    if (!gGlobal) return;
    gGlobal->~CRmxGlobal();
    Jq_MemFree(gGlobal);
    gGlobal = nullptr;
}

CRmxPrefs* GetRmxPrefs() {
    if (!gGlobal || !gGlobal->Initialised()) {
        if (!CRmxGlobal::Create()) return nullptr;
    }
    if (!CRmxGlobal::CreatePrefs(gGlobal)) return nullptr;
    return gGlobal->Prefs();
}

void RmxRegisterNotifications() {
    CRmxPrefs* prefs = GetRmxPrefs();
    if (prefs && prefs->GetBool("Rmx:OnePageWatermark", false)) {
        RegisterNumberedNotification(57, &Rmx_WatermarkNotify, "Rmx_miPI", __LINE__);
        gCallbacks.watermark95 =
            RegisterNumberedNotification(95, &Rmx_WatermarkNotify, "Rmx_miPI", __LINE__);
    }
    gCallbacks.document4 =
        RegisterNumberedNotification(4, &Rmx_DocumentNotify, "Rmx_miPI", __LINE__);
    gCallbacks.print32 = RegisterNumberedNotification(32, &Rmx_PrintNotify, "Rmx_miPI", __LINE__);
    gCallbacks.print33 = RegisterNumberedNotification(33, &Rmx_PrintNotify, "Rmx_miPI", __LINE__);
}

bool RmxImport() {
    try {
        AcquireRmxImportTables();
        RmxRegisterNotifications();
    } catch (...) {
        LogCaughtFailure("Rmx", __LINE__, "importing the rights-management tables");
    }
    return true;
}

bool RmxInit() {
    // The handler cannot run without its private table.
    return !RmxPrivateState().failed;
}

bool RmxUnload() {
    try {
        for (TarvCallback* cb : {&gCallbacks.watermark95, &gCallbacks.document4,
                                 &gCallbacks.print32, &gCallbacks.print33}) {
            if (*cb) WithHostFrame([&] { HostDestroyCallback(*cb); }, [](uint32_t) {});
            *cb = nullptr;
        }
        CRmxGlobal::Destroy();
    } catch (...) {
        LogCaughtFailure("Rmx", __LINE__, "unloading rights management");
    }
    return true;
}
