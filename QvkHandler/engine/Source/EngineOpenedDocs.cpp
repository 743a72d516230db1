// The documents opened on the engine's behalf, as the signature layer's records keep them.
#include "EngineInternal.h"

#include <RizOre/DSS/DSSig.h>

#include <TarvRizOreHFT.h>

// Through the signature layer's exported table, with the engine as the client; without the
// table (the layer not exported) its records are asked directly.
bool CQvkHandlerEngineImpl::CloseOpenedDocuments() {
    try {
        if (!gRizOreHFT.hft) {
            DSCloseOpenedDocs(openerKey_);
            return true;
        }
        return HX_HOST_CALL("QvkHandler",
                            HostEntry<TarvRizOreEx::ReleaseTrackedSignaturesProc>(
                                gRizOreHFT, TarvRizOreEx::kReleaseTrackedSignatures)(
                                static_cast<TarvPDDoc>(static_cast<void*>(this)))) != 0;
    } catch (...) {
        return false;
    }
}
