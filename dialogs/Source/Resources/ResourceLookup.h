// Single resources of the plug-in's own resource file, found by type and name or number; the
// current resource file is restored afterwards.  The handles belong to the resource manager.
#pragma once
#include <TarvResourceHFT.h>

TarvResHandle GetPluginNamedResource(uint32_t type, const char* name);
TarvResHandle GetPluginNumberedResource(uint32_t type, int16_t id);
