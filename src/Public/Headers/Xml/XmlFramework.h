// The XML framework as the plug-in's layers load it for their own use: the broker's procedure
// lookup from the host, the broker client started with it, and the expat table of the
// framework obtained through it.  Starting an already started broker only answers true.
#pragma once
#include <TarvFrameworks.h>

#include <cstdint>

// The broker's get-procedure-address function as the host hands it over, or null.
FybGetProcAddressProc FybGetGetProcAddress();
// Non-zero when the broker client is started with the lookup (or was started before).
int32_t InitFybBroker(FybGetProcAddressProc gpa);
// Stops the broker client when it was started; nothing otherwise.
void ReleaseFybBroker();
// Non-zero when the framework's expat table was obtained; 0 on any failure.
int32_t LoadDwxExpat(FybGetProcAddressProc gpa);
// The framework's two library entry points, resolved once; 0 when the framework lacks them.
int32_t CallDwxExpatInit(FybGetProcAddressProc gpa, uint32_t version, int32_t* out);
int32_t CallDwxExpatTerminate();
// Lets go of the expat table; failures are swallowed.
void ReleaseDwxExpat();
