// The host bridge's hold on the signature layer's start-up and unload.
#pragma once
#include <TarvPrefsHFT.h>

// The signature layer's own procedures, which the bundle installs before the host starts the
// plug-in: start makes the layer's global state at import, unload releases it after the
// default handler has shut down, and the three document notifications (56 before a save
// writes, 33 once a save is in place, 77 before a document closes) are registered at start-up
// and their callbacks destroyed at unload.  Those not installed are left out.
struct SigLayerProcs {
    bool (*start)() = nullptr;
    bool (*unload)() = nullptr;
    TarvNotifyProc willSave = nullptr;
    TarvNotifyProc didSave = nullptr;
    TarvNotifyProc willClose = nullptr;
};
void SetSigLayerProcs(const SigLayerProcs& procs);
