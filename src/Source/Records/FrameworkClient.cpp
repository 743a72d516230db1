// The broker client's state: start-up, shut-down, procedure and interface lookup, the
// interface guards and the registries of client objects.
#include "Framework.h"

#include "HostFrame.h"

#include <cstring>

namespace Fyb_T_NMT {

struct Registry {
    LazyTerminate* head = nullptr;
    LazyTerminate* tail = nullptr;
    size_t count = 0;

    static Registry& Of(LazyTerminate::List list) {
        static Registry lazy, purge;
        return list == LazyTerminate::List::Lazy ? lazy : purge;
    }
    void Link(LazyTerminate* e, bool atBack) {
        if (atBack) {
            e->prev_ = tail;
            (tail ? tail->next_ : head) = e;
            tail = e;
        } else {
            e->next_ = head;
            (head ? head->prev_ : tail) = e;
            head = e;
        }
        ++count;
    }
    void Unlink(LazyTerminate* e) {
        (e->prev_ ? e->prev_->next_ : head) = e->next_;
        (e->next_ ? e->next_->prev_ : tail) = e->prev_;
        e->prev_ = e->next_ = nullptr;
        --count;
    }
    template <class F> void ForEach(F&& f) {
        for (LazyTerminate* e = head; e;) {
            LazyTerminate* next = e->next_;
            f(*e);
            e = next;
        }
    }
    // Calls f in list order; on the first false, undo runs on those before it.
    template <class F, class Undo> bool StartAll(F&& f, Undo&& undo) {
        for (LazyTerminate* e = head; e; e = e->next_) {
            if (f(*e)) continue;
            for (LazyTerminate* d = head; d != e; d = d->next_)
                undo(*d);
            return false;
        }
        return true;
    }
};

LazyTerminate::LazyTerminate(List list, bool atBack) : list_(list) {
    Registry::Of(list).Link(this, atBack);
}
LazyTerminate::~LazyTerminate() {
    Registry::Of(list_).Unlink(this);
}
size_t LazyTerminate::Count(List list) {
    return Registry::Of(list).count;
}

} // namespace Fyb_T_NMT

namespace {

using Fyb_T_NMT::CFybError;
using Fyb_T_NMT::LazyTerminate;
using Fyb_T_NMT::Registry;

enum class Phase { Stopped, Starting, Started };

struct Client {
    FybGetProcAddressProc gpa = nullptr;
    FybRegisterProcAddressProc registerProcAddress = nullptr;
    FybReportErrorProc reportError = nullptr;
    FybUnregisterInterfaceProc unregisterInterface = nullptr;
    FybGetUnregisterCountAddrProc unregisterCountAddr = nullptr;
    FybIsMultiThreadedProc isMultiThreaded = nullptr;
    const int32_t* counter = nullptr;
    Phase phase = Phase::Stopped;
    int32_t primaryOffset = 0;
    FybError standing[2] = {};
    bool purgeRegistered = false;
};

Client& C() {
    static Client c;
    return c;
}

template <class F> F Proc(FybInterfaceTable& t, size_t i) {
    return reinterpret_cast<F>(t.procs[i]);
}

// Fetched before the client has started: a missing entry answers null.
template <class F> F BrokerEntry(const char* name) {
    return reinterpret_cast<F>(FybGetProc("Fyb", name, name));
}

void ClientPurge(void*) {
    Registry::Of(LazyTerminate::List::Purge).ForEach([](LazyTerminate& e) { e.Terminate(); });
}

FybInterfaceTable* const kTables[] = {
    &FybErrorInterface(), &FybStringInterface(), &FybMemoryInterface(),    &FybContainerInterface(),
    &FybCacheInterface(), &FybFilterInterface(), &FybSharedBuffInterface()};

void ReleaseStandingErrors() {
    for (FybError& e : C().standing) {
        if (e && FybErrorInterface().found) Proc<FybErrorReleaseProc>(FybErrorInterface(), 3)(e);
        e = nullptr;
    }
}

// Forgets everything a start-up set.
void Reset() {
    ReleaseStandingErrors();
    C() = Client{};
    for (FybInterfaceTable* t : kTables)
        t->found = false;
}

bool Guarded(FybInterfaceTable& t) {
    try {
        FybGuard(t);
        return true;
    } catch (const CFybError&) {
        return false;
    }
}

bool Start(FybGetProcAddressProc gpa) {
    Client& c = C();
    c.gpa = gpa;
    c.registerProcAddress = BrokerEntry<FybRegisterProcAddressProc>("FybRegisterProcAddress");
    c.reportError = BrokerEntry<FybReportErrorProc>("FybReportError");
    c.unregisterInterface = BrokerEntry<FybUnregisterInterfaceProc>("FybUnregisterInterface");
    c.unregisterCountAddr = BrokerEntry<FybGetUnregisterCountAddrProc>("FybGetUnregisterCountAddr");
    c.isMultiThreaded = BrokerEntry<FybIsMultiThreadedProc>("FybIsMultiThreaded");
    if (!c.registerProcAddress || !c.reportError || !c.unregisterInterface ||
        !c.unregisterCountAddr || !c.isMultiThreaded)
        return false;
    c.counter = c.unregisterCountAddr();
    c.phase = Phase::Starting;
    if (!Guarded(FybContainerInterface())) return false;
    c.primaryOffset = Proc<FybGetOffsetToPrimaryInstProc>(FybContainerInterface(), 15)();
    if (!Guarded(FybErrorInterface())) return false;
    for (int32_t i = 0; i < 2; ++i)
        c.standing[i] = Proc<FybGetCoreErrorProc>(FybErrorInterface(), 1)(i);
    if (!c.standing[0]) return false;
    if (!Guarded(FybStringInterface()) || !Guarded(FybMemoryInterface())) return false;
    c.phase = Phase::Started;
    if (!Registry::Of(LazyTerminate::List::Lazy)
             .StartAll([](LazyTerminate& e) { return e.Start(); },
                       [](LazyTerminate& e) { e.Stop(); }))
        return false;
    if (LazyTerminate::Count(LazyTerminate::List::Purge) > 0 && Guarded(FybCacheInterface())) {
        Proc<FybCacheAddRemoveClientPurgeProc>(FybCacheInterface(), 15)(&ClientPurge, nullptr, 1);
        c.purgeRegistered = true;
    }
    return true;
}

} // namespace

