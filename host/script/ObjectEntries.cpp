// "KsHFT" object entries: objects made and given back, their members (getters, setters and
// methods run through trampolines that turn a member's error into a script exception), private
// data, properties read, written and enumerated, and method calls.
#include "Engine.h"

#include "core/Host.h"

#include <set>
#include <string>

namespace tarv::host::script {
namespace {

using namespace engine;

// In Duktape a key whose first byte is 0xFF is a hidden symbol: script code can neither name nor
// list it. The procedure pointer and member name stored on each trampoline function under these
// keys therefore stay out of a script's reach.
constexpr const char* kProcKey = "\xFF"
                                 "tarvProc";
constexpr const char* kNameKey = "\xFF"
                                 "tarvName";

// Used by Finish when the member's error has no text of its own; a code without a case gets the
// general sentence.
const char* DefaultText(uint32_t code) {
    switch (code) {
    case kTarvKsScriptMissingArg:
        return "A required argument is missing.";
    case kTarvKsScriptBadArg:
        return "An argument is of the wrong kind.";
    case kTarvKsScriptUnavailable:
        return "Not available for this object.";
    case kTarvKsScriptNotAllowed:
        return "Not allowed here.";
    case kTarvKsScriptHostError:
        return "The host failed.";
    case kTarvKsScriptDead:
        return "The object is no longer valid.";
    default:
        return "The operation failed.";
    }
}

enum class Kind { Getter, Setter, Method };

// A member's run.  Answers 1 with the result pushed, 0 with nothing pushed, -1 when the
// member raised an error, -2 when it failed on a script exception.
int RunMember(duk_context* d, Kind kind) {
    Context& cx = Get();
    const duk_idx_t nargs = duk_get_top(d);
    duk_push_current_function(d);
    void* proc = GetHidden(-1, kProcKey);
    // The name stays on the stack below everything pushed later, so the pointer read from it is
    // good for the whole call.
    duk_get_prop_string(d, -1, kNameKey);
    const char* name = duk_get_string(d, -1); // held by the function while it runs
    duk_push_this(d);
    TarvKsObjectRec* self = HandleAt(-1);
    BeginScope();
    TarvKsVal cell = NewCell(1);
    TarvKsObjectRec* args = nullptr;
    if (kind == Kind::Method) {
        // The arguments are gathered into a script array: a call f(7, "x") hands the member [7,
        // "x"], and a call without arguments hands it an empty array instead of null. The array
        // stays on the stack while the member runs.
        duk_push_array(d);
        for (duk_idx_t i = 0; i < nargs; ++i) {
            duk_dup(d, i);
            duk_put_prop_index(d, -2, static_cast<duk_uarridx_t>(i));
        }
        args = HandleAt(-1);
    } else if (kind == Kind::Setter) {
        // The trampoline is made with one argument, so index 0 is always there and holds the value
        // being assigned; the member reads it from the cell.
        duk_dup(d, 0);
        StoreCell(cell);
    }
    TarvKsBool16 ok = 0;
    try {
        if (kind == Kind::Getter)
            ok = reinterpret_cast<TarvKsGetterProc>(proc)(self, name, cell);
        else if (kind == Kind::Setter)
            ok = reinterpret_cast<TarvKsSetterProc>(proc)(self, name, cell);
        else
            ok = reinterpret_cast<TarvKsMethodProc>(proc)(self, name, args, cell);
    } catch (...) {
        // A C++ exception must not travel on through Duktape's C frames, so it ends here as a
        // script error. An error the member had already set is kept, since it says more than the
        // general code.
        if (!cx.errorSet) RaiseError(kTarvKsScriptGeneral, nullptr);
    }
    int r = 0;
    // Order matters: a raised error wins even if the member answered nonzero or an exception is
    // pending as well. A pending exception counts only when the member answered 0. An answer of 0
    // with neither still yields the cell's value.
    if (cx.errorSet)
        r = -1;
    else if (!ok && cx.exceptionPending)
        r = -2;
    else if (kind != Kind::Setter) {
        // This push must be the last one: with a return of 1 Duktape takes just the top value and
        // discards the function, name, this and argument array below it.
        PushCell(cell);
        r = 1;
    }
    EndScope();
    return r;
}

// Throws the member's error or the pending exception; no C++ object lives here.
duk_ret_t Finish(duk_context* d, int r) {
    if (r >= 0) return r;
    Context& cx = Get();
    if (r == -2) {
        // The exception goes on the stack before the pending state is cleared, and duk_throw then
        // throws that top value.
        PushException();
        ClearException();
        return duk_throw(d);
    }
    duk_push_error_object(d, DUK_ERR_ERROR, "%s",
                          cx.errorHasText ? cx.errorText.c_str() : DefaultText(cx.errorCode));
    // Scripts can tell errors apart by this property: a member that raised kTarvKsScriptBadArg
    // without text is caught as an Error with the message "An argument is of the wrong kind." and
    // that number in code.
    duk_push_uint(d, cx.errorCode);
    duk_put_prop_string(d, -2, "code");
    // Reset before the throw, as nothing after it runs; a flag left set would make RunMember
    // report the next member's success as -1. The text was already formatted into the error
    // object.
    cx.errorSet = false;
    cx.errorText.clear();
    return duk_throw(d);
}

duk_ret_t GetterTrampoline(duk_context* d) {
    return Finish(d, RunMember(d, Kind::Getter));
}
duk_ret_t SetterTrampoline(duk_context* d) {
    return Finish(d, RunMember(d, Kind::Setter));
}
duk_ret_t MethodTrampoline(duk_context* d) {
    return Finish(d, RunMember(d, Kind::Method));
}

// duk_def_prop can throw, for example on a property that is not configurable, so it runs as a
// callback under Safe. The flags travel in the single user pointer as an integer; nothing is
// pointed to.
duk_ret_t DefineFn(duk_context* d, void* flags) {
    duk_def_prop(d, -3, static_cast<duk_uint_t>(reinterpret_cast<uintptr_t>(flags)));
    return 0;
}

// Defines name on the object with a trampoline for proc.
void DefineMember(TarvKsObject o, const char* name, void* proc, duk_c_function trampoline,
                  duk_uint_t flags) {
    // The object, name and procedure are checked before the first push, so a refused call leaves
    // the value stack as it was.
    CheckObject(o);
    if (!name || !proc) Fail();
    PushObject(o);
    duk_push_string(D(), name);
    // Methods take a variable count so that duk_get_top in RunMember tells how many arguments were
    // really passed; getters and setters are fixed at one.
    duk_push_c_function(D(), trampoline, trampoline == &MethodTrampoline ? DUK_VARARGS : 1);
    SetHidden(-1, kProcKey, proc);
    duk_push_string(D(), name);
    duk_put_prop_string(D(), -2, kNameKey);
    // Hands the three values [object, name, function] to DefineFn, which finds the object at -3.
    // The pop below comes before Fail so that the stack is level on both outcomes.
    bool ok = Safe(&DefineFn, reinterpret_cast<void*>(static_cast<uintptr_t>(flags)), 3);
    duk_pop(D());
    if (!ok) Fail();
}

// Entries.

TarvKsObject NewObject(TarvKsContext c, int32_t flag, const char* className, TarvKsObject parent) {
    // A null class name means "Object". "Array" makes a real array, with a live length; another
    // name gives a plain object marked through SetClass. The handle is retained for the caller,
    // and with flag 1 it is also listed in the innermost open scope, if there is one.
    Context& cx = Check(c);
    std::string cls = className ? className : "Object";
    if (cls == "Array")
        duk_push_array(cx.duk);
    else
        duk_push_object(cx.duk);
    if (parent) {
        PushObject(&CheckObject(parent));
        // Takes the parent off the top and leaves the new object there, which the -1 indexes below
        // rely on.
        duk_set_prototype(cx.duk, -2);
    }
    if (cls != "Array" && cls != "Object") SetClass(-1, cls.c_str());
    TarvKsObjectRec* h = HandleAt(-1);
    Retain(h);
    duk_pop(cx.duk);
    if (flag == 1 && !cx.scopes.empty()) cx.scopes.back().objects.push_back(h);
    return h;
}
// Null is accepted and does nothing. Install puts this one function in two slots, kReleaseObject
// and kReleaseProperty.
void ReleaseObject(TarvKsObject o) {
    if (!o) return;
    Release(&CheckObject(o));
}
void RetainObject(TarvKsObject o) {
    Retain(&CheckObject(o));
}
// Only the getter half is flagged, so a setter defined earlier under the same name survives.
// Configurable must stay set, or adding the other half later would throw.
void DefineGetter(TarvKsObject o, const char* name, TarvKsGetterProc getter) {
    DefineMember(o, name, reinterpret_cast<void*>(getter), &GetterTrampoline,
                 DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE |
                     DUK_DEFPROP_SET_CONFIGURABLE);
}
// Says nothing about enumerability: a property whose getter came first stays enumerable, while one
// with just a setter is not listed.
void DefineSetter(TarvKsObject o, const char* name, TarvKsSetterProc setter) {
    DefineMember(o, name, reinterpret_cast<void*>(setter), &SetterTrampoline,
                 DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_SET_CONFIGURABLE);
}
// Scripts may overwrite the method, and for-in does not show it.
void DefineMethod(TarvKsObject o, const char* name, TarvKsMethodProc method) {
    DefineMember(o, name, reinterpret_cast<void*>(method), &MethodTrampoline,
                 DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE |
                     DUK_DEFPROP_CLEAR_ENUMERABLE);
}
void SetFinalizer(TarvKsObject o, TarvKsFinalizerProc proc) {
    CheckObject(o).finalizer = proc;
}
// The prefix keeps a caller's names apart from the trampoline keys: the name "tarvProc" is stored
// under a key ending in "tarvPrivate:tarvProc", not under kProcKey.
std::string PrivateKey(const char* name) {
    if (!name) Fail();
    return std::string("\xFF"
                       "tarvPrivate:") +
           name;
}
// Only the pointer is stored; neither it nor a pointer it replaces is freed here.
void SetPrivate(TarvKsObject o, const char* name, void* pointer) {
    PushObject(&CheckObject(o));
    SetHidden(-1, PrivateKey(name).c_str(), pointer);
    duk_pop(D());
}
void* GetPrivate(TarvKsObject o, const char* name) {
    PushObject(&CheckObject(o));
    void* p = GetHidden(-1, PrivateKey(name).c_str());
    duk_pop(D());
    return p;
}

// Walks a list of keys taken before the first callback, so a property that proc adds is not
// visited and one it deletes still is. The key text and the cell last only for one call of proc,
// which must copy what it wants to keep. A zero answer stops the walk.
void Enumerate(TarvKsObject o, TarvKsPropertyProc proc, void* client) {
    CheckObject(o);
    if (!proc) Fail();
    duk_context* d = D();
    PushObject(o);
    SafeKeys(); // [keys], undefined when the walk threw
    // An absolute index, which stays right while values are pushed above the list.
    const duk_idx_t keys = duk_get_top(d) - 1;
    const duk_size_t n = duk_is_array(d, keys) ? duk_get_length(d, keys) : 0;
    for (duk_uarridx_t i = 0; i < n; ++i) {
        duk_get_prop_index(d, keys, i);
        std::string key = duk_safe_to_string(d, -1);
        // Reorders [key] into [object, key], the layout SafeGet reads from.
        PushObject(o);
        duk_swap_top(d, -2);
        if (!SafeGet()) break; // the getter threw: its exception is pending
        TarvKsVal cell = NewCell(0);
        StoreCell(cell);
        int32_t more = 0;
        try {
            more = proc(o, key.c_str(), cell, client);
        } catch (...) {
            ReleaseCell(cell);
            // Drops the key list and whatever lies above it before the exception goes on to the
            // caller.
            duk_set_top(d, keys);
            throw;
        }
        ReleaseCell(cell);
        if (!more) break;
    }
    duk_set_top(d, keys);
}
TarvKsBool16 GetProperty(TarvKsObject o, TarvKsVal key, TarvKsVal result) {
    CheckObject(o);
    CheckCell(key);
    CheckCell(result);
    PushObject(o);
    PushCell(key);
    // SafeGet leaves one value on success and on failure alike, so the store below always balances
    // the stack; result is overwritten even when the answer is 0.
    bool ok = SafeGet();
    StoreCell(result);
    return ok ? 1 : 0;
}
TarvKsBool16 SetProperty(TarvKsObject o, TarvKsVal key, TarvKsVal value) {
    CheckObject(o);
    CheckCell(key);
    CheckCell(value);
    PushObject(o);
    PushCell(key);
    PushCell(value);
    if (SafePut()) return 1;
    // A successful put leaves nothing behind, a failed one leaves a value that has to go.
    duk_pop(D());
    return 0;
}
// Answers 0 when the lookup threw, when the property is not callable and when the call threw. In
// the first two cases result keeps its old value; after a call it is always stored.
TarvKsBool16 CallMethod(TarvKsObject o, const char* name, TarvKsObject args, TarvKsVal result) {
    CheckObject(o);
    CheckCell(result);
    if (!name) Fail();
    if (args) CheckObject(args);
    duk_context* d = D();
    PushObject(o);
    duk_push_string(d, name);
    if (!SafeGet()) {
        duk_pop(d);
        return 0;
    }
    if (!duk_is_callable(d, -1)) {
        duk_pop(d);
        return 0;
    }
    PushObject(o);
    duk_idx_t n = 0;
    if (args) {
        PushObject(args);
        n = static_cast<duk_idx_t>(duk_get_length(d, -1));
        // Each value pushed moves the array one slot down, hence -1 - i. With two arguments it is
        // read at -1, then at -2, and removed at -3, which leaves [function, this, a0, a1] for
        // SafeCall.
        for (duk_idx_t i = 0; i < n; ++i)
            duk_get_prop_index(d, -1 - i, static_cast<duk_uarridx_t>(i));
        duk_remove(d, -1 - n);
    }
    bool ok = SafeCall(n);
    StoreCell(result);
    return ok ? 1 : 0;
}
// 0 means an empty array or an object that is no array; IsArray tells the two apart.
uint32_t ArrayLength(TarvKsObject o) {
    PushObject(&CheckObject(o));
    uint32_t n = duk_is_array(D(), -1) ? static_cast<uint32_t>(duk_get_length(D(), -1)) : 0;
    duk_pop(D());
    return n;
}
TarvKsObject NewArray(TarvKsContext c, const TarvKsVal* cells, int32_t count, int32_t) {
    Context& cx = Check(c);
    if (count < 0 || (count > 0 && !cells)) Fail();
    // All cells are checked before the array is made, so one bad cell leaves no half-filled array
    // on the stack. A null cells pointer is accepted with a count of 0.
    for (int32_t i = 0; i < count; ++i)
        CheckCell(cells[i]);
    duk_push_array(cx.duk);
    for (int32_t i = 0; i < count; ++i) {
        PushCell(cells[i]);
        duk_put_prop_index(cx.duk, -2, static_cast<duk_uarridx_t>(i));
    }
    TarvKsObjectRec* h = HandleAt(-1);
    // Retained for the caller and, unlike NewObject with flag 1, not listed in a scope.
    Retain(h);
    duk_pop(cx.duk);
    return h;
}
TarvKsContext ObjectContext(TarvKsObject o) {
    CheckObject(o);
    return &Get();
}
TarvKsBool16 IsArray(TarvKsObject o) {
    PushObject(&CheckObject(o));
    bool a = duk_is_array(D(), -1);
    duk_pop(D());
    return a ? 1 : 0;
}
const char* ClassName(TarvKsObject o) {
    // Nodes of a std::set do not move on insertion, so pointers given out earlier stay good. Equal
    // names share one entry, and the set grows only with distinct names.
    static std::set<std::string> names; // handed out for good
    PushObject(&CheckObject(o));
    std::string c = ClassOf(-1);
    duk_pop(D());
    return names.insert(c).first->c_str();
}

void Install(Host& h) {
    h.Define<&NewObject>("KsHFT", TarvKs::kNewObject);
    h.Define<&ReleaseObject>("KsHFT", TarvKs::kReleaseObject);
    h.Define<&DefineGetter>("KsHFT", TarvKs::kDefineGetter);
    h.Define<&DefineSetter>("KsHFT", TarvKs::kDefineSetter);
    h.Define<&DefineMethod>("KsHFT", TarvKs::kDefineMethod);
    h.Define<&SetFinalizer>("KsHFT", TarvKs::kSetFinalizer);
    h.Define<&SetPrivate>("KsHFT", TarvKs::kSetPrivate);
    h.Define<&GetPrivate>("KsHFT", TarvKs::kGetPrivate);
    h.Define<&Enumerate>("KsHFT", TarvKs::kEnumerate);
    h.Define<&GetProperty>("KsHFT", TarvKs::kGetProperty);
    h.Define<&SetProperty>("KsHFT", TarvKs::kSetProperty);
    h.Define<&CallMethod>("KsHFT", TarvKs::kCallMethod);
    h.Define<&ArrayLength>("KsHFT", TarvKs::kArrayLength);
    h.Define<&NewArray>("KsHFT", TarvKs::kNewArray);
    h.Define<&ObjectContext>("KsHFT", TarvKs::kObjectContext);
    h.Define<&IsArray>("KsHFT", TarvKs::kIsArray);
    h.Define<&ClassName>("KsHFT", TarvKs::kClassName);
    h.Define<&RetainObject>("KsHFT", TarvKs::kRetainObject);
    h.Define<&ReleaseObject>("KsHFT", TarvKs::kReleaseProperty);
}

const HostModule module("KsHFT objects", &Install);

} // namespace

// Lets the rest of the layer define members through the same trampolines as plug-ins, although the
// entries themselves are local to this namespace.
void engine::DefineHostMethod(TarvKsObject o, const char* name, TarvKsMethodProc method) {
    DefineMethod(o, name, method);
}
void engine::DefineHostSetter(TarvKsObject o, const char* name, TarvKsSetterProc setter) {
    DefineSetter(o, name, setter);
}
} // namespace tarv::host::script
