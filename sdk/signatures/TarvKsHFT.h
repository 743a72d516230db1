// The scripting layer ("KsHFT"): script contexts, value cells and objects of the host's
// JavaScript engine, properties, methods and private data of objects, class extenders,
// events, argument parsing and script errors; and the option values (entries 140 to 155)
// that the host hands the signature plug-in.  The layer sends the named notification
// kTarvScriptingStarted (TarvViewNotifyHFT.h) once its engine is up.
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"
#include "TarvFileHFT.h"
#include "TarvPDModelHFT.h"
#include "TarvTextHFT.h"

constexpr const char* kTarvScriptingStarted = "Quillet:JS";

extern "C" {
// A script context: one engine state in which scripts run.
typedef struct TarvKsContextRec* TarvKsContext;
// A value cell: holds one script value of any type.  Cells made by the maker entries belong to
// the caller (entry 18 releases them); cells the layer hands to callbacks (results, setter
// values, enumerated values) are the layer's and live for the call.
typedef struct TarvKsValRec* TarvKsVal;
// A script object.  A handle answered by a maker (37, 59, 96) or by entry 26 with flag 0
// carries one reference, given back with entry 40 (or 139); entry 138 takes another.  A
// borrowed handle (the object of a callback, the global object, a document's object, entry 26
// with flag 1) carries none and stays valid while the object is reachable from the script.
typedef struct TarvKsObjectRec* TarvKsObject;
// An option value (entries 140 to 155): an object or an array the scripting layer owns.
typedef TarvKsObject TarvKsValue;

typedef uint16_t TarvKsBool16;

// Member procedures.  Each answers 1 for success; a failure is reported through entry 88,
// whose answer the procedure returns.  The result cell is the layer's; a getter or method
// that writes nothing leaves it undefined.
typedef TarvKsBool16 (*TarvKsGetterProc)(TarvKsObject object, const char* name, TarvKsVal result);
typedef TarvKsBool16 (*TarvKsSetterProc)(TarvKsObject object, const char* name, TarvKsVal value);
// arguments: an array object of the call's arguments (empty when there are none).
typedef TarvKsBool16 (*TarvKsMethodProc)(TarvKsObject object, const char* name,
                                         TarvKsObject arguments, TarvKsVal result);
// Called once when the object dies (or when the context ends).
typedef void (*TarvKsFinalizerProc)(TarvKsObject object);
// Context callbacks of entry 85: called with each context as it starts and as it ends.
typedef int32_t (*TarvKsContextProc)(TarvKsContext context);
// A class extender (entry 86): called with a freshly built object of its class.
typedef void (*TarvKsExtenderProc)(TarvKsObject object, void* client);
// Exception hook (entry 5): told when script code threw during a property read or write or a
// method call the plug-in made (entries 53 to 55); answers 1.
typedef int32_t (*TarvKsExceptionHook)(TarvKsContext context, void* client);
// One property of an enumeration (entry 52): its UTF-8 name and its value (the layer's cell);
// answer non-zero to go on.
typedef int32_t (*TarvKsPropertyProc)(TarvKsObject object, const char* name, TarvKsVal value,
                                      void* client);
}

// Value types as entry 19 answers them.
enum TarvKsType : int32_t {
    kTarvKsTypeBool = 0,
    kTarvKsTypeNumber = 1,
    kTarvKsTypeObject = 2, // arrays and functions included
    kTarvKsTypeString = 3,
    kTarvKsTypeUndefined = 4,
    kTarvKsTypeNull = 5,
    kTarvKsTypeText = 6,
};

// What a property of an option value holds (entry 140).
enum TarvKsKind : int32_t {
    kTarvKsNone = 0, // absent
    kTarvKsBool = 1,
    kTarvKsNumber = 2,
    kTarvKsString = 3,
    kTarvKsObject = 4,
    kTarvKsArray = 5,
};

