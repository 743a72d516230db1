// The plug-in's shared utility functions: identity-status properties, the password lockbox
// and its preference, and the small helpers beside them.
#pragma once
#include "PluginUtilsIdStatus.h"
#include "PluginUtilsLockbox.h"
#include "PluginUtilsMisc.h"
