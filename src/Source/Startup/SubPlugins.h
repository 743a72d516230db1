// The import, init and unload callbacks, which run the sub-plug-ins' steps in their fixed
// order: the signature layer, the default security handler, the rights-management handler,
// the security policies and the hosted meetings.
#pragma once
#include <TarvBase.h>

extern "C" TarvBool32 PluginImport();
extern "C" TarvBool32 PluginInit();
extern "C" TarvBool32 PluginUnload();

// Import steps.
bool RizOreImport();
bool RmxImport();
bool QvkHandlerImport();

// Init steps.
bool RizOreInit();
bool QvkHandlerInit();
bool RmxInit();
bool SecPolicyInit();
bool StartMeetingInit();

// Unload steps; each catches its own failures.
void SecPolicyUnload();
void StartMeetingUnload();
bool QvkHandler_Shutdown();
bool RizOreUnload();
bool RmxUnload();

// Forgets every sub-plug-in's state, as for a plug-in that starts inside a new host (tests).
void ResetSubPluginState();
