// The signature layer's sub-plug-in: the host bridge's start-up object (the layer's own global
// state is CRizOreGlobal, RizOre/core) and its import, init and unload
// steps.
#pragma once
#include "CSubPluginPrefs.h"
#include "SigLayerProcs.h"
#include "SubPluginsHooks.h"

#include <cstdint>
#include <memory>
#include <vector>

using FDFImportClients = std::vector<std::unique_ptr<IFDFImportClient>>;

class CRizOreStartup {
public:
    // Makes and initialises the singleton unless it exists.
    static bool Create();
    static bool Init(CRizOreStartup* global);
    static void Destroy();

    CRizOrePrefs& Prefs() { return prefs_; }
    FDFImportClients& ImportClients() { return importClients_; }
    bool Initialised() const { return initialised_; }

private:
    CRizOreStartup();
    ~CRizOreStartup();
    CRizOreStartup(const CRizOreStartup&) = delete;
    CRizOreStartup& operator=(const CRizOreStartup&) = delete;

    CRizOrePrefs prefs_;
    FDFImportClients importClients_;
    bool initialised_ = false;
    uint32_t spare_ = 0;
    bool frameworksStarted_ = false;
};

// The singleton, made on first use (null when it cannot be made).
CRizOreStartup* GetRizOreStartup();
bool IsRizOreGlobalCreated();
// The signature layer's FDF import clients (making the singleton when needed), or null.
FDFImportClients* GetRizOreImportClients();
// An integer of the security preferences, or def when it is not stored.
int32_t GetStartupSecurityPref(CRizOreStartup* global, const char* key, int32_t def);

// Acquires "KsHFT" unless held and registers the scripting objects' start-up procedure.
bool ImportScriptingLayer();

// Whether each of the four "Quillet:JS" registrars of the singleton has registered.
bool ScriptingProcedureRegistered(int n);
// Forgets what the signature layer registered, as for a plug-in that starts in a new host.
void ResetRizOreState();
