// The import, init and unload callbacks, which run the sub-plug-ins' steps.
#pragma once
#include <TarvBase.h>

extern "C" TarvBool32 PluginImport();
extern "C" TarvBool32 PluginInit();
extern "C" TarvBool32 PluginUnload();
