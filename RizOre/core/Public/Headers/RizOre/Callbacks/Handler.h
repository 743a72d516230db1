// Calls of a security handler's registration block: the property getters and the "exception"
// text of a failure code.  Every call passes the block's engine first.
#pragma once
#include "CHxText.h"

#include <TarvSecurityHandler.h>

#include <cstdint>

class SigHandler {
public:
    explicit SigHandler(const TarvSecurityHandlerRec* block) : block_(block) {}

    const TarvSecurityHandlerRec* Block() const { return block_; }
    void* Context() const { return block_ ? block_->engine : nullptr; }

    bool Bool(const char* key, bool def = false) const;
    TarvAtom Atom(const char* key) const;
    int32_t Int(const char* key, int32_t def = 0) const;
    // A copy of the handler's text property; empty when it has none.
    CHxText Text(const char* key, int32_t code = 0) const;
    // The handler's "exception" text for a failure code.
    CHxText ExceptionText(int32_t code) const { return Text("exception", code); }
    // The handler's name for messages ("RizOreHandlerName", else "TelvorHandlerName").
    CHxText Name() const;

private:
    const TarvSecurityHandlerRec* block_;
};
