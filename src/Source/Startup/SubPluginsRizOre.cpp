#include "SubPluginsRizOre.h"

#include "CHxPathName.h"
#include "CaughtFailure.h"
#include "CResContext.h"
#include "DefaultAlertTitle.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "Expat.h"
#include "HandlerRecords.h"
#include "HostFrame.h"
#include "HostTables.h"
#include "ReportException.h"
#include "SecurityHandler.h"
#include "SubPlugins.h"
#include "SubPluginsHost.h"
#include "TableExport.h"

#include <TarvKsHFT.h>

#include <new>

int16_t gDefaultAlertTitle = 0;

namespace {

constexpr uint32_t kErrContextInit = 1990;
const char* const kExtensions[] = {"fdf", "p7c", "akf", "p12", "pfx", "cer", "p7b", "tmp", "dll"};

CRizOreStartup* gGlobal = nullptr;
bool gScriptingRegistered[4] = {};
SigLayerProcs gLayer;
// The callbacks of the layer's document notifications, destroyed at unload.
TarvCallback gLayerCallbacks[3] = {};

void RegisterLayerNotification(int slot, uint32_t number, TarvNotifyProc proc, int32_t line) {
    if (proc) gLayerCallbacks[slot] = RegisterNumberedNotification(number, proc, "miPi", line);
}

void DestroyLayerCallbacks() {
    for (TarvCallback& cb : gLayerCallbacks) {
        if (cb) WithHostFrame([&] { HostDestroyCallback(cb); }, [](uint32_t) {});
        cb = nullptr;
    }
}

// Registers one "Quillet:JS" procedure once per process.
void Registrar(int n, TarvNamedNotifyProc proc, bool needsScripting) {
    if (gScriptingRegistered[n] || (needsScripting && !gKsHFT.hft)) return;
    RegisterNamedNotification(kTarvScriptingStarted, proc, nullptr, "RizOre_miPI", __LINE__);
    gScriptingRegistered[n] = true;
}

// When the scripting layer starts: registers the extender of the host's signature-information
// objects, once.
extern "C" void AddSigInfoObject(void*, void*) {
    try {
        UnregisterNamedNotification(kTarvScriptingStarted, &AddSigInfoObject, nullptr, "miPi",
                                    __LINE__);
        HX_HOST_CALL("miPi", HostEntry<TarvKs::AddExtenderProc>(gKsHFT, TarvKs::kAddExtender)(
                                 &AddSigInfoMembers, "SigInfo", nullptr));
    } catch (...) {
        LogCaughtFailure("miPi", __LINE__, "adding the signature information members");
    }
}

// Notification 1: the host is going away; withdrawing records from the signature plug-in is
// no longer possible.
extern "C" void RizOre_HostQuitting(void*, void*) {
    SetTelvorWithdrawalSuppressed(true);
}

extern "C" void AddressBookMenuProc(void*) {
    try {
        OpenTrustedIdentityManager();
    } catch (...) {
        CQvkError::Report(__LINE__, "miPi");
    }
}

} // namespace

CRizOreStartup::CRizOreStartup() {
    Registrar(0, &RegisterScriptingProcedure1, true);
    Registrar(1, &RegisterScriptingProcedure2, true);
    Registrar(2, &RegisterScriptingProcedure3, false);
    Registrar(3, &RegisterScriptingProcedure4, false);
}

CRizOreStartup::~CRizOreStartup() {
    if (frameworksStarted_) StopFrameworks();
}

bool CRizOreStartup::Create() {
    if (gGlobal) return true;
    auto* g = new (std::nothrow) CRizOreStartup;
    if (!g) return false;
    gGlobal = g;
    return Init(g);
}

bool CRizOreStartup::Init(CRizOreStartup* g) {
    if (g->initialised_) return true;
    gPrivRizOreHFT.hft = HostGetTable(HostAtom("PrivRizOreHFT"), 0x10000);
    gPrivRizOreHFT.version = 0x10000;
    gPathNameExtensions = kExtensions;
    gPathNameExtensionCount = 9;
    gDefaultAlertTitle = 468;
    if (!g->frameworksStarted_) {
        StartFrameworks("RizOre_miPI", 361, 362);
        g->frameworksStarted_ = true;
    }
    g->initialised_ = true;
    g->spare_ = 0;
    return true;
}

