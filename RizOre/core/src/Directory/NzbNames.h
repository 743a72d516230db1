// The names of the address-book directory (host atoms made once) and the handler's last error.
#pragma once
#include "CHxText.h"

#include <TarvSecurityHandler.h>

TarvAtom NzbHandlerAtom();   // "Orvane.Nzb"
TarvAtom NzbDirectoryAtom(); // "Orvane.Nzb.Nzb"
TarvAtom NzbDirTypeAtom();   // "Orvane.DirType.File"
// The text of "IDS_NzbHandlerName".
CHxText NzbDisplayName();
// Forgets the atoms, as for a plug-in that starts in a new host.
void ResetNzbNames();

// The handler's last error: the text of the string resource, also in the exception record.
void NzbHandler_SetLastError(const char* resource);
CHxText NzbHandler_LastError(); // a copy, no text before the first error
void NzbHandler_ReleaseLastError();
HandlerExceptionRecord& NzbHandler_ExceptionRecord();

// Call inside a catch clause: the failure, inside a general_error of the message, is reported
// to the user at once; answers 0.
int32_t NzbReportFailure(const char* message, int32_t line);
