// A handler's session for the time of a dialog: begun with the session mode when the scope is
// made (without a handler, or one without operations, nothing begins) and ended on every way out when it was begun.  A
// handler that refuses (a negative answer) raises its "exception" text.
#pragma once
#include "RizOre/SigDict/ByteRange.h"

#include <TarvSecurityHandler.h>

#include <cstdint>

class HandlerSessionScope {
public:
    HandlerSessionScope(const TarvSecurityHandlerRec* handler, void* engine, void* document,
                        int32_t mode, bool uiAllowed);
    ~HandlerSessionScope();
    HandlerSessionScope(const HandlerSessionScope&) = delete;
    HandlerSessionScope& operator=(const HandlerSessionScope&) = delete;

    bool Acquired() const { return call_.active; }

private:
    HandlerCallRecord call_;
};
