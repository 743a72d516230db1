// The documents the engine opened, as the signature layer's records keep them.
#include "EngineInternal.h"

#include <RizOre/DSSig.h>

void CQvkHandlerEngineImpl::NoteOpenedDocument(TarvPDDoc document) {
    CDSSigDoc* record = RefreshSigAppearance(document, true);
    if (!record) return;
    record->opener = this;
    record->openerKey = openerKey_;
}

bool CQvkHandlerEngineImpl::CloseOpenedDocuments() {
    try {
        DSCloseOpenedDocs(openerKey_);
        return true;
    } catch (...) {
        return false;
    }
}
