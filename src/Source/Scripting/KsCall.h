// The scripting layer's entries as the value model calls them.
#pragma once
#include "CaughtFailure.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "KsErrors.h"

#include <TarvKsHFT.h>

#include <type_traits>

template <class F> F KsEntry(TarvKs::Entry n) { return HostEntry<F>(gKsHFT, n); }

// Runs body() in a host frame; a host error throws the script-layer error.
template <class Body> auto KsCall(Body&& body) {
    using Result = std::invoke_result_t<Body&>;
    return WithHostFrame(body, [](uint32_t) -> Result { ThrowKsScriptError(); });
}

// A handle the layer made: null throws the script-layer error.
template <class H> H KsNeed(H handle) {
    if (!handle) ThrowKsScriptError();
    return handle;
}

// For destructors: a failure is swallowed.
template <class Body> void KsQuietly(Body&& body) noexcept {
    try {
        KsCall(body);
    } catch (...) {
        LogCaughtFailure("Ks", __LINE__, "a script call");
    }
}

// The object's own enumerable properties, each handed to proc with client (entry 52).
inline void KsEnumerate(TarvKsObject object, TarvKsPropertyProc proc, void* client) {
    KsCall([&] { KsEntry<TarvKs::EnumerateProc>(TarvKs::kEnumerate)(object, proc, client); });
}
