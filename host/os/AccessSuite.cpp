#include "AccessSuite.h"

#include "EntriesSlot.h"
#include "ResourceManager.h"

#include <TarvResourceHFT.h>

#include <cstring>

namespace tarv::host::os {
namespace {

using BasicSuiteProc = TarvSuite (*)(void);

struct State {
    AccessSuiteUse use;
    TarvProc previousEntry = nullptr; // the basic suite entry that was there before, if any
    TarvSuite previousSuite = nullptr;
};
State gState;

TarvSuite PreviousSuite() {
    if (!gState.previousSuite && gState.previousEntry)
        gState.previousSuite = reinterpret_cast<BasicSuiteProc>(gState.previousEntry)();
    return gState.previousSuite;
}

int32_t GetPluginResources(TarvPluginRef, TarvResMapRef* out) {
    // The stand-in host runs one plug-in: every reference names it.
    if (!out) return static_cast<int32_t>(kTarvResErrParameter);
    *out = ResourceManager::Get().PluginResources();
    return *out ? 0 : static_cast<int32_t>(kTarvResErrHandle);
}

TarvProc gAccessSuite[TarvAccessSuite::kEntryCount] = {
    nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, reinterpret_cast<TarvProc>(&GetPluginResources),
};

bool IsAccessSuite(const char* name) {
    return std::strcmp(name, TarvAccessSuite::kName) == 0;
}

int32_t Acquire(const char* name, uint32_t version, TarvSuite* out) {
    if (!name || !out) return static_cast<int32_t>(kTarvUiErrParameter);
    if (IsAccessSuite(name)) {
        if (version > TarvAccessSuite::kVersion) {
            *out = nullptr;
            return static_cast<int32_t>(kTarvUiErrNoSuite);
        }
        *out = gAccessSuite;
        ++gState.use.acquired;
        return 0;
    }
    if (TarvSuite prev = PreviousSuite())
        return TarvEntry<TarvBasicSuite::AcquireProc>(prev, TarvBasicSuite::kAcquire)(name, version,
                                                                                      out);
    *out = nullptr;
    return static_cast<int32_t>(kTarvUiErrNoSuite);
}

int32_t Release(const char* name, uint32_t version) {
    if (!name) return static_cast<int32_t>(kTarvUiErrParameter);
    if (IsAccessSuite(name)) {
        if (gState.use.Held() <= 0) return static_cast<int32_t>(kTarvUiErrNoSuite);
        ++gState.use.released;
        return 0;
    }
    if (TarvSuite prev = PreviousSuite())
        return TarvEntry<TarvBasicSuite::ReleaseProc>(prev, TarvBasicSuite::kRelease)(name,
                                                                                      version);
    return static_cast<int32_t>(kTarvUiErrNoSuite);
}

TarvProc gBasicSuite[2] = {reinterpret_cast<TarvProc>(&Acquire),
                           reinterpret_cast<TarvProc>(&Release)};

TarvSuite GetBasicSuite() {
    PreviousSuite(); // resolved once, behind this entry's own fail switch
    return gBasicSuite;
}

void Install(Host& h) {
    gState = State{};
    if (EntryIsDefined(h, "TarvViewQuenbry", 1))
        gState.previousEntry = h.Find("TarvViewQuenbry")->Hft()[1];
    h.Redefine<&GetBasicSuite>("TarvViewQuenbry", 1);
}

const HostModule module("AccessSuite", &Install);

} // namespace

const AccessSuiteUse& AccessSuiteUsage() {
    return gState.use;
}
bool HasEarlierBasicSuite() {
    return gState.previousEntry != nullptr;
}

} // namespace tarv::host::os
