// The signature properties dialog of the default handler, which the handler record's
// properties callback runs; the dialog layer puts it in place.
#pragma once
#include <TarvSigRecords.h>

using SigPropDialogProc = void (*)(PropertiesRequest* request);
void SetSigPropDialogProc(SigPropDialogProc proc);
SigPropDialogProc GetSigPropDialogProc();
