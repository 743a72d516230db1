// Containers' instances and the per-instance method tables of the data objects.
#include "FrameworkContainers.h"

#include <new>

namespace Fyb_T_NMT {
namespace {

template <class F> F ContainerProc(size_t i) {
    return reinterpret_cast<F>(FybContainerInterface().procs[i]);
}

// A failed lookup as the named error; the broker's out-of-memory error stays std::bad_alloc.
[[noreturn]] void LookupFailed(FybError error, const char* message) {
    if (error) {
        bool outOfMemory = FybIsOutOfMemory(error);
        CFybError held(error); // gives the reference back
        if (outOfMemory) throw std::bad_alloc();
    }
    FybThrowError(message, "Fyb", 0, 0, 0);
}

// A string atom given back when it goes out of scope.
struct Atom {
    FybStringAtom atom = nullptr;
    ~Atom() {
        if (atom) reinterpret_cast<FybDeleteStringAtomProc>(FybStringInterface().procs[1])(atom);
    }
};

} // namespace

void* FybContainerInstance(void* container) {
    FybGuard(FybStringInterface());
    FybGuard(FybContainerInterface());
    Atom signature;
    FybError error = ContainerProc<FybGetSignatureProc>(13)(container, &signature.atom);
    if (error || !signature.atom) LookupFailed(error, "couldn't get signature");
    void* instance = nullptr;
    error = ContainerProc<FybGetInstanceProc>(11)(container, signature.atom, &instance);
    if (error || !instance) LookupFailed(error, "invalid container");
    return instance;
}

TDelVTabList::TDelVTabList(size_t count, const FybProcPair* methods)
    : count_(count), methods_(methods) {}

void* const* TDelVTabList::Methods(void* container) {
    void* instance = FybContainerInstance(container);
    int32_t now = FybUnregisterCount();
    auto it = tables_.begin();
    while (it != tables_.end() && it->instance != instance)
        ++it;
    if (it != tables_.end() && it->counter == now) return it->procs.data();
    std::vector<void*> procs(count_, nullptr);
    FybGetInstanceMethods(methods_, count_, instance, false, procs.data());
    if (it == tables_.end()) it = tables_.insert(tables_.begin(), Table{instance, now, {}});
    it->counter = now;
    it->procs = std::move(procs);
    return it->procs.data();
}

void TDelVTabList::Clear() {
    tables_.clear();
}

namespace {

// A registry with the element that empties it when the client stops.
template <class Terminator> struct Registered {
    TDelVTabList tables;
    Terminator terminator;
    Registered(size_t count, const FybProcPair* methods) : tables(count, methods) {}
};

} // namespace

TDelVTabList& DataBlockStreamVTabs() {
    static Registered<CFybRewindableStreamTerminate> r(2, kFybDataBlockStreamMethods);
    return r.tables;
}
TDelVTabList& SizedDataStoreVTabs() {
    static Registered<CFybPositionableStreamTerminate> r(1, kFybSizedDataStoreMethods);
    return r.tables;
}
TDelVTabList& DataStoreVTabs() {
    static Registered<CFybSimpleStreamTerminate> r(1, kFybDataStoreMethods);
    return r.tables;
}

} // namespace Fyb_T_NMT
