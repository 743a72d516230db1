#include "SubPlugins.h"

#include "HostTables.h"

// The sub-plug-ins (signature layer, default handler, rights management, security policies,
// hosted meetings) do not exist yet: their import steps acquire only the host tables they
// will use, and their init and unload steps succeed without doing anything.

extern "C" TarvBool32 PluginImport() {
    if (!ImportHostTables()) return 0;
    if (!AcquireRizOreImportTables()) return 0;
    if (!AcquireRmxImportTables()) return 0;
    if (!AcquireQvkHandlerImportTables()) return 0;
    return 1;
}

extern "C" TarvBool32 PluginInit() { return 1; }

extern "C" TarvBool32 PluginUnload() { return 1; }
