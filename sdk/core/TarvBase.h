// Basic types of the host's plug-in interface, shared by the host and the plug-in.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

// Any procedure; tables hold entries of this type and callers cast them to their signature.
typedef void (*TarvProc)(void);

// A host function table: entry N is element N; element 0 is unused.
typedef TarvProc* TarvHFT;

// Host atom of a name; kTarvNullAtom when there is none.
typedef uint16_t TarvAtom;

// The opaque value by which the host knows a plug-in.
typedef uint32_t TarvExtensionID;

// A procedure of the plug-in made callable by the host (Core entry 8).  The host calls it
// by casting it back to the procedure's own signature.
typedef void* TarvCallback;

// A table server registered by a plug-in (TarvSupport entry 6).
typedef struct TarvHFTServerRec* TarvHFTServer;

// Truth values crossing the door are 32-bit words, 0 or 1.
typedef uint32_t TarvBool32;

// Called by the host when it raises inside an exception frame; expected to throw.
typedef void (*TarvRaiseProc)(uint32_t code);

// Provider of an exported table: asked for a version, answers the table or null.
typedef TarvHFT (*TarvHFTProviderProc)(TarvHFTServer server, uint32_t version);

} // extern "C"

constexpr TarvAtom kTarvNullAtom = 0xFFFF;
constexpr uint32_t kTarvUnknownVersion = 0xFFFFFFFFu;

// Entry N of a table as a procedure of type F.
template <class F> inline F TarvEntry(TarvHFT table, unsigned n) {
    return reinterpret_cast<F>(table[n]);
}

// A callback as the procedure it was made from.
template <class F> inline F TarvCallbackProc(TarvCallback cb) {
    return reinterpret_cast<F>(cb);
}