// A row of an argument descriptor (entry 92); a list ends with a row whose name is null, type
// 5 and flags 1.  Where the parsed value goes, by type:
//   0 boolean  TarvKsBool16*
//   1 number   double*
//   2 object   TarvKsObject* (borrowed; null for null or undefined)
//   3 string   const char** (UTF-8, the layer's, valid until the callback returns)
//   6 text     TarvText* (a new host text the caller destroys)
// A parameter that is not given leaves its destination as it was.
struct TarvKsArgDesc {
    const char* name;
    uint32_t type;
    uint32_t flags; // kTarvKsArgOptional; other bits are passed through and ignored
    void* destination;
    uintptr_t reserved;
};
constexpr uint32_t kTarvKsArgBool = 0;
constexpr uint32_t kTarvKsArgNumber = 1;
constexpr uint32_t kTarvKsArgObject = 2;
constexpr uint32_t kTarvKsArgString = 3;
constexpr uint32_t kTarvKsArgEnd = 5;
constexpr uint32_t kTarvKsArgText = 6;
constexpr uint32_t kTarvKsArgOptional = 1;

// Script error codes (entry 88; the parser of entry 92 answers 3 and 5).
constexpr uint32_t kTarvKsScriptBadParameter = 1; // a parameter's value refused (text: its name)
constexpr uint32_t kTarvKsScriptMissingArg = 3;
constexpr uint32_t kTarvKsScriptBadArg = 5;
constexpr uint32_t kTarvKsScriptUnavailable = 6;
constexpr uint32_t kTarvKsScriptNotAllowed = 11;
constexpr uint32_t kTarvKsScriptHostError = 12;
constexpr uint32_t kTarvKsScriptDead = 13;
constexpr uint32_t kTarvKsScriptGeneral = 14;

namespace TarvKs {
enum Entry : unsigned {
    // Contexts.
    kGlobalObject = 2,        // (context) -> the global object, borrowed
    kCurrentContext = 3,      // () -> the running context, made when none runs yet
    kAddExceptionHook = 5,    // (context, hook, 0, client)
    kRemoveExceptionHook = 6, // (context, hook, client): one that is not there raises
    kFreeBuffer = 7,          // (context, buffer, 0): a buffer entry 24 answered
    kBeginCallback = 8,       // (context): a plug-in callback begins to use the context
    kEndCallback = 9,         // (context): ... and ends; begins and ends pair

    // Values.  The maker entries take (context, flag, ...): flag 0 makes a cell the caller
    // releases with entry 18; flag 1 a cell the layer releases when the innermost running
    // callback returns (or at entry 9), which the caller may still release before; outside
    // any callback a flag-1 cell lives as long as the context.
    kNewValue = 10,       // (context, flag) -> a new undefined cell
    kNewInt = 11,         // (context, flag, int32_t)
    kNewUns = 12,         // (context, flag, uint32_t)
    kNewBool = 13,        // (context, flag, TarvKsBool16)
    kNewString = 15,      // (context, flag, UTF-8 string; null gives "")
    kNewObjectValue = 16, // (context, flag, object): the cell holds the object
    kCopyValue = 17,      // (context, flag, value) -> a new cell with the same value
    kReleaseValue = 18,   // (value); null does nothing
    kTypeOf = 19,         // (value) -> TarvKsType
    kToInt = 20,          // (value) -> int32_t (ToInt32)
    kToUns = 21,          // (value) -> uint32_t (ToUint32)
    kToBool = 22,         // (value) -> TarvKsBool16 (ToBoolean)
    kToDouble = 23,       // (value) -> double (ToNumber)
    kToString = 24,       // (value, flag) -> a new UTF-8 buffer freed with entry 7; flag 0
                          // converts any value to its string, flag 1 answers null unless the
                          // value is a string
    kToObject = 26,       // (value, flag) -> the object held, or null; flag 0 takes a
                          // reference, flag 1 answers it borrowed
    kSetInt = 27,         // (value, int32_t)
    kSetUns = 28,         // (value, uint32_t)
    kSetBool = 29,        // (value, TarvKsBool16)
    kSetDouble = 30,      // (value, double)
    kSetString = 31,      // (value, UTF-8 string; null assigns "")
    kSetObject = 32,      // (value, object; null assigns null)
    kSetUndefined = 33,   // (value)
    kSetNull = 34,        // (value)
    kValueContext = 36,   // (value) -> its context

