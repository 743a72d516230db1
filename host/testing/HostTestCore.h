// The stand-in host as plug-in tests drive it: the host object built from a configuration,
// its tables with their fault switches and call logs, exception frames, callbacks and memory
// (core/Host.h).  This folder is all of the host that a plug-in test sees.
#pragma once
#include "../core/Host.h"

#include <string_view>

namespace tarv::host::testing {

// Whether an entry of a table the current host publishes has a procedure of an area (a
// build of the host may leave some areas out).
bool EntryIsDefined(std::string_view table, unsigned entry);

} // namespace tarv::host::testing
