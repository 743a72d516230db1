// The scripting layer ("KsHFT"): the entry that adds a named object to the scripting
// engine's global scope, and the entries that read and write a script value.  The layer sends the
// named notification kTarvScriptingStarted (TarvViewNotifyHFT.h) once its engine is up; objects are
// added from that notification on.
#pragma once
#include "TarvBase.h"
#include "TarvTextHFT.h"

constexpr const char* kTarvScriptingStarted = "Quillet:JS";

// A script value: an object or an array the scripting layer owns (options handed to the
// signature plug-in travel as one).  A value taken from another stays valid while its root does
// and it is not removed or replaced.
typedef struct TarvKsValueRec* TarvKsValue;

// What a property of a value holds.
enum TarvKsKind : int32_t {
    kTarvKsNone = 0, // absent
    kTarvKsBool = 1,
    kTarvKsNumber = 2,
    kTarvKsString = 3,
    kTarvKsObject = 4,
    kTarvKsArray = 5,
};

extern "C" {
// Builds the object's properties when a script first touches the object; may be null.
typedef void (*TarvKsObjectInitProc)(void* object, void* client);
}

namespace TarvKs {
enum Entry : unsigned {
    kAddObject = 86,     // (8-bit name, init procedure or null, client data) -> non-zero when added
    kCallDocMethod = 90, // (document, 8-bit method name, argument count, 8-bit strings) -> ran

    // Script values.  Properties are named by UTF-8 names; an array's elements by their index
    // as text ("0", "1", ...), and an array's "length" reads as a number.  Every one raises
    // kTarvKsErrParameter for a value that is not a live value and for a null name.
    kValueType = 140,      // (value, name) -> TarvKsKind
    kValueBool = 141,      // (value, name) -> the property as a truth value
    kValueNumber = 142,    // (value, name) -> the property as a number (NaN when it is none)
    kValueString = 143,    // (value, name, buffer, size) -> its UTF-8 length
    kValueText = 144,      // (value, name) -> a new host text the caller destroys
    kValueGet = 145,       // (value, name) -> the object or array held, or null
    kValueLength = 146,    // (value) -> an array's length, 0 for an object
    kValueKeyCount = 147,  // (value) -> how many own properties it has
    kValueKey = 148,       // (value, index) -> the name of that property, or null past the end
    kValueRemove = 149,    // (value, name): an absent property is no change
    kValuePutBool = 150,   // (value, name, truth value)
    kValuePutNumber = 151, // (value, name, number)
    kValuePutString = 152, // (value, name, UTF-8 bytes, count)
    kValuePutObject = 153, // (value, name) -> the new empty object stored under name
    kValuePutArray = 154,  // (value, name) -> the new empty array stored under name
};
// Raises kTarvKsErrNotStarted before the scripting layer has started, kTarvKsErrParameter for
// a null or empty name; a name already present answers 0.
using AddObjectProc = TarvBool32 (*)(const char* name, TarvKsObjectInitProc init, void* client);
// Calls a method of the document's script object with string values as its arguments (never
// as script text); raises kTarvKsErrNotStarted before the layer has started and
// kTarvKsErrParameter for a null document or name.
using CallDocMethodProc = TarvBool32 (*)(void* document, const char* method, int32_t count,
                                         const char* const* arguments);

// A property as text: a string as it is, a number in its shortest form ("3", "0.5"), a bool as
// "true" or "false", none as "undefined", an object as "[object Object]", an array as its
// elements joined with ",".  Copies at most size - 1 bytes and a 0 when size > 0; answers the
// whole length, so a null buffer of size 0 asks for it.  A negative size raises.
using ValueTypeProc = int32_t (*)(TarvKsValue value, const char* name);
using ValueBoolProc = TarvBool32 (*)(TarvKsValue value, const char* name);
using ValueNumberProc = double (*)(TarvKsValue value, const char* name);
using ValueStringProc = int32_t (*)(TarvKsValue value, const char* name, char* buffer,
                                    int32_t size);
using ValueTextProc = TarvText (*)(TarvKsValue value, const char* name);
using ValueGetProc = TarvKsValue (*)(TarvKsValue value, const char* name);
using ValueLengthProc = int32_t (*)(TarvKsValue value);
using ValueKeyCountProc = int32_t (*)(TarvKsValue value);
// The name stays the value's until the value changes.
using ValueKeyProc = const char* (*)(TarvKsValue value, int32_t index);
using ValueRemoveProc = void (*)(TarvKsValue value, const char* name);
using ValuePutBoolProc = void (*)(TarvKsValue value, const char* name, TarvBool32 truth);
using ValuePutNumberProc = void (*)(TarvKsValue value, const char* name, double number);
// A negative count, or null bytes with a positive count, raises.  The bytes need no 0 behind
// them (and are never written to the call log).
using ValuePutStringProc = void (*)(TarvKsValue value, const char* name, const void* bytes,
                                    int32_t count);
using ValuePutObjectProc = TarvKsValue (*)(TarvKsValue value, const char* name);
using ValuePutArrayProc = TarvKsValue (*)(TarvKsValue value, const char* name);
} // namespace TarvKs

constexpr uint32_t kTarvKsErrParameter = 0x00600001;
constexpr uint32_t kTarvKsErrNotStarted = 0x00600002;
