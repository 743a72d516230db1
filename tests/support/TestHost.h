// Test support: a fresh stand-in host with the plug-in's host globals pointing at it, as if
// the plug-in had started inside it.
#pragma once
#include "HostTestCore.h"

namespace tarv::testing {

// Builds a new host from cfg and sets the plug-in's extension identifier and every table
// global that the host publishes (at the version the host publishes).  The host records its
// calls, for the tests that read its call log; a benchmark turns that off (RecordCalls(false)).
tarv::host::Host& BootHost(tarv::host::HostConfig cfg = tarv::host::HostConfig::Default());

// Clears every table global of the plug-in.
void ClearHostGlobals();

} // namespace tarv::testing
