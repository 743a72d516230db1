#include "SubPlugins.h"

#include "CaughtFailure.h"
#include "CResContext.h"
#include "Framework.h"
#include "HandlerRecords.h"
#include "HostTables.h"
#include "Jq_PrefsImpl.h"
#include "PluginUtilsLockbox.h"
#include "ReportException.h"
#include "SecurityHandler.h"
#include "SubPluginsQvkHandler.h"
#include "SubPluginsRizOre.h"
#include "SubPluginsRmx.h"

namespace {

constexpr uint32_t kErrContextInit = 1990;

// Runs the steps in order; the first false ends the run with false.
bool RunInOrder(std::initializer_list<bool (*)()> steps) {
    for (auto step : steps)
        if (!step()) return false;
    return true;
}

} // namespace

extern "C" TarvBool32 PluginImport() {
    try {
        if (!ImportHostTables()) return 0;
        return RunInOrder({&RizOreImport, &RmxImport, &QvkHandlerImport}) ? 1 : 0;
    } catch (...) {
        ReportException(kErrContextInit, __LINE__, "SubPlugins");
        return 0;
    }
}

extern "C" TarvBool32 PluginInit() {
    try {
        return RunInOrder(
                   {&RizOreInit, &QvkHandlerInit, &RmxInit, &SecPolicyInit, &StartMeetingInit})
                   ? 1
                   : 0;
    } catch (...) {
        ReportException(kErrContextInit, __LINE__, "SubPlugins");
        return 0;
    }
}

extern "C" TarvBool32 PluginUnload() {
    void (*const steps[])() = {
        [] { SecPolicyUnload(); },
        [] { StartMeetingUnload(); },
        [] { QvkHandler_Shutdown(); },
        [] { RizOreUnload(); }, // the import clients that use the lockbox go here
        [] { RmxUnload(); },
        [] { ReleasePasswordLockbox(); }, // its store lives in this host's memory
        [] { ReleaseAccessSuite(); },
        [] { Jq_PrefsTerm(); }, // the portable layer's copy of its settings
    };
    for (auto step : steps) {
        try {
            step();
        } catch (...) {
            LogCaughtFailure("SubPlugins", __LINE__, "a shutdown step");
        }
    }
    return 1;
}

void ResetSubPluginState() {
    FybTerminate();
    try {
        Jq_PrefsTerm();
    } catch (...) {
        LogCaughtFailure("SubPlugins", __LINE__, "ending the preferences cache");
    }
    ResetRizOreState();
    ResetQvkHandlerState();
    ReleasePasswordLockbox();
    CRmxGlobal::Destroy();
    RmxCallbacks() = RmxNotificationCallbacks{};
    ResetHandlerRecords();
    ResetSecurityHandlerState();
}
