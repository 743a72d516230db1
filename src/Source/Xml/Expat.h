// The XML framework's expat table as the host bridge obtains it, and the framework's start
// and stop.  The call wrappers are in Dwx8Expat.h.
#pragma once
#include "Dwx8Expat.h"
#include "Framework.h"

namespace Dwx8Expat {

// The short names, in table order.
extern const char* const kShortNames[kCount];

// Fills out with the 76 procedures; false when the interface is not (fully) registered.
bool GetDwxExpatTable(void** out);

} // namespace Dwx8Expat

// Starts the XML framework for the plug-in: 0 unless the plug-in's interface stamps are
// present; otherwise the answer of the framework's init entry (non-zero: started), 0 when the
// entry is missing or anything fails.
int32_t LoadDwxExpat(FybGetProcAddressProc gpa);
// Stops it (the framework's terminate entry); 0 when the entry is missing or it fails.
int32_t DwxExpatShutdown();
// An entry of the XML framework, looked up once and kept; null when there is none.
TarvProc LoadDwxFrameworkEntry(const char* name);

// The broker client and the XML framework as a global object of the plug-in starts and stops
// them: a failed broker start throws HxUtil::CErr at (file, brokerLine), a failed framework
// start at (file, expatLine).  Stopping swallows everything.
void StartFrameworks(const char* file, int32_t brokerLine, int32_t expatLine);
void StopFrameworks();
