// The rights-management handler's sub-plug-in as far as start-up and unload go: its
// process-wide object with its preferences, the notifications it registers, and its steps.
#pragma once
#include "CSubPluginPrefs.h"

#include <TarvBase.h>

#include <optional>
#include <vector>

class CRmxGlobal {
public:
    // Makes the singleton in zero-filled host memory unless it exists (std::bad_alloc when the
    // host has no memory).
    static bool Create();
    static bool CreatePrefs(CRmxGlobal* global);
    static CRmxGlobal* Get();
    static void Destroy();

    bool Initialised() const { return initialised_; }
    CRmxPrefs* Prefs() { return prefs_ ? &*prefs_ : nullptr; }

private:
    CRmxGlobal() = default;
    ~CRmxGlobal();

    uint16_t initialised_ = 0;
    uint16_t prefsMade_ = 0;
    // Held in the global's own block of host memory: a host that reclaims its memory without
    // the unload (after a failed start-up step) takes the preferences along with the block.
    std::optional<CRmxPrefs> prefs_;
    bool frameworksStarted_ = false;
    std::vector<TarvCallback> serverNotifications_; // the handler's own server notifications
    std::vector<TarvCallback> commands_;
};

// The handler's preferences, or null when its global object cannot be made.
CRmxPrefs* GetRmxPrefs();
void RmxRegisterNotifications();

// The callbacks kept for the unload: notifications 4, 32, 33, and 95.
struct RmxNotificationCallbacks {
    TarvCallback document4 = nullptr;
    TarvCallback print32 = nullptr;
    TarvCallback print33 = nullptr;
    TarvCallback watermark95 = nullptr;
};
RmxNotificationCallbacks& RmxCallbacks();
