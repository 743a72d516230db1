/*
 * Reads properties of a security handler through the callbacks in its block, passing the block's
 * engine and a key to each. A missing block or callback yields the caller's default, the null atom
 * or empty text without calling the host. Name builds on Atom and turns the atom it finds into
 * text.
 */
#include "RizOre/Callbacks/Handler.h"

#include "HostAccess.h"
#include "HostFrame.h"

namespace {
const char* const kSource = "CSigBase";
}

bool SigHandler::Bool(const char* key, bool def) const {
    if (!block_ || !block_->getBoolProperty) return def;
    auto get = TarvCallbackProc<TarvHandlerBoolPropertyProc>(block_->getBoolProperty);
    // The callback takes and returns integers, so def goes out as 1 or 0 and a nonzero answer,
    // such as 2, reads as true.
    return HX_HOST_CALL(kSource, get(block_->engine, key, def ? 1 : 0)) != 0;
}

TarvAtom SigHandler::Atom(const char* key) const {
    if (!block_ || !block_->getAtomProperty) return kTarvNullAtom;
    auto get = TarvCallbackProc<TarvHandlerAtomPropertyProc>(block_->getAtomProperty);
    return HX_HOST_CALL(kSource, get(block_->engine, key));
}

int32_t SigHandler::Int(const char* key, int32_t def) const {
    if (!block_ || !block_->getInt32Property) return def;
    auto get = TarvCallbackProc<TarvHandlerInt32PropertyProc>(block_->getInt32Property);
    return HX_HOST_CALL(kSource, get(block_->engine, key, def));
}

CHxText SigHandler::Text(const char* key, int32_t code) const {
    if (!block_ || !block_->getTextProperty) return CHxText();
    auto get = TarvCallbackProc<TarvHandlerTextPropertyProc>(block_->getTextProperty);
    const char* s = HX_HOST_CALL(kSource, get(block_->engine, key, code));
    return s ? CHxText(s, TextEncoding::PDFText) : CHxText();
}

CHxText SigHandler::Name() const {
    TarvAtom name = Atom("RizOreHandlerName");
    // TelvorHandlerName counts only when RizOreHandlerName gives the null atom; when both do, the
    // name is empty.
    if (name == kTarvNullAtom) name = Atom("TelvorHandlerName");
    if (name == kTarvNullAtom) return CHxText();
    const char* s = HX_HOST_CALL(
        kSource, HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(name));
    return CHxText(s ? s : "", TextEncoding::Viewer8Bit);
}
