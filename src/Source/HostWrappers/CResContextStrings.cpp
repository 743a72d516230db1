// String resources by number and by name, the host's access suite and string filter.
#include "CResContext.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "IconImages.h"
#include "IconRefs.h"
#include "StringTable.h"

#include <TarvDialogSuites.h>

namespace {

constexpr const char* kSource = "CResContext";

TarvSuite gAccessSuite = nullptr;
int16_t gStringFilter = -1; // not read yet

TarvSuite BasicSuite() {
    if (!gTarvViewQuenbryHFT.hft) return nullptr;
    return HostEntry<TarvSuite (*)()>(gTarvViewQuenbryHFT, 1)();
}

int16_t StringFilter() {
    if (gStringFilter == -1) {
        auto pref =
            HostEntry<TarvViewPrefs::GetIntPrefProc>(gTarvViewHFT, TarvViewPrefs::kGetIntPref);
        int32_t value = pref("WyPrivate", "uiStringFilter", 0);
        gStringFilter = (value >= 4 && value <= 6) ? static_cast<int16_t>(value) : 0;
    }
    return gStringFilter;
}

} // namespace

void AcquireAccessSuite() {
    TarvSuite basic = BasicSuite();
    if (!basic || gAccessSuite) return;
    auto acquire = TarvEntry<TarvBasicSuite::AcquireProc>(basic, TarvBasicSuite::kAcquire);
    TarvSuite suite = nullptr;
    acquire(TarvAccessSuite::kName, TarvAccessSuite::kVersion, &suite);
    gAccessSuite = suite;
}

void ReleaseAccessSuite() {
    TarvSuite basic = BasicSuite();
    if (basic && gAccessSuite)
        TarvEntry<TarvBasicSuite::ReleaseProc>(basic, TarvBasicSuite::kRelease)(
            TarvAccessSuite::kName, TarvAccessSuite::kVersion);
    gAccessSuite = nullptr;
}

bool AccessSuiteHeld() {
    return gAccessSuite != nullptr;
}

void LoadHostStringByName(const char* key, TarvText out) {
    if (!out || !key) return;
    HostCall(kSource, __LINE__, [&] {
        HostEntry<TarvHxText::MakeEmptyProc>(gHxExtraHFT, TarvHxText::kMakeEmpty)(out);
        HostEntry<TarvViewUIRes::LoadStringByNameProc>(
            gTarvViewUserInterfaceHFT, TarvViewUIRes::kLoadStringByName)(nullptr, key, out);
    });
}

void LoadStringByName(const char* name, TarvText out) {
    if (!out) return;
    HostCall(kSource, __LINE__, [&] {
        HostEntry<TarvHxText::MakeEmptyProc>(gHxExtraHFT, TarvHxText::kMakeEmpty)(out);
    });
    if (!gAccessSuite) AcquireAccessSuite();
    if (gAccessSuite && gAccessSuite[TarvAccessSuite::kGetPluginResources] && name && *name) {
        HostCall(kSource, __LINE__, [&] {
            TarvPluginRef ref = HostEntry<TarvViewRes::GetPluginRefProc>(
                gTarvViewQuenbryHFT, TarvViewRes::kGetPluginRef)();
            TarvResMapRef resources = nullptr;
            TarvEntry<TarvAccessSuite::GetPluginResourcesProc>(
                gAccessSuite, TarvAccessSuite::kGetPluginResources)(ref, &resources);
            HostEntry<TarvViewUIRes::LoadStringByNameProc>(
                gTarvViewUserInterfaceHFT, TarvViewUIRes::kLoadStringByName)(resources, name, out);
        });
    }
    int16_t filter = StringFilter();
    if (filter != 0 && filter != -1) {
        // What the filter does is the host's; a failure leaves the text as loaded.
        WithHostFrame(
            [&] {
                HostEntry<TarvHxText::NormalizeProc>(gHxExtraHFT, TarvHxText::kNormalize)(
                    out, static_cast<uint32_t>(filter));
            },
            [](uint32_t) {});
    }
}

void LoadPluginString(int32_t number, TarvText out) {
    if (!out) return;
    StRtkResourceContext context;
    if (number >= 0 && static_cast<uint32_t>(number) < kStringTableSize)
        LoadStringByName(StringTableName(static_cast<uint32_t>(number)), out);
}

void ResetResourceState() {
    ForgetPluginResourceMap();
    ForgetIconRefs();
    ForgetIconImages();
    gAccessSuite = nullptr;
    gStringFilter = -1;
}
