// The scripting layer's engine: the Duktape heap (its memory wiped when freed, so a password a
// script held does not linger), cells and object handles kept reachable through the heap
// stash, callback scopes and the pending exception.
#include "Engine.h"

#include "HostClasses.h"
#include "cab/Cabinets.h"
#include "core/Host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

namespace tarv::host::script::engine {
namespace {

// The leading 0xFF byte makes each of these keys a Duktape hidden symbol, which ordinary property
// names and enumeration in a script do not reach.
constexpr const char* kHandleKey = "\xFF"
                                   "tarvHandle";
constexpr const char* kCellsKey = "\xFF"
                                  "tarvCells";
constexpr const char* kObjectsKey = "\xFF"
                                    "tarvObjects";
constexpr const char* kExceptionKey = "\xFF"
                                      "tarvException";
constexpr const char* kClassKey = "\xFF"
                                  "tarvClass";

void Drop();

std::unique_ptr<Context>& G() {
    static std::unique_ptr<Context> g;
    // Ends the context at exit, when the plug-ins may be gone (made after g, so it goes first).
    static struct AtExit {
        ~AtExit() { Drop(); }
    } atExit;
    return g;
}

// Every block carries its size in front, so a free can wipe it.
constexpr size_t kHead = 16;
// The size goes into the first bytes of the 16-byte head and the caller gets the address behind
// it: a request for 100 bytes takes 116. WipeFree and WipeRealloc step back by kHead, so they
// accept only pointers made here.
void* WipeAlloc(void*, duk_size_t n) {
    if (n == 0) return nullptr;
    auto* b = static_cast<unsigned char*>(std::malloc(n + kHead));
    if (!b) return nullptr;
    std::memcpy(b, &n, sizeof n);
    return b + kHead;
}
void WipeFree(void*, void* p) {
    if (!p) return;
    unsigned char* b = static_cast<unsigned char*>(p) - kHead;
    size_t n;
    std::memcpy(&n, b, sizeof n);
    osutil::Cleanse(p, n);
    std::free(b);
}
// Moves to a new block even when shrinking, so that the old bytes are wiped by WipeFree and no
// copy stays behind. Growing 64 to 256 copies 64 bytes, shrinking 256 to 64 copies 64 as well.
// When the new block cannot be had, the old one stays valid, as a realloc must leave it.
void* WipeRealloc(void* u, void* p, duk_size_t n) {
    if (!p) return WipeAlloc(u, n);
    if (n == 0) {
        WipeFree(u, p);
        return nullptr;
    }
    size_t old;
    std::memcpy(&old, static_cast<unsigned char*>(p) - kHead, sizeof old);
    void* q = WipeAlloc(u, n);
    if (!q) return nullptr;
    std::memcpy(q, p, old < n ? old : n);
    WipeFree(u, p);
    return q;
}
// Duktape requires that its fatal handler does not return, hence the abort.
void Fatal(void*, const char* msg) {
    std::fprintf(stderr, "scripting engine: fatal error: %s\n", msg ? msg : "");
    std::abort();
}

// [stash] -> [stash table]
void PushTable(const char* key) {
    duk_push_heap_stash(D());
    duk_get_prop_string(D(), -1, key);
    duk_remove(D(), -2);
}

// Duktape calls this with the object at index 0 when it is collected or the heap ends. It removes
// the handle from both maps before deleting it, so a later object at the same heap address gets a
// handle of its own from HandleAt.
duk_ret_t Finalize(duk_context* d) {
    Context& cx = *G();
    auto* h = static_cast<TarvKsObjectRec*>(GetHidden(0, kHandleKey));
    if (!h || !cx.live.count(h)) return 0;
    if (h->finalizer && cx.pluginCalls) {
        // A C++ exception from the plug-in stops here, since it must not unwind through Duktape's
        // C frames.
        try {
            h->finalizer(h);
        } catch (...) {
        }
    }
    cx.handles.erase(h->heap);
    cx.live.erase(h);
    delete h;
    (void)d;
    return 0;
}

// Returns no value, so duk_safe_call fills the one result its callers ask for with undefined,
// which they pop.
duk_ret_t PutFn(duk_context* d, void* key) {
    duk_put_prop_string(d, -2, static_cast<const char*>(key)); // [obj value]
    return 0;
}
duk_ret_t DelFn(duk_context* d, void* key) {
    duk_del_prop_string(d, -1, static_cast<const char*>(key));
    return 0;
}
duk_ret_t GetFn(duk_context* d, void*) {
    duk_get_prop(d, -2);
    return 1;
}
duk_ret_t SetFn(duk_context* d, void*) {
    duk_put_prop(d, -3);
    return 0;
}
// The argument count travels in the udata pointer itself; SafeCall packs it there.
duk_ret_t CallFn(duk_context* d, void* n) {
    duk_call_method(d, static_cast<duk_idx_t>(reinterpret_cast<intptr_t>(n)));
    return 1;
}
duk_ret_t ToStringFn(duk_context* d, void*) {
    duk_to_string(d, -1);
    return 1;
}
duk_ret_t ToNumberFn(duk_context* d, void*) {
    duk_to_number(d, -1);
    return 1;
}

duk_ret_t KeysFn(duk_context* d, void*) {
    const duk_uint_t sort = duk_is_array(d, -1) ? DUK_ENUM_SORT_ARRAY_INDICES : 0;
    duk_enum(d, -1, DUK_ENUM_OWN_PROPERTIES_ONLY | sort);
    duk_push_array(d);
    // The stack is [obj enum array]; duk_next pushes a name on top while there is one, and storing
    // it pops it again, so the array ends on top as the result.
    for (duk_uarridx_t i = 0; duk_next(d, -2, 0); ++i)
        duk_put_prop_index(d, -2, i);
    return 1;
}

} // namespace

Context& Get() {
    auto& g = G();
    if (g) return *g;
    g = std::make_unique<Context>();
    g->duk = duk_create_heap(&WipeAlloc, &WipeRealloc, &WipeFree, nullptr, &Fatal);
    if (!g->duk) Fatal(nullptr, "no memory for the heap");
    duk_push_heap_stash(g->duk);
    // PushTable expects both tables to exist, so they are made before anything can store a cell or
    // retain an object.
    for (const char* k : {kCellsKey, kObjectsKey}) {
        duk_push_object(g->duk);
        duk_put_prop_string(g->duk, -2, k);
    }
    duk_pop(g->duk);
    // g already holds the context with its heap, so calls of Get() or D() during these two steps
    // return it instead of starting another.
    InstallGlobals();
    RunContextInits();
    return *g;
}

bool Exists() {
    return G() != nullptr;
}

namespace {

// Ends the heap and frees what the context kept; the finalizers call plug-ins only while
// pluginCalls (at the program's end they may be gone, and so may the host's other areas).
void EndHeap(bool pluginCalls) {
    auto& g = G();
    if (!g) return;
    // Set before the heap is destroyed, because Finalize reads it for each object that goes then.
    g->pluginCalls = pluginCalls;
    g->docs.clear(); // the heap's end finalizes them
    g->fdfs.clear();
    duk_destroy_heap(g->duk);
    g->duk = nullptr;
    // Cells are plain records the heap knows nothing of, so they are deleted here, as are the
    // handles that Finalize did not remove.
    for (auto& [h, on] : g->cells)
        delete h;
    for (const TarvKsObjectRec* h : g->live)
        delete h;
    // Comes last: while the heap is being destroyed, Finalize still reaches the context through
    // G() and the heap through D().
    g.reset();
}
void Drop() {
    EndHeap(false);
}

} // namespace

void Destroy(bool pluginCalls) {
    if (!G()) return;
    EndHeap(pluginCalls);
    ForgetHostObjects(pluginCalls);
}

void Fail() {
    Host::Get().Raise(kTarvKsErrParameter);
}

// Compares the handle with the context's own address, and asks G() rather than Get() so that a
// check does not create a context.
Context& Check(TarvKsContext c) {
    if (!G() || c != G().get()) Host::Get().Raise(kTarvKsErrParameter);
    return *G();
}
// Looks the pointer up by its value before anything is read through it, so null and unknown
// handles raise without being dereferenced.
TarvKsValRec& CheckCell(TarvKsVal v) {
    if (!G() || !v || !G()->cells.count(v)) Host::Get().Raise(kTarvKsErrParameter);
    return *v;
}
TarvKsObjectRec& CheckObject(TarvKsObject o) {
    if (!G() || !o || !G()->live.count(o)) Host::Get().Raise(kTarvKsErrParameter);
    return *o;
}

// The value lives in the stash table under the cell's id, where the collector sees it; the record
// holds only the id. With flag 1 and an open scope EndScope releases the cell, otherwise it lasts
// until ReleaseCell or the heap's end.
TarvKsVal NewCell(int32_t flag) {
    Context& cx = Get();
    auto* v = new TarvKsValRec{cx.nextId++};
    cx.cells[v] = true;
    duk_push_undefined(cx.duk);
    StoreCell(v);
    if (flag == 1 && !cx.scopes.empty()) cx.scopes.back().cells.push_back(v);
    return v;
}
void PushCell(TarvKsVal v) {
    PushTable(kCellsKey);
    duk_get_prop_index(D(), -1, v->id);
    duk_remove(D(), -2);
}
// PushTable puts the table above the value, so the value is duplicated for the store, and the
// final pop takes both the table and the original.
void StoreCell(TarvKsVal v) {
    PushTable(kCellsKey);
    duk_dup(D(), -2);
    duk_put_prop_index(D(), -2, v->id);
    duk_pop_2(D());
}
void ReleaseCell(TarvKsVal v) {
    Context& cx = Get();
    if (!cx.cells.erase(v)) return;
    PushTable(kCellsKey);
    duk_del_prop_index(cx.duk, -1, v->id);
    duk_pop(cx.duk);
    delete v;
}

// Gives the same handle for an object on each call, found by its heap address. Making a handle
// adds no reference: until Retain is called, the object can still be collected, and Finalize then
// deletes the handle. A value that is not an object gives null.
TarvKsObjectRec* HandleAt(duk_idx_t idx) {
    Context& cx = Get();
    idx = duk_normalize_index(cx.duk, idx);
    if (!duk_is_object(cx.duk, idx)) return nullptr;
    void* heap = duk_get_heapptr(cx.duk, idx);
    if (auto it = cx.handles.find(heap); it != cx.handles.end()) return it->second;
    auto* h = new TarvKsObjectRec;
    h->heap = heap;
    h->id = cx.nextId++;
    cx.handles[heap] = h;
    cx.live.insert(h);
    SetHidden(idx, kHandleKey, h);
    duk_push_c_function(cx.duk, &Finalize, 2);
    duk_set_finalizer(cx.duk, idx);
    return h;
}
void PushObject(TarvKsObjectRec* h) {
    duk_push_heapptr(D(), h->heap);
}
void Retain(TarvKsObjectRec* h) {
    // Only the step from 0 to 1 puts the object into the stash table; further references just
    // count. Release mirrors this and takes it out at the step from 1 to 0.
    if (h->refs++ > 0) return;
    PushTable(kObjectsKey);
    PushObject(h);
    duk_put_prop_index(D(), -2, h->id);
    duk_pop(D());
}
void Release(TarvKsObjectRec* h) {
    if (h->refs <= 0) Host::Get().Raise(kTarvKsErrParameter);
    if (--h->refs > 0) return;
    PushTable(kObjectsKey);
    duk_del_prop_index(D(), -1, h->id); // may finalize the object, and h with it
    duk_pop(D());
}

void BeginScope() {
    Get().scopes.emplace_back();
}
void EndScope() {
    Context& cx = Get();
    if (cx.scopes.empty()) return;
    // The scope is taken off the stack before anything is released, since a release can run a
    // plug-in's finalizer, which may begin scopes of its own and so change the vector.
    Scope s = std::move(cx.scopes.back());
    cx.scopes.pop_back();
    for (TarvKsVal v : s.cells)
        ReleaseCell(v);
    // An earlier release in this loop may have finalized the object, so the handle is looked up in
    // live before its refs are read.
    for (TarvKsObjectRec* h : s.objects)
        if (cx.live.count(h) && h->refs > 0) Release(h);
}
const char* KeepString(osutil::SecretBytes s) {
    Context& cx = Get();
    if (cx.scopes.empty()) cx.scopes.emplace_back(); // the context's own, kept to its end
    auto& list = cx.scopes.back().strings;
    list.push_back(std::move(s));
    list.back().Append("", 1); // the terminating 0
    return reinterpret_cast<const char*>(list.back().data());
}

// The index is made absolute first, because a relative one would point elsewhere after the pushes.
// The operation works on a duplicate and its single result is popped, so the stack depth stays the
// same even when Duktape throws.
void SetHidden(duk_idx_t idx, const char* key, void* pointer) {
    duk_context* d = D();
    idx = duk_normalize_index(d, idx);
    duk_dup(d, idx);
    if (pointer) {
        duk_push_pointer(d, pointer);
        duk_safe_call(d, &PutFn, const_cast<char*>(key), 2, 1);
    } else {
        duk_safe_call(d, &DelFn, const_cast<char*>(key), 1, 1);
    }
    duk_pop(d);
}
void* GetHidden(duk_idx_t idx, const char* key) {
    duk_context* d = D();
    if (!duk_is_object(d, idx)) return nullptr;
    duk_get_prop_string(d, idx, key);
    void* p = duk_get_pointer(d, -1);
    duk_pop(d);
    return p;
}
// A class set by SetClass wins over the built-in kinds, and a value that is no object gives an
// empty string.
std::string ClassOf(duk_idx_t idx) {
    duk_context* d = D();
    if (!duk_is_object(d, idx)) return "";
    duk_get_prop_string(d, idx, kClassKey);
    std::string c = duk_is_string(d, -1) ? duk_get_string(d, -1) : "";
    duk_pop(d);
    if (!c.empty()) return c;
    if (duk_is_array(d, idx)) return "Array";
    if (duk_is_function(d, idx)) return "Function";
    return "Object";
}
void SetClass(duk_idx_t idx, const char* name) {
    duk_context* d = D();
    idx = duk_normalize_index(d, idx);
    duk_dup(d, idx);
    duk_push_string(d, name);
    duk_safe_call(d, &PutFn, const_cast<char*>(kClassKey), 2, 1);
    duk_pop(d);
}

// Either way the nargs values are replaced by exactly one. On an error that one is the thrown
// value; SetException pops it and undefined takes its place, so callers can rely on the depth.
bool Safe(duk_safe_call_function fn, void* udata, duk_idx_t nargs) {
    if (duk_safe_call(D(), fn, udata, nargs, 1) == DUK_EXEC_SUCCESS) return true;
    SetException();
    duk_push_undefined(D());
    return false;
}
bool SafeGet() {
    return Safe(&GetFn, nullptr, 2);
}
bool SafePut() {
    if (!Safe(&SetFn, nullptr, 3)) return false;
    duk_pop(D());
    return true;
}
bool SafeCall(duk_idx_t nargs) {
    // The function and its this value count too: a call with one argument hands over three values.
    return Safe(&CallFn, reinterpret_cast<void*>(static_cast<intptr_t>(nargs)), nargs + 2);
}
bool SafeToString() {
    return Safe(&ToStringFn, nullptr, 1);
}
bool SafeToNumber() {
    return Safe(&ToNumberFn, nullptr, 1);
}
bool SafeCompile(const std::string& source, const char* fileName) {
    duk_context* d = D();
    duk_push_lstring(d, source.data(), source.size());
    duk_push_string(d, fileName);
    // duk_pcompile takes both the source and the file name and leaves one value, the function or
    // the error.
    if (duk_pcompile(d, 0) == 0) return true;
    SetException();
    duk_push_undefined(d);
    return false;
}

bool SafeRun(const std::string& source, const char* fileName, TarvKsObjectRec* self) {
    if (!SafeCompile(source, fileName)) return false;
    if (self)
        PushObject(self);
    else
        duk_push_global_object(D());
    return SafeCall(0);
}

bool SafeKeys() {
    return Safe(&KeysFn, nullptr, 1);
}

// The stash keeps the thrown value reachable, and a newer exception replaces an older one. The
// flag is set before the hooks run, so a hook can already fetch the value with PushException.
void SetException() {
    Context& cx = Get();
    duk_push_heap_stash(cx.duk);
    duk_dup(cx.duk, -2);
    duk_put_prop_string(cx.duk, -2, kExceptionKey);
    duk_pop_2(cx.duk);
    cx.exceptionPending = true;
    TellHooks();
}
void TellHooks() {
    Context& cx = Get();
    // Works on a copy, so a hook that changes the list does not disturb the loop; one that throws
    // does not keep the rest from being told.
    std::vector<Context::Hook> hooks = cx.hooks;
    for (const Context::Hook& h : hooks) {
        try {
            h.hook(&cx, h.client);
        } catch (...) {
        }
    }
}
// Leaves the exception pending; ClearException ends it. The flag decides rather than the stored
// value, since a script may throw undefined.
bool PushException() {
    Context& cx = Get();
    if (!cx.exceptionPending) return false;
    duk_push_heap_stash(cx.duk);
    duk_get_prop_string(cx.duk, -1, kExceptionKey);
    duk_remove(cx.duk, -2);
    return true;
}
void ClearException() {
    Context& cx = Get();
    cx.exceptionPending = false;
    duk_push_heap_stash(cx.duk);
    duk_del_prop_string(cx.duk, -1, kExceptionKey);
    duk_pop(cx.duk);
}

// Only records the error. errorHasText keeps a null text apart from an empty one, as both leave
// errorText empty.
void RaiseError(uint32_t code, const char* text) {
    Context& cx = Get();
    cx.errorSet = true;
    cx.errorCode = code;
    cx.errorHasText = text != nullptr;
    cx.errorText = text ? text : "";
}

std::function<void(const std::string&)>& ConsoleSink() {
    static std::function<void(const std::string&)> sink = [](const std::string& line) {
        std::cout << line << std::endl;
    };
    return sink;
}

// The innermost event is the last one. The pointer leads into the vector, so it holds only until
// events is changed.
const Event* CurrentEvent() {
    if (!G() || G()->events.empty()) return nullptr;
    return &G()->events.back();
}

bool EventOf(TarvKsObjectRec* o, Event& out) {
    PushObject(o);
    auto* c = static_cast<TarvCab>(GetHidden(-1, "\xFF"
                                                 "tarvPrivate:Event"));
    duk_pop(D());
    // The hidden pointer does not keep the cabinet alive, so it is checked before use; out is left
    // untouched when this returns false.
    if (!c || !cab::IsLive(c)) return false;
    auto atom = [&](const char* key) {
        const cab::Entry* e = cab::Find(cab::Resolve(c), key);
        return e && e->value.type == kTarvCabAtom ? e->value.atom : kTarvNullAtom;
    };
    out = {atom("asType"), atom("asName"), nullptr};
    return true;
}

} // namespace tarv::host::script::engine