    // Objects.
    kNewObject = 37,     // (context, flag, class name or null for "Object", parent or null)
                         // -> a new object with one reference; "Array" makes an array; any
                         // other name a plain object whose class name (entry 104) it is.
                         // With flag 1 inside a callback the reference is the callback's,
                         // given back when it returns (the caller gives back none)
    kReleaseObject = 40, // (object): gives one reference back; null does nothing
    kDefineGetter = 45,  // (object, name, getter): a property read through the getter
    kDefineSetter = 46,  // (object, name, setter): writes of that property go to the setter
    kDefineMethod = 47,  // (object, name, method)
    kSetFinalizer = 49,  // (object, finalizer or null)
    kSetPrivate = 50,    // (object, name, pointer): null removes it
    kGetPrivate = 51,    // (object, name) -> the pointer, or null when absent
    kEnumerate = 52,     // (object, TarvKsPropertyProc, client): own enumerable properties
    kGetProperty = 53,   // (object, key value, result cell) -> TarvKsBool16
    kSetProperty = 54,   // (object, key value, value) -> TarvKsBool16
    kCallMethod = 55,    // (object, method name, arguments array or null, result cell)
                         // -> TarvKsBool16
    kEvaluate = 56,      // (context, object, UTF-8 script, result cell) -> TarvKsBool16: runs
                         // the script as a program with the object as this, in the event its
                         // private data "Event" names (entry 96) or else the current one; the
                         // result is the program's completion value.  0 when it threw (the
                         // pending exception)
    kArrayLength = 57,   // (object) -> uint32_t, 0 for an object that is no array
    kNewArray = 59,      // (context, cells, count, 0) -> a new array of copies of the cells'
                         // values, with one reference
    kObjectContext = 61, // (object) -> its context

    // Classes, errors, arguments and events.
    kAddContextProcs = 85,  // (init, termination) -> 1: called for each context (at once for
                            // one already running); 85 and 86 raise kTarvKsErrNotStarted
                            // before the layer has started
    kAddExtender = 86,      // (extender, class name, client) -> 0 when that pair is registered
    kSetClassName = 87,     // (context, object, class name): records the class and runs its
                            // extenders on the object
    kRaiseError = 88,       // (object, member name, arguments or null, code, UTF-8 message or
                            // null) -> 0: when the callback returns, the script sees an Error
                            // whose "code" is the code and "message" the message
    kCallDocMethod = 90,    // (document, method name, count, UTF-8 strings) -> 1 when the
                            // method of the document's object ran without throwing; 0 when it
                            // threw (the pending exception) or the object has no such method
    kParseArgs = 92,        // (descriptor, context, arguments, uint32_t* code,
                            // const char** text) -> 1, or 0 with code 3 (text: the missing
                            // parameter) or 5 (text: the wrong one).  The arguments are read by
                            // position, or by name when they are one object not of a host class
    kNewEvent = 96,         // (context, 0) -> an event object (private data "Event": a cabinet
                            // whose atoms "asType" and "asName" name the event), one reference
    kPushEvent = 97,        // (event object): the event is current; the layer takes over the
                            // object's reference
    kPopEvent = 98,         // (): the previous event is current again (its object given back)
    kCheckEvent = 102,      // (context, atom pairs ended by two kTarvNullAtom, flag) ->
                            // TarvKsBool16: the current event is one of the pairs (0 when no
                            // event is current); with flag 1 so must be every event it runs
                            // within (a console script started from a page event is refused)
    kIsArray = 103,         // (object) -> TarvKsBool16
    kClassName = 104,       // (object) -> the class name, the layer's ("Object" when none)
    kDocObject = 111,       // (TarvPDDoc) -> the document's object (class "Doc"), borrowed
    kSetText = 115,         // (value, host text): the text's characters as a string
    kNewTextValue = 116,    // (context, flag, host text)
    kToText = 117,          // (value) -> a new host text the caller destroys (ToString)
    kIsFunction = 131,      // (value) -> non-zero when the value is a function
    kGetException = 132,    // (context, value) -> TarvKsBool16: the pending exception into value
    kSetException = 133,    // (context, value): makes value the pending exception
    kRetainObject = 138,    // (object): takes one reference
    kReleaseProperty = 139, // (object): gives back a property reference's reference
    kClearException = 163,  // (context)

