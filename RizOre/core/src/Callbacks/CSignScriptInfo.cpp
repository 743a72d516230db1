// The signature plug-in's hand-over of a script's signature information (its callback 0x50):
// the field state takes the "signatureInfo" of the script object as its signature
// information.
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/Fields/SigFieldState.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "CaughtFailure.h"
#include "RizOre/Fields/SigFieldState.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvKsHFT.h>

extern "C" void CSign_SetSignatureInfo(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                       uintptr_t, TarvKsObject object) {
    if (!doc || !object) return;
    try {
        SigFieldState* state = CSign_GetFieldState(doc, field, widget, kTarvNullAtom, nullptr, false);
        if (!state) return;
        auto info = static_cast<TarvCab>(HX_HOST_CALL(
            "CSignScriptInfo", HostEntry<TarvKs::GetPrivateProc>(gKsHFT, TarvKs::kGetPrivate)(
                                   object, "signatureInfo")));
        if (!info) return;
        state->signInfoCab = info; // a copy
        state->validated = true;
    } catch (...) {
        LogCaughtFailure("CSignScriptInfo", __LINE__, "keeping the script's signature information");
    }
}