void CRizOreStartup::Destroy() {
    delete gGlobal;
    gGlobal = nullptr;
}

CRizOreStartup* GetRizOreStartup() {
    if (!gGlobal) CRizOreStartup::Create();
    return gGlobal;
}

bool IsRizOreGlobalCreated() {
    return gGlobal != nullptr;
}

FDFImportClients* GetRizOreImportClients() {
    CRizOreStartup* g = GetRizOreStartup();
    return g ? &g->ImportClients() : nullptr;
}

int32_t GetStartupSecurityPref(CRizOreStartup* global, const char* key, int32_t def) {
    return global ? global->Prefs().GetInt(key, def) : def;
}

bool ImportScriptingLayer() {
    if (!gKsHFT.hft) gKsHFT.hft = HostGetTable(HostAtom("KsHFT"), 0x100);
    if (!gKsHFT.hft) return false;
    RegisterNamedNotification(kTarvScriptingStarted, &RegisterKsSecurityObjects, nullptr, "miPi",
                              __LINE__);
    return true;
}

bool ScriptingProcedureRegistered(int n) {
    return n >= 0 && n < 4 && gScriptingRegistered[n];
}

void ResetRizOreState() {
    CRizOreStartup::Destroy();
    gPathNameExtensions = nullptr;
    gPathNameExtensionCount = 0;
    for (bool& f : gScriptingRegistered)
        f = false;
    for (TarvCallback& cb : gLayerCallbacks)
        cb = nullptr;
}

void SetSigLayerProcs(const SigLayerProcs& procs) {
    gLayer = procs;
}

bool RizOreImport() {
    if (!AcquireRizOreImportTables()) return false;
    ImportScriptingLayer();
    RegisterLayerNotification(1, 33, gLayer.didSave, __LINE__);
    RegisterLayerNotification(2, 77, gLayer.willClose, __LINE__);
    try {
        CRizOreStartup::Create();
        if (!IsRizOreGlobalCreated()) throw HxUtil::CErr("RizOre_miPI", 333);
        if (gLayer.start && !gLayer.start()) throw HxUtil::CErr("RizOre_miPI", 334);
    } catch (...) {
        ReportException(kErrContextInit, 335, "miPi");
    }
    return true;
}

bool RizOreInit() {
    bool result = true;
    try {
        HostCall("miPi", 426, [] {
            HostEntry<TarvViewNotify::RegisterNamedProc>(gTarvViewHFT,
                                                         TarvViewNotify::kRegisterNamed)(
                kTarvFormsServerNotification, reinterpret_cast<TarvProc>(&RizOreFDFObserver),
                nullptr);
        });
        RegisterAddressBookHandler();
        SetMenuItemProc("RIZORE:AddressBook", &AddressBookMenuProc, "miPi", __LINE__);
    } catch (...) {
        ReportException(kErrContextInit, 440, "miPi");
        result = false;
    }
    if (!RizOreHFTExport().server || !TessaryCryptoExport().server) {
        general_error missing(kErrContextInit, nullptr, 0);
        missing.SetCause(HxUtil::CErr("miPi", 445));
        ShowException(missing);
        return false;
    }
    RegisterNamedNotification(kTarvScriptingStarted, &AddSigInfoObject, nullptr, "miPi", __LINE__);
    RegisterNumberedNotification(1, &RizOre_HostQuitting, "miPi", __LINE__);
    RegisterLayerNotification(0, 56, gLayer.willSave, __LINE__);
    return result;
}

bool RizOreUnload() {
    try {
        TearDownAddressBookHandler();
        DestroyLayerCallbacks();
        if (gLayer.unload) gLayer.unload();
        CRizOreStartup::Destroy();
    } catch (...) {
        LogCaughtFailure("miPi", __LINE__, "unloading the signature layer");
    }
    ReleaseAccessSuite();
    return true;
}
