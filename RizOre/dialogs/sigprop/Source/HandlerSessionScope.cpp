#include "RizOreDialogs/HandlerSessionScope.h"

HandlerSessionScope::HandlerSessionScope(const TarvSecurityHandlerRec* handler, void* engine,
                                         void* document, int32_t mode, bool uiAllowed) {
    // A handler without the operation callbacks has no session to open.
    if (!handler || !handler->selectCredential) return;
    CallHandlerOperation(call_, document, const_cast<TarvSecurityHandlerRec*>(handler), engine,
                         mode, 0, uiAllowed, 0);
}

HandlerSessionScope::~HandlerSessionScope() {
    EndHandlerOperation(call_);
}
