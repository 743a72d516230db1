// The scripting layer ("KsHFT"): the entry that adds a named object to the scripting
// engine's global scope.  The layer sends the named notification kTarvScriptingStarted
// (TarvViewNotifyHFT.h) once its engine is up; objects are added from that notification on.
#pragma once
#include "TarvBase.h"

constexpr const char* kTarvScriptingStarted = "Quillet:JS";

extern "C" {
// Builds the object's properties when a script first touches the object; may be null.
typedef void (*TarvKsObjectInitProc)(void* object, void* client);
}

namespace TarvKs {
enum Entry : unsigned {
    kAddObject = 86, // (8-bit name, init procedure or null, client data) -> non-zero when added
    kCallDocMethod = 90, // (document, 8-bit method name, argument count, 8-bit strings) -> ran
};
// Raises kTarvKsErrNotStarted before the scripting layer has started, kTarvKsErrParameter for
// a null or empty name; a name already present answers 0.
using AddObjectProc = TarvBool32 (*)(const char* name, TarvKsObjectInitProc init, void* client);
// Calls a method of the document's script object with string values as its arguments (never
// as script text); raises kTarvKsErrNotStarted before the layer has started and
// kTarvKsErrParameter for a null document or name.
using CallDocMethodProc = TarvBool32 (*)(void* document, const char* method, int32_t count,
                                         const char* const* arguments);
} // namespace TarvKs

constexpr uint32_t kTarvKsErrParameter = 0x00600001;
constexpr uint32_t kTarvKsErrNotStarted = 0x00600002;
