#include "IconRefs.h"

#include "CResContext.h"

#include <HostFrameCore.h>

#include <cstring>
#include <map>
#include <string>

namespace {

struct IconRefMaps {
    std::map<std::string, TarvIconRef> refs;
    std::map<std::string, int32_t> kinds;
    uint32_t nextType = kFirstIconRefType;
};

IconRefMaps& Maps() {
    static IconRefMaps maps;
    return maps;
}

TarvResHandle NamedIn(int16_t file, uint32_t type, const char* name) {
    StTarvResourceContext context(file);
    return HostEntry<TarvMacRes::Get1NamedResourceProc>(gMacintoshHFT,
                                                        TarvMacRes::kGet1NamedResource)(type, name);
}

// Registers the family under the next icon type; null when the host refuses it.
TarvIconRef Register(TarvResHandle family) {
    uint32_t type = Maps().nextType++;
    TarvIconRef ref = nullptr;
    int16_t answer = HostEntry<TarvMacIcons::RegisterIconRefFromIconFamilyProc>(
        gMacintoshHFT, TarvMacIcons::kRegisterIconRefFromIconFamily)(kIconRefCreator, type, family,
                                                                     &ref);
    return answer == kTarvIconNoErr ? ref : nullptr;
}

} // namespace

TarvResHandle LoadNamedResource(uint32_t type, const unsigned char* name) {
    if (!name || !gMacintoshHFT.hft) return nullptr;
    const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
    const int16_t own = GetPluginResourceMap();
    if (own > 0)
        if (TarvResHandle h = NamedIn(own, type, text.c_str())) return h;
    return NamedIn(kTarvHostResFile, type, text.c_str());
}

TarvIconRef GetIconRef(const char* name, int32_t* kind) {
    if (!name) return nullptr;
    IconRefMaps& maps = Maps();
    const std::string key(name);
    TarvIconRef& ref = maps.refs[key];
    int32_t& storedKind = maps.kinds[key];
    if (kind) *kind = storedKind;
    if (ref) return ref;
    storedKind = kIconRefKind;
    if (kind) *kind = kIconRefKind;
    if (key.size() > 255) return nullptr;
    unsigned char counted[256];
    counted[0] = static_cast<unsigned char>(key.size());
    std::memcpy(counted + 1, key.data(), key.size());
    ref = WithHostFrame(
        [&]() -> TarvIconRef {
            TarvResHandle family = LoadNamedResource(kTarvIconFamilyType, counted);
            return family ? Register(family) : nullptr;
        },
        [](uint32_t) -> TarvIconRef { return nullptr; });
    return ref;
}

void ForgetIconRefs() {
    Maps() = IconRefMaps{};
}