    // Option values.  Properties are named by UTF-8 names; an array's elements by their index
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
    kHasExtension = 154,   // (path, file system, extension without dot) -> TarvKsBool16:
                           // the path's last name ends in "." and the extension (any case)
    kValuePutArray = 155,  // (value, name) -> the new empty array stored under name
};

// Contexts and values.
using GlobalObjectProc = TarvKsObject (*)(TarvKsContext context);
using CurrentContextProc = TarvKsContext (*)();
using AddExceptionHookProc = void (*)(TarvKsContext context, TarvKsExceptionHook hook,
                                      int32_t reserved, void* client);
using RemoveExceptionHookProc = void (*)(TarvKsContext context, TarvKsExceptionHook hook,
                                         void* client);
using FreeBufferProc = void (*)(TarvKsContext context, char* buffer, int32_t reserved);
using ContextCallProc = void (*)(TarvKsContext context); // 8, 9, 163
using NewValueProc = TarvKsVal (*)(TarvKsContext context, int32_t flag);
using NewIntProc = TarvKsVal (*)(TarvKsContext context, int32_t flag, int32_t number);
using NewUnsProc = TarvKsVal (*)(TarvKsContext context, int32_t flag, uint32_t number);
using NewBoolProc = TarvKsVal (*)(TarvKsContext context, int32_t flag, TarvKsBool16 truth);
using NewStringProc = TarvKsVal (*)(TarvKsContext context, int32_t flag, const char* utf8);
using NewObjectValueProc = TarvKsVal (*)(TarvKsContext context, int32_t flag, TarvKsObject object);
using CopyValueProc = TarvKsVal (*)(TarvKsContext context, int32_t flag, TarvKsVal value);
using NewTextValueProc = TarvKsVal (*)(TarvKsContext context, int32_t flag, TarvText text);
using ValueProc = void (*)(TarvKsVal value); // 18, 33, 34
using TypeOfProc = int32_t (*)(TarvKsVal value);
using ToIntProc = int32_t (*)(TarvKsVal value);
using ToUnsProc = uint32_t (*)(TarvKsVal value);
using ToBoolProc = TarvKsBool16 (*)(TarvKsVal value);
using ToDoubleProc = double (*)(TarvKsVal value);
using ToStringProc = char* (*)(TarvKsVal value, int32_t flag);
using ToObjectProc = TarvKsObject (*)(TarvKsVal value, int32_t flag);
using ToTextProc = TarvText (*)(TarvKsVal value);
using ValueContextProc = TarvKsContext (*)(TarvKsVal value);
using IsFunctionProc = int32_t (*)(TarvKsVal value);
using SetIntProc = void (*)(TarvKsVal value, int32_t number);
using SetUnsProc = void (*)(TarvKsVal value, uint32_t number);
using SetBoolProc = void (*)(TarvKsVal value, TarvKsBool16 truth);
using SetDoubleProc = void (*)(TarvKsVal value, double number);
using SetStringProc = void (*)(TarvKsVal value, const char* utf8);
using SetObjectProc = void (*)(TarvKsVal value, TarvKsObject object);
using SetTextProc = void (*)(TarvKsVal value, TarvText text);
using GetExceptionProc = TarvKsBool16 (*)(TarvKsContext context, TarvKsVal value);
using SetExceptionProc = void (*)(TarvKsContext context, TarvKsVal value);

// Objects.
using NewObjectProc = TarvKsObject (*)(TarvKsContext context, int32_t flag, const char* className,
                                       TarvKsObject parent);
using ObjectProc = void (*)(TarvKsObject object); // 40, 138, 139
using DefineGetterProc = void (*)(TarvKsObject object, const char* name, TarvKsGetterProc getter);
using DefineSetterProc = void (*)(TarvKsObject object, const char* name, TarvKsSetterProc setter);
using DefineMethodProc = void (*)(TarvKsObject object, const char* name, TarvKsMethodProc method);
using SetFinalizerProc = void (*)(TarvKsObject object, TarvKsFinalizerProc finalizer);
using SetPrivateProc = void (*)(TarvKsObject object, const char* name, void* pointer);
using GetPrivateProc = void* (*)(TarvKsObject object, const char* name);
using EnumerateProc = void (*)(TarvKsObject object, TarvKsPropertyProc proc, void* client);
using GetPropertyProc = TarvKsBool16 (*)(TarvKsObject object, TarvKsVal key, TarvKsVal result);
using SetPropertyProc = TarvKsBool16 (*)(TarvKsObject object, TarvKsVal key, TarvKsVal value);
using CallMethodProc = TarvKsBool16 (*)(TarvKsObject object, const char* name,
                                        TarvKsObject arguments, TarvKsVal result);
using EvaluateProc = TarvKsBool16 (*)(TarvKsContext context, TarvKsObject object,
                                      const char* script, TarvKsVal result);
using ArrayLengthProc = uint32_t (*)(TarvKsObject object);
using NewArrayProc = TarvKsObject (*)(TarvKsContext context, const TarvKsVal* cells, int32_t count,
                                      int32_t reserved);
using ObjectContextProc = TarvKsContext (*)(TarvKsObject object);
using IsArrayProc = TarvKsBool16 (*)(TarvKsObject object);
using ClassNameProc = const char* (*)(TarvKsObject object);
using DocObjectProc = TarvKsObject (*)(TarvPDDoc document);

// Classes, errors, arguments and events.
using AddContextProcsProc = TarvBool32 (*)(TarvKsContextProc init, TarvKsContextProc term);
// Raises kTarvKsErrParameter for a null procedure or a null or empty class name.
using AddExtenderProc = TarvBool32 (*)(TarvKsExtenderProc extender, const char* className,
                                       void* client);
using SetClassNameProc = void (*)(TarvKsContext context, TarvKsObject object,
                                  const char* className);
using RaiseErrorProc = TarvKsBool16 (*)(TarvKsObject object, const char* member,
                                        TarvKsObject arguments, uint32_t code, const char* message);
// Calls a method of the document's script object with string values as its arguments (never
// as script text); raises kTarvKsErrParameter for a null document or name.
using CallDocMethodProc = TarvBool32 (*)(void* document, const char* method, int32_t count,
                                         const char* const* arguments);
using ParseArgsProc = TarvKsBool16 (*)(TarvKsArgDesc* descriptor, TarvKsContext context,
                                       TarvKsObject arguments, uint32_t* code, const char** text);
using NewEventProc = TarvKsObject (*)(TarvKsContext context, int32_t reserved);
using PushEventProc = void (*)(TarvKsObject event);
using PopEventProc = void (*)();
using CheckEventProc = TarvKsBool16 (*)(TarvKsContext context, const TarvAtom* pairs, int32_t flag);
using HasExtensionProc = TarvKsBool16 (*)(TarvPath path, TarvFileSys fs, const char* extension);

// Option values.
//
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

// Host errors of the layer: a handle that is not live, a null name or procedure, a bad count.
constexpr uint32_t kTarvKsErrParameter = 0x00600001;
constexpr uint32_t kTarvKsErrNotStarted = 0x00600002;
