// "KsHFT" value entries: cells made, read, converted and assigned, the context's exception
// hooks and its pending exception.
#include "Engine.h"

#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <cmath>
#include <cstring>

namespace tarv::host::script {
namespace {

using namespace engine;

// A new cell holding the value on the stack top (popped).
TarvKsVal NewFromTop(int32_t flag) {
    TarvKsVal v = NewCell(flag);
    StoreCell(v);
    return v;
}

// Null becomes an empty string; given a null pointer, duk_push_string would push the script value
// null.
void PushUtf8(const char* s) {
    duk_push_string(D(), s ? s : "");
}
std::string TextUtf8(TarvText t) {
    // Runs before callers push anything, so a bad text leaves the stack level.
    if (!t || !text::IsText(t)) Fail();
    return text::ToUTF8(text::Units(t));
}

// Entries.  A string argument is taken as const void* so that the call log never holds it.

TarvKsObject GlobalObject(TarvKsContext c) {
    Check(c);
    duk_push_global_object(D());
    // The handle is not retained here, so the caller does not own a use of it to give back.
    TarvKsObjectRec* h = HandleAt(-1);
    duk_pop(D());
    return h;
}
// Nothing looks for duplicates: the same hook and client added twice are held twice and need two
// removals.
void AddExceptionHook(TarvKsContext c, TarvKsExceptionHook hook, int32_t, void* client) {
    if (!hook) Fail();
    Check(c).hooks.push_back({hook, client});
}
void RemoveExceptionHook(TarvKsContext c, TarvKsExceptionHook hook, void* client) {
    auto& hooks = Check(c).hooks;
    for (auto it = hooks.begin(); it != hooks.end(); ++it)
        if (it->hook == hook && it->client == client) {
            // Removes just the first match and returns at once, since erase invalidates the
            // iterator. Hook and client must both match; a pair that is not registered is an
            // error.
            hooks.erase(it);
            return;
        }
    Fail();
}
// For buffers from ToString, which are made with new[] and end in a zero byte; strlen and delete[]
// depend on both. The text is wiped before the memory is given back.
void FreeBuffer(TarvKsContext c, char* buffer, int32_t) {
    Check(c);
    if (!buffer) return;
    osutil::Cleanse(buffer, std::strlen(buffer));
    delete[] buffer;
}
// Opens the same kind of scope RunMember opens around a member, for plug-in code that runs outside
// one. Each call needs its EndCallback, or later objects made with flag 1 are listed in the wrong
// scope.
void BeginCallback(TarvKsContext c) {
    Check(c);
    BeginScope();
}
void EndCallback(TarvKsContext c) {
    Check(c);
    EndScope();
}

TarvKsVal NewValue(TarvKsContext c, int32_t flag) {
    Check(c);
    return NewCell(flag);
}
TarvKsVal NewInt(TarvKsContext c, int32_t flag, int32_t n) {
    Check(c);
    duk_push_int(D(), n);
    return NewFromTop(flag);
}
TarvKsVal NewUns(TarvKsContext c, int32_t flag, uint32_t n) {
    Check(c);
    duk_push_uint(D(), n);
    return NewFromTop(flag);
}
// Any nonzero number counts as true.
TarvKsVal NewBool(TarvKsContext c, int32_t flag, TarvKsBool16 b) {
    Check(c);
    duk_push_boolean(D(), b != 0);
    return NewFromTop(flag);
}
TarvKsVal NewString(TarvKsContext c, int32_t flag, const void* utf8) {
    Check(c);
    PushUtf8(static_cast<const char*>(utf8));
    return NewFromTop(flag);
}
// A null object makes a cell holding the script value null, not undefined.
TarvKsVal NewObjectValue(TarvKsContext c, int32_t flag, TarvKsObject o) {
    Check(c);
    if (o)
        PushObject(&CheckObject(o));
    else
        duk_push_null(D());
    return NewFromTop(flag);
}
// The new cell can be assigned without changing the old one, but if the value is an object both
// cells refer to that same object.
TarvKsVal CopyValue(TarvKsContext c, int32_t flag, TarvKsVal v) {
    Check(c);
    PushCell(&CheckCell(v));
    return NewFromTop(flag);
}
TarvKsVal NewTextValue(TarvKsContext c, int32_t flag, TarvText t) {
    Check(c);
    std::string s = TextUtf8(t);
    // Pushed with its length, so zero characters inside the text survive. Duktape keeps its own
    // copy, which allows the temporary to be wiped straight after.
    duk_push_lstring(D(), s.data(), s.size());
    osutil::Cleanse(s.data(), s.size());
    return NewFromTop(flag);
}
void ReleaseValue(TarvKsVal v) {
    if (!v) return;
    CheckCell(v);
    ReleaseCell(v);
}

int32_t TypeOf(TarvKsVal v) {
    PushCell(&CheckCell(v));
    duk_int_t t = duk_get_type(D(), -1);
    duk_pop(D());
    switch (t) {
    case DUK_TYPE_BOOLEAN:
        return kTarvKsTypeBool;
    case DUK_TYPE_NUMBER:
        return kTarvKsTypeNumber;
    case DUK_TYPE_STRING:
        return kTarvKsTypeString;
    case DUK_TYPE_NULL:
        return kTarvKsTypeNull;
    case DUK_TYPE_UNDEFINED:
    case DUK_TYPE_NONE:
        return kTarvKsTypeUndefined;
    // Arrays and functions land here too; IsFunction singles out the latter.
    default:
        return kTarvKsTypeObject;
    }
}
// The cell's number (ToNumber, NaN after a script exception).
double Number(TarvKsVal v) {
    PushCell(&CheckCell(v));
    SafeToNumber();
    // The type is tested again because a failed conversion may leave something other than a number
    // on the stack.
    double d = duk_is_number(D(), -1) ? duk_get_number(D(), -1) : NAN;
    duk_pop(D());
    return d;
}
// Wraps modulo 2^32 as script ToInt32 does, with 0 for NaN and the infinities. For -1.5: trunc
// gives -1, adding 2^32 gives 4294967295, and the casts turn that into -1. For 4294967301.7: trunc
// gives 4294967301, fmod leaves 5, and the result is 5. The sum is always positive and below 2^33,
// so it fits int64_t; casting a negative double directly to uint32_t would be undefined.
int32_t ToInt(TarvKsVal v) {
    double d = Number(v);
    if (!std::isfinite(d)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(
        static_cast<int64_t>(std::fmod(std::trunc(d), 4294967296.0) + 4294967296.0)));
}
// The same 32 bits read without a sign: a cell holding -1 gives 4294967295.
uint32_t ToUns(TarvKsVal v) {
    return static_cast<uint32_t>(ToInt(v));
}
TarvKsBool16 ToBool(TarvKsVal v) {
    PushCell(&CheckCell(v));
    // Needs no protected call, as ToBoolean runs no script and cannot throw. 0, NaN, "", null and
    // undefined are false; the string "false" is true.
    bool b = duk_to_boolean(D(), -1);
    duk_pop(D());
    return b ? 1 : 0;
}
double ToDouble(TarvKsVal v) {
    return Number(v);
}
// The cell as UTF-8 on the stack top; false (nothing pushed) when it is no string and only a
// string will do, or when its conversion threw.
bool PushString(TarvKsVal v, bool onlyString) {
    PushCell(&CheckCell(v));
    if (onlyString && !duk_is_string(D(), -1)) {
        duk_pop(D());
        return false;
    }
    // Converts the value on the stack, so a cell holding 12 yields "12" here and still holds the
    // number afterwards.
    if (!SafeToString()) {
        duk_pop(D());
        return false;
    }
    return true;
}
// The caller owns the result and gives it back through FreeBuffer. Null means the conversion threw
// or, with flag 1, that the cell holds no string.
char* ToString(TarvKsVal v, int32_t flag) {
    if (!PushString(v, flag == 1)) return nullptr;
    duk_size_t n = 0;
    const char* s = duk_get_lstring(D(), -1, &n);
    char* out = new char[n + 1];
    // The copy has to come before the pop, because s points into the string on the stack.
    std::memcpy(out, s, n);
    out[n] = 0;
    duk_pop(D());
    return out;
}
TarvKsObject ToObject(TarvKsVal v, int32_t flag) {
    PushCell(&CheckCell(v));
    TarvKsObjectRec* h = HandleAt(-1);
    // Only flag 0 gives the caller a use to release; with another flag the handle is borrowed. A
    // null handle is passed on as null.
    if (h && flag == 0) Retain(h);
    duk_pop(D());
    return h;
}
TarvText ToText(TarvKsVal v) {
    // A failed conversion gives an empty text, where ToString gives null.
    if (!PushString(v, false)) return text::NewText();
    duk_size_t n = 0;
    const char* s = duk_get_lstring(D(), -1, &n);
    TarvText t = text::NewText(text::FromUTF8(std::string_view(s, n)));
    duk_pop(D());
    return t;
}
TarvKsContext ValueContext(TarvKsVal v) {
    CheckCell(v);
    return &Get();
}
int32_t IsFunction(TarvKsVal v) {
    PushCell(&CheckCell(v));
    bool f = duk_is_function(D(), -1);
    duk_pop(D());
    return f ? 1 : 0;
}

void SetInt(TarvKsVal v, int32_t n) {
    // This setter and those below check the cell before pushing, so a bad cell leaves nothing on
    // the stack; StoreCell then takes the pushed value off.
    CheckCell(v);
    duk_push_int(D(), n);
    StoreCell(v);
}
void SetUns(TarvKsVal v, uint32_t n) {
    CheckCell(v);
    duk_push_uint(D(), n);
    StoreCell(v);
}
void SetBool(TarvKsVal v, TarvKsBool16 b) {
    CheckCell(v);
    duk_push_boolean(D(), b != 0);
    StoreCell(v);
}
void SetDouble(TarvKsVal v, double d) {
    CheckCell(v);
    duk_push_number(D(), d);
    StoreCell(v);
}
void SetString(TarvKsVal v, const void* utf8) {
    CheckCell(v);
    PushUtf8(static_cast<const char*>(utf8));
    StoreCell(v);
}
void SetObject(TarvKsVal v, TarvKsObject o) {
    CheckCell(v);
    if (o)
        PushObject(&CheckObject(o));
    else
        duk_push_null(D());
    StoreCell(v);
}
void SetUndefined(TarvKsVal v) {
    CheckCell(v);
    duk_push_undefined(D());
    StoreCell(v);
}
void SetNull(TarvKsVal v) {
    CheckCell(v);
    duk_push_null(D());
    StoreCell(v);
}
void SetText(TarvKsVal v, TarvText t) {
    CheckCell(v);
    // Converted before the push and wiped after it, as in NewTextValue.
    std::string s = TextUtf8(t);
    duk_push_lstring(D(), s.data(), s.size());
    osutil::Cleanse(s.data(), s.size());
    StoreCell(v);
}

// With nothing pending it answers 0 and leaves v alone. Reading does not call ClearException; that
// is left to ClearPendingException.
TarvKsBool16 GetException(TarvKsContext c, TarvKsVal v) {
    Check(c);
    CheckCell(v);
    if (!PushException()) return 0;
    StoreCell(v);
    return 1;
}
// Lets a member fail with a value of its choice: once this is set and the member answers 0, its
// trampoline throws the value into the script.
void SetPendingException(TarvKsContext c, TarvKsVal v) {
    Check(c);
    PushCell(&CheckCell(v));
    Context& cx = Get();
    // The heap stash keeps the value reachable for the garbage collector. The stack goes from
    // [value] to [value, stash], is swapped to [stash, value] for the put, and the last pop
    // removes the stash.
    duk_push_heap_stash(cx.duk);
    duk_swap_top(cx.duk, -2);
    duk_put_prop_string(cx.duk, -2,
                        "\xFF"
                        "tarvException");
    duk_pop(cx.duk);
    // A flag of its own is needed because undefined is a valid thing to throw, so the stored value
    // alone could not tell whether one is pending.
    cx.exceptionPending = true;
}
void ClearPendingException(TarvKsContext c) {
    Check(c);
    ClearException();
}

void Install(Host& h) {
    // Comes before the entries are defined, so that this host does not begin with a context made
    // earlier.
    Destroy(false);
    h.Define<&GlobalObject>("KsHFT", TarvKs::kGlobalObject);
    h.Define<&AddExceptionHook>("KsHFT", TarvKs::kAddExceptionHook);
    h.Define<&RemoveExceptionHook>("KsHFT", TarvKs::kRemoveExceptionHook);
    h.Define<&FreeBuffer>("KsHFT", TarvKs::kFreeBuffer);
    h.Define<&BeginCallback>("KsHFT", TarvKs::kBeginCallback);
    h.Define<&EndCallback>("KsHFT", TarvKs::kEndCallback);
    h.Define<&NewValue>("KsHFT", TarvKs::kNewValue);
    h.Define<&NewInt>("KsHFT", TarvKs::kNewInt);
    h.Define<&NewUns>("KsHFT", TarvKs::kNewUns);
    h.Define<&NewBool>("KsHFT", TarvKs::kNewBool);
    h.Define<&NewString>("KsHFT", TarvKs::kNewString);
    h.Define<&NewObjectValue>("KsHFT", TarvKs::kNewObjectValue);
    h.Define<&CopyValue>("KsHFT", TarvKs::kCopyValue);
    h.Define<&ReleaseValue>("KsHFT", TarvKs::kReleaseValue);
    h.Define<&TypeOf>("KsHFT", TarvKs::kTypeOf);
    h.Define<&ToInt>("KsHFT", TarvKs::kToInt);
    h.Define<&ToUns>("KsHFT", TarvKs::kToUns);
    h.Define<&ToBool>("KsHFT", TarvKs::kToBool);
    h.Define<&ToDouble>("KsHFT", TarvKs::kToDouble);
    h.Define<&ToString>("KsHFT", TarvKs::kToString);
    h.Define<&ToObject>("KsHFT", TarvKs::kToObject);
    h.Define<&SetInt>("KsHFT", TarvKs::kSetInt);
    h.Define<&SetUns>("KsHFT", TarvKs::kSetUns);
    h.Define<&SetBool>("KsHFT", TarvKs::kSetBool);
    h.Define<&SetDouble>("KsHFT", TarvKs::kSetDouble);
    h.Define<&SetString>("KsHFT", TarvKs::kSetString);
    h.Define<&SetObject>("KsHFT", TarvKs::kSetObject);
    h.Define<&SetUndefined>("KsHFT", TarvKs::kSetUndefined);
    h.Define<&SetNull>("KsHFT", TarvKs::kSetNull);
    h.Define<&ValueContext>("KsHFT", TarvKs::kValueContext);
    h.Define<&SetText>("KsHFT", TarvKs::kSetText);
    h.Define<&NewTextValue>("KsHFT", TarvKs::kNewTextValue);
    h.Define<&ToText>("KsHFT", TarvKs::kToText);
    h.Define<&IsFunction>("KsHFT", TarvKs::kIsFunction);
    h.Define<&GetException>("KsHFT", TarvKs::kGetException);
    h.Define<&SetPendingException>("KsHFT", TarvKs::kSetException);
    h.Define<&ClearPendingException>("KsHFT", TarvKs::kClearException);
}

const HostModule module("KsHFT cells", &Install);

} // namespace
} // namespace tarv::host::script