bool FybInitialize(FybGetProcAddressProc gpa) {
    if (C().phase == Phase::Started) return true;
    if (!gpa) return false;
    if (Start(gpa)) return true;
    Reset();
    return false;
}

void FybTerminate() {
    Client& c = C();
    if (c.phase == Phase::Stopped) return;
    if (c.purgeRegistered && Guarded(FybCacheInterface()))
        Proc<FybCacheAddRemoveClientPurgeProc>(FybCacheInterface(), 16)(&ClientPurge, nullptr, 0);
    ClientPurge(nullptr);
    Registry::Of(LazyTerminate::List::Lazy).ForEach([](LazyTerminate& e) { e.Terminate(); });
    Reset();
}

bool FybIsInitialized() {
    return C().phase == Phase::Started;
}

int32_t FybUnregisterCount() {
    return C().counter ? *C().counter : 0;
}

void* FybGetProc(const char* interfaceName, const char* shortName, const char* procName) {
    if (!C().gpa) return nullptr;
    void* p = C().gpa(interfaceName, shortName, procName);
    if (!p && C().phase == Phase::Started) FybThrowError("", "Fyb", 0, 0, 0);
    return p;
}

bool FybGetInterface(const FybProcPair* pairs, size_t count, const char* interfaceName,
                     void** out) {
    if (!C().gpa) return false;
    for (size_t i = count; i-- > 0;) {
        void* p = C().gpa(interfaceName, pairs[i].shortName, pairs[i].procName);
        if (!p) return false;
        out[i] = p;
    }
    return true;
}

void FybGuard(FybInterfaceTable& t) {
    int32_t now = FybUnregisterCount();
    if (t.found && t.counter == now) return;
    t.found = FybGetInterface(t.pairs, t.count, t.name, t.procs);
    if (!t.found) FybThrowError("Missing Interface", "Fyb", 0, 0, 0);
    t.counter = now;
}

FybGetProcAddressProc FybGetGetProcAddress() {
    return HX_HOST_CALL("Fyb", [] {
        TarvHFT frameworks = HostGetTable(HostAtom("TarvFrameworks"), 1);
        return frameworks ? TarvEntry<TarvFrameworks::GetGetProcAddressProc>(
                                frameworks, TarvFrameworks::kGetGetProcAddress)()
                          : nullptr;
    }());
}
