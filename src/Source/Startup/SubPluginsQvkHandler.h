// The default security handler's sub-plug-in: its process-wide object, its import, init and
// unload steps, its registration with the signature layer and the list of settings-category
// constructors.
#pragma once
#include "CSubPluginPrefs.h"
#include "HandlerRecords.h"
#include "SettingsCategories.h"
#include "SubPluginsRoaming.h"

#include "HxUtil/MemBlob.h"

#include <cstdint>
#include <vector>

class QvkHandlerGlobal {
public:
    // Makes the singleton unless it exists with its initialised flag (a singleton without it is
    // replaced); false when host memory gives nothing.
    static bool Create();
    static bool IsInitialised();
    static QvkHandlerGlobal* Get();
    static void Destroy();

    CQvkHandlerPrefs& Prefs() { return prefs_; }
    CDirSvcsProvider& DirSvcs() { return dirSvcs_; }
    uint32_t& Registered() { return registered_; }
    // The roaming-account database the roaming provider is given.
    RCCredential2DB& Credentials() { return credentials_; }

private:
    QvkHandlerGlobal();
    ~QvkHandlerGlobal() = default;

    CQvkHandlerPrefs prefs_;
    uint16_t initialised_ = 0;
    uint32_t registered_ = 0;
    HxUtil::CMemBlob scratch_{0u, 64u};
    CDirSvcsProvider dirSvcs_;
    RCCredential2DB credentials_;
};

// Registers (or with unregister set and reg clear, unregisters) the default handler; answers
// the registered value.
uint32_t QvkHandler_Register(bool unregister, bool reg);
uint32_t IsQvkHandlerRegistered();

// Frees the list (at the handler's shut-down); the next registration makes a new one.
void DestroySecurityConsoleProviders();

// Forgets the default handler's state, as for a plug-in that starts in a new host.
void ResetQvkHandlerState();
