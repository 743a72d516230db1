// The scripting layer's engine: one Duktape heap with its context, the value cells and object
// handles that "KsHFT" hands out, callback scopes, the error a member raised, the context's
// pending exception and the event stack.  Host code below the entries; nothing here raises
// through Duktape (errors longjmp only from the member trampolines, with no C++ object alive).
#pragma once
#include <TarvKsHFT.h>
#include <duktape.h>
#include <osutil/SecretBytes.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct TarvKsContextRec {};
struct TarvKsValRec {
    uint32_t id = 0;
};
struct TarvKsObjectRec {
    void* heap = nullptr; // the Duktape object
    uint32_t id = 0;
    int32_t refs = 0;
    TarvKsFinalizerProc finalizer = nullptr;
    // Option values: an object reached from a root through parent and name stays live while
    // the parent's property still holds it.
    TarvKsObjectRec* parent = nullptr;
    std::string name;
    bool root = false;
    std::vector<std::string> keys;  // names the key entry handed out
    std::vector<std::string> order; // names in the order first put here (the engine puts
                                    // index-like names first)
};

namespace tarv::host::script::engine {

struct Scope {
    std::vector<TarvKsVal> cells;             // flag-1 cells, released when the scope ends
    std::vector<TarvKsObjectRec*> objects;    // flag-1 objects' references, given back then
    std::vector<osutil::SecretBytes> strings; // parsed string arguments
};

struct Event {
    TarvAtom type, name;
    TarvKsObjectRec* object; // the event object (one reference), or null
};

struct Context : TarvKsContextRec {
    duk_context* duk = nullptr;
    uint32_t nextId = 1;
    std::unordered_map<TarvKsValRec*, bool> cells;       // live cells
    std::unordered_map<void*, TarvKsObjectRec*> handles; // by Duktape object
    std::unordered_set<const TarvKsObjectRec*> live;
    std::vector<Scope> scopes;
    // The error a member raised (entry 88), thrown when its callback returns.
    bool errorSet = false;
    uint32_t errorCode = 0;
    std::string errorText;
    bool errorHasText = false;
    bool exceptionPending = false; // the value sits in the heap stash
    struct Hook {
        TarvKsExceptionHook hook;
        void* client;
    };
    std::vector<Hook> hooks;
    std::vector<Event> events;
    std::unordered_map<const void*, TarvKsObjectRec*> docs; // documents' objects, one reference
    std::unordered_map<const void*, TarvKsObjectRec*> fdfs; // FDFs' objects, one reference
    bool pluginCalls = true; // finalizers of plug-ins run (false once the bundle is gone)
};

// The context, made on first use; the registered context initialisations run on it then.
Context& Get();
bool Exists();
// Ends the context: its objects are finalized (plug-in finalizers only while pluginCalls).
void Destroy(bool pluginCalls);

inline duk_context* D() {
    return Get().duk;
}
// Raises kTarvKsErrParameter.
[[noreturn]] void Fail();

// Checks of handles handed in; each raises kTarvKsErrParameter for one that is not live.
Context& Check(TarvKsContext c);
TarvKsValRec& CheckCell(TarvKsVal v);
TarvKsObjectRec& CheckObject(TarvKsObject o);

// Cells.
TarvKsVal NewCell(int32_t flag);
void PushCell(TarvKsVal v);    // pushes the cell's value
void StoreCell(TarvKsVal v);   // pops the stack top into the cell
void ReleaseCell(TarvKsVal v); // unknown cells are no change

// Objects: the handle of the object at idx (made on first use), and its value on the stack.
TarvKsObjectRec* HandleAt(duk_idx_t idx);
void PushObject(TarvKsObjectRec* h);
void Retain(TarvKsObjectRec* h);
void Release(TarvKsObjectRec* h);

// Callback scopes (a member's run, or entries 8 and 9).
void BeginScope();
void EndScope();
const char* KeepString(osutil::SecretBytes s); // lives until the scope ends

// A method of the host's own (run through the same trampoline as a plug-in's).
void DefineHostMethod(TarvKsObject o, const char* name, TarvKsMethodProc method);
// A property of the host's own whose writes go to the setter.
void DefineHostSetter(TarvKsObject o, const char* name, TarvKsSetterProc setter);

// Hidden properties of host objects.
void SetHidden(duk_idx_t idx, const char* key, void* pointer); // null removes it
void* GetHidden(duk_idx_t idx, const char* key);
// The class a host object was given (entries 37 and 87); "Array", "Function" or "Object" else.
std::string ClassOf(duk_idx_t idx);
void SetClass(duk_idx_t idx, const char* name);

// Safe operations (script code may run): false after a script exception, which becomes the
// pending exception and is told to the hooks.
// On failure the result is undefined.
bool SafeGet();                 // [... obj key] -> [... value]
bool SafePut();                 // [... obj key value] -> [...]
bool SafeCall(duk_idx_t nargs); // [... func this args...] -> [... result]
bool SafeToString();            // [... v] -> [... string]
bool SafeToNumber();            // [... v] -> [... number]
bool SafeCompile(const std::string& source, const char* fileName); // -> [... function]
// Compiles and runs source as a program with self as this (the global object when null).
// [...] -> [... completion value]
bool SafeRun(const std::string& source, const char* fileName, TarvKsObjectRec* self);
// The own enumerable names, array indices first and ascending for an array.
bool SafeKeys(); // [... obj] -> [... array of names]
// Calls fn with the nargs values on the stack top inside a Duktape catch point; fn must hold
// no C++ object with a destructor.  [... args] -> [... one result]
bool Safe(duk_safe_call_function fn, void* udata, duk_idx_t nargs);
void SetException(); // pops the stack top as the pending exception
void TellHooks();
bool PushException(); // pushes the pending exception, if any
void ClearException();

// The member trampolines' raise: the error of entry 88 or the pending exception.
void RaiseError(uint32_t code, const char* text);

// Where console output goes (standard output unless replaced).
std::function<void(const std::string&)>& ConsoleSink();

// Atoms of the current event, or none.
const Event* CurrentEvent();
// The event an event object (entry 96) names, without its object; false for another object.
bool EventOf(TarvKsObjectRec* o, Event& out);

} // namespace tarv::host::script::engine
