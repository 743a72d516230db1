// The interface broker: a registry of named procedures, the broker's entry points and the
// standing interfaces (errors, string atoms, memory, container, cache; the filter and
// shared-buffer interfaces are listed but do nothing here).
#include "Frameworks.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_map>

struct FybErrorRec {
    int32_t refs;
    std::string message, component;
    int32_t id, info1, info2;
};

struct FybStringAtomRec {
    int32_t refs;
    std::string text;
};

namespace tarv::host::frameworks {
namespace {

struct State {
    std::map<std::string, std::map<std::string, void*>> interfaces;
    int32_t unregisterCount = 0;
    std::set<FybErrorRec*> errors;
    std::unordered_map<void*, size_t> blocks;
    std::vector<std::pair<FybPurgeProc, void*>> purges;
    std::map<void*, std::map<std::string, void*>> instances;
};

State& S() {
    static State s;
    return s;
}

// Entry points.
TarvBool32 RegisterProcAddress(const char* interfaceName, const char*, const char* procName,
                               void* proc) {
    if (!interfaceName || !procName || !proc) return 0;
    RegisterProc(interfaceName, procName, proc);
    return 1;
}
void ReportError(FybError) {}
void UnregisterInterfaceEntry(const char* interfaceName) {
    if (interfaceName) UnregisterInterface(interfaceName);
}
const int32_t* GetUnregisterCountAddr() {
    return &S().unregisterCount;
}
TarvBool32 IsMultiThreaded() {
    return 0;
}

// Errors.
FybError NewError(const char* message, const char* component, int32_t id, int32_t info1,
                  int32_t info2) {
    auto* e =
        new FybErrorRec{1, message ? message : "", component ? component : "", id, info1, info2};
    S().errors.insert(e);
    return e;
}
FybError GetCoreError(int32_t id) {
    return NewError(id == 1 ? "out of memory" : "", "BRV", id, 0, 0);
}
bool Known(FybError e) {
    return e && S().errors.count(e);
}
void ErrorAddRef(FybError e) {
    if (Known(e)) ++e->refs;
}
void ErrorRelease(FybError e) {
    if (!Known(e) || --e->refs > 0) return;
    S().errors.erase(e);
    delete e;
}
const char* ErrorMessage(FybError e) {
    return Known(e) ? e->message.c_str() : "";
}
const char* ErrorComponent(FybError e) {
    return Known(e) ? e->component.c_str() : "";
}
int32_t ErrorID(FybError e) {
    return Known(e) ? e->id : 0;
}
void ErrorInfo(FybError e, int32_t* info1, int32_t* info2) {
    if (info1) *info1 = Known(e) ? e->info1 : 0;
    if (info2) *info2 = Known(e) ? e->info2 : 0;
}

// String atoms.
FybError NewStringAtom(const char* text, FybStringAtom* atom) {
    if (!text || !atom) return NewError("bad argument", "Fyb", 2, 0, 0);
    *atom = new FybStringAtomRec{1, text};
    return nullptr;
}
void DeleteStringAtom(FybStringAtom atom) {
    if (atom && --atom->refs == 0) delete atom;
}
const char* GetCString(FybStringAtom atom) {
    return atom ? atom->text.c_str() : "";
}
void AddRefStringAtom(FybStringAtom atom) {
    if (atom) ++atom->refs;
}

// Memory.
void* MemAlloc(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (p) S().blocks[p] = size;
    return p;
}
void* MemRealloc(void* block, size_t size) {
    if (!block) return MemAlloc(size);
    void* p = std::realloc(block, size ? size : 1);
    if (p) {
        S().blocks.erase(block);
        S().blocks[p] = size;
    }
    return p;
}
void MemFree(void* block) {
    if (block && S().blocks.erase(block)) std::free(block);
}
size_t MemBlockSize(void* block) {
    auto it = S().blocks.find(block);
    return it == S().blocks.end() ? 0 : it->second;
}

// Container.
int32_t OffsetToPrimaryInstance() {
    return 0;
}
// A method the instance lacks is null, whether it was asked for as required or not.
FybError GetMethod(void* instance, FybStringAtom, FybStringAtom procName, TarvBool32,
                   void** method) {
    if (method) *method = nullptr;
    auto it = S().instances.find(instance);
    if (it == S().instances.end() || !procName)
        return NewError("invalid container", "Fyb", 3, 0, 0);
    auto m = it->second.find(procName->text);
    if (m != it->second.end() && method) *method = m->second;
    return nullptr;
}

// Cache.
void AddRemoveClientPurge(FybPurgeProc proc, void* client, TarvBool32 add) {
    auto& p = S().purges;
    for (auto it = p.begin(); it != p.end(); ++it)
        if (it->first == proc && it->second == client) {
            p.erase(it);
            break;
        }
    if (add && proc) p.emplace_back(proc, client);
}

// Procedures of the listed interfaces that the stand-in does not perform.
extern "C" intptr_t FybNotPerformed() {
    return 0;
}

void* P(auto f) {
    return reinterpret_cast<void*>(f);
}

void Register(const char* interfaceName,
              std::initializer_list<std::pair<const char*, void*>> procs) {
    for (auto& [name, proc] : procs)
        RegisterProc(interfaceName, name, proc);
}

void RegisterInert(const char* interfaceName, std::initializer_list<const char*> names) {
    for (const char* name : names)
        RegisterProc(interfaceName, name, P(&FybNotPerformed));
}

} // namespace

void* GetProcAddress(const char* interfaceName, const char*, const char* procName) {
    if (!interfaceName || !procName) return nullptr;
    auto it = S().interfaces.find(interfaceName);
    if (it == S().interfaces.end()) return nullptr;
    auto p = it->second.find(procName);
    return p == it->second.end() ? nullptr : p->second;
}

void RegisterProc(const std::string& interfaceName, const std::string& procName, void* proc) {
    S().interfaces[interfaceName][procName] = proc;
}

void UnregisterInterface(const std::string& interfaceName) {
    if (S().interfaces.erase(interfaceName)) ++S().unregisterCount;
}

bool InterfaceRegistered(const std::string& interfaceName) {
    return S().interfaces.count(interfaceName) != 0;
}
int32_t UnregisterCount() {
    return S().unregisterCount;
}

void RegisterInstance(void* instance, std::map<std::string, void*> methods) {
    S().instances[instance] = std::move(methods);
}

size_t LiveErrors() {
    return S().errors.size();
}
size_t PurgeClients() {
    return S().purges.size();
}

void PurgeAll() {
    auto purges = S().purges;
    for (auto& [proc, client] : purges)
        proc(client);
}

void detail::InstallBroker() {
    for (FybErrorRec* e : S().errors)
        delete e;
    for (auto& [block, size] : S().blocks)
        std::free(block);
    S() = State{};
    Register("Fyb", {{"FybRegisterProcAddress", P(&RegisterProcAddress)},
                     {"FybReportError", P(&ReportError)},
                     {"FybUnregisterInterface", P(&UnregisterInterfaceEntry)},
                     {"FybGetUnregisterCountAddr", P(&GetUnregisterCountAddr)},
                     {"FybIsMultiThreaded", P(&IsMultiThreaded)}});
    Register("FybErrorInterface", {{"FybNewErrorProc", P(&NewError)},
                                   {"FybGetCoreErrorProc", P(&GetCoreError)},
                                   {"FybErrorAddRefProcV2", P(&ErrorAddRef)},
                                   {"FybErrorReleaseProc", P(&ErrorRelease)},
                                   {"FybErrorGetMessageProc", P(&ErrorMessage)},
                                   {"FybErrorGetComponentProc", P(&ErrorComponent)},
                                   {"FybErrorGetIDProc", P(&ErrorID)},
                                   {"FybGetErrorInfoProc", P(&ErrorInfo)}});
    Register("FybStringInterface", {{"FybNewStringAtomProc", P(&NewStringAtom)},
                                    {"FybDeleteStringAtomProc", P(&DeleteStringAtom)},
                                    {"FybGetCStringProc", P(&GetCString)},
                                    {"FybAddRefStringAtomProc", P(&AddRefStringAtom)}});
    Register("FybMemoryInterface", {{"FybMemAllocProc", P(&MemAlloc)},
                                    {"FybMemReallocProc", P(&MemRealloc)},
                                    {"FybMemFreeProc", P(&MemFree)},
                                    {"FybMemGetBlockSizeProc", P(&MemBlockSize)}});
    RegisterInert("FybContainerInterface",
                  {"FybNewFullContainerV5Proc", "FybNewContainerV2Proc", "FybCloneContainerProc",
                   "FybAddRefContainerV2Proc", "FybReleaseContainerProc",
                   "FybDecrementWithoutDeleteProc", "FybDeleteUnownedContainerProc",
                   "FybRegisterInterfaceV2Proc", "FybRegisterInstanceV2Proc",
                   "FybGetParentMethodV2Proc", "FybNGetInstanceProc", "FybGetRefCountAddrProc"});
    InstallContainers();
    Register("FybContainerInterface",
             {{"FybGetMethodV3Proc", P(&GetMethod)},
              {"FybGetOffsetToPrimaryInstProc", P(&OffsetToPrimaryInstance)}});
    RegisterInert("FybCacheInterface", {"FybCacheNewCacheIDProc",
                                        "FybCacheAddRefProc",
                                        "FybCacheReleaseProc",
                                        "FybCacheAttachProcV2",
                                        "FybCacheAddProc",
                                        "FybCacheUpdateCostProc",
                                        "FybCacheReturnCostProc",
                                        "FybCacheMarkNoPurgeProcV2",
                                        "FybCacheMarkPurgeProc",
                                        "FybCacheGetCacheTimeProc",
                                        "FybCurrentCacheSizeProc",
                                        "FybCacheNewCachePurgeProc",
                                        "FybCachePurgeNextBlockProc",
                                        "FybCacheDeleteCachePurgeProc",
                                        "FybCachePurgeAllStaticCachesProc",
                                        "FybCacheNewCacheSetProc",
                                        "FybCacheAddRefCacheSetProc",
                                        "FybCacheDeleteCacheSetProc",
                                        "FybCacheSearchForIDProc",
                                        "FybCacheRemoveIDProc",
                                        "FybCacheRemoveIDsProc"});
    Register("FybCacheInterface",
             {{"FybCacheAddRemoveClientPurgeProcV2", P(&AddRemoveClientPurge)}});
    RegisterInert("FybFilterInterface",
                  {"FybFilterNewNullDataSinkV2Proc", "FybFilterNewClientDataSinkV2Proc",
                   "FybFilterNewIdentityFilterV2Proc", "FybFilterNewClientFilterV2Proc",
                   "FybFilterNewFilterJPEGV2Proc", "FybFilterAddRefV2Proc", "FybFilterReleaseProc",
                   "FybFilterWriteV2Proc", "FybFilterIsFilterProc", "FybFilterCloseProc",
                   "FybFilterGetPostScriptFilterProc", "FybFilterSetDataSinkV2Proc",
                   "FybFilterPeekTargetProc", "FybFilterJPEGSetImageParametersProc",
                   "FybFilterJPEGSetCompressionParametersProc", "FybFilterGetChainStateV2Proc",
                   "FybFilterResetChainStateProc"});
    RegisterInert("FybSharedBuffInterface",
                  {"FybSharedBuffNewBufferV2Proc", "FybSharedBuffDelUnownedProc",
                   "FybSharedBuffAddRefProc", "FybSharedBuffReleaseProc",
                   "FybSharedBuffGetBufferProc", "FybSharedBuffGetSizeProc"});
}

} // namespace tarv::host::frameworks
