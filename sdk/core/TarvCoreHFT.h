// The host's "Core" table: raise, exception frames, atoms, callbacks, table lookup.
#pragma once
#include "TarvBase.h"

namespace TarvCore {
enum Entry : unsigned {
    kRaise = 1,                 // (code)
    kPushExceptionFrame = 2,    // (frame, raise procedure)
    kPopExceptionFrame = 3,     // ()
    kGetExceptionErrorCode = 4, // () -> code
    kAtomFromString = 5,        // (8-bit name) -> atom
    kAtomGetString = 7,         // (atom) -> 8-bit name, or null
    kAllocateCallback = 8,      // (extension identifier, procedure) -> callback
    kDestroyCallback = 9,       // (callback)
    kGetHFT = 10,               // (atom, version) -> table or null
    kGetConfiguration = 11,     // (atom of a key) -> value or null
};
using RaiseProc = void (*)(uint32_t code);
using PushExceptionFrameProc = void (*)(void* frame, TarvRaiseProc raise);
using PopExceptionFrameProc = void (*)(void);
using GetExceptionErrorCodeProc = uint32_t (*)(void);
using AtomFromStringProc = TarvAtom (*)(const char* name);
using AtomGetStringProc = const char* (*)(TarvAtom atom);
using AllocateCallbackProc = TarvCallback (*)(TarvExtensionID ext, TarvProc proc);
using DestroyCallbackProc = void (*)(TarvCallback cb);
using GetHFTProc = TarvHFT (*)(TarvAtom name, uint32_t version);
using GetConfigurationProc = const void* (*)(TarvAtom key);
} // namespace TarvCore
