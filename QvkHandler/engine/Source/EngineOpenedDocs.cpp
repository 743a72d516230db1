// The documents opened on the engine's behalf, as the signature layer's records keep them.
#include "EngineInternal.h"

#include <RizOre/DSSig.h>

bool CQvkHandlerEngineImpl::CloseOpenedDocuments() {
    try {
        DSCloseOpenedDocs(openerKey_);
        return true;
    } catch (...) {
        return false;
    }
}
