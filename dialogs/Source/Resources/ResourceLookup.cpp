#include "ResourceLookup.h"

#include "CResContext.h"
#include "HostAccess.h"

namespace {

// Runs the lookup with the plug-in's file current; null when the plug-in has no file.
template <class Lookup> TarvResHandle InPluginFile(Lookup&& lookup) {
    int16_t file = GetPluginResourceMap();
    if (file <= 0 || !gMacintoshHFT.hft) return nullptr;
    StTarvResourceContext context(file);
    return lookup();
}

} // namespace

TarvResHandle GetPluginNamedResource(uint32_t type, const char* name) {
    return InPluginFile([&] {
        return HostEntry<TarvMacRes::Get1NamedResourceProc>(
            gMacintoshHFT, TarvMacRes::kGet1NamedResource)(type, name);
    });
}

TarvResHandle GetPluginNumberedResource(uint32_t type, int16_t id) {
    return InPluginFile([&] {
        return HostEntry<TarvMacRes::Get1ResourceProc>(gMacintoshHFT,
                                                       TarvMacRes::kGet1Resource)(type, id);
    });
}
