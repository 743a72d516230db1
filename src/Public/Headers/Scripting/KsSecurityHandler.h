// SecurityHandler script objects: one registered security handler and one engine of it,
// answered by the callbacks of the handler's record (names, capabilities, login, logout, new
// digital IDs, the user's IDs and stores, the password time-out).
#pragma once
#include "KsValues.h"

#include <TarvSecurityHandler.h>

// The object's private data "HandlerRef", shared with the directory objects made from it.
struct HandlerRef {
    TarvSecurityHandlerRec* record;
    void* engine;
    int32_t uses;
    bool createdHere; // the engine was made for this object
};
// Drops one use; the last one deletes an engine made here.
// Answers whether the reference is unused now (its holder then frees it).
bool ReleaseHandlerRef(HandlerRef& ref) noexcept;

// A SecurityHandler object for the record, with a new engine (newEngine) or the shared one.
CKs::Object MakeKsSecurityHandlerObject(const CKs::Context& ctx, TarvSecurityHandlerRec* record,
                                        bool newEngine);
// The HandlerRef of a SecurityHandler object, or null.
HandlerRef* GetKsHandlerRef(TarvKsObject object);
