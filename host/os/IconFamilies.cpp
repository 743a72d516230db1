// The icon-family registration of the "Macintosh" table (sdk/ui/TarvIconFamilyHFT.h): one
// reference per creator and icon type, made from an "icns" resource of any open file.
#include "ResourceManager.h"

#include "core/BigEndian.h"
#include "core/Host.h"

#include <TarvIconFamilyHFT.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

struct TarvIconRefRec {
    uint32_t creator;
    uint32_t type;
    std::string family; // the bytes registered
};

namespace tarv::host::os {
namespace {

std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<TarvIconRefRec>>& Registered() {
    static std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<TarvIconRefRec>> refs;
    return refs;
}

bool IsIconFamily(const std::string& bytes) {
    return bytes.size() >= 8 && BigEndian32(bytes, 0) == kTarvIconFamilyType &&
           BigEndian32(bytes, 4) == bytes.size();
}

int16_t RegisterIconRefFromIconFamily(uint32_t creator, uint32_t iconType, TarvResHandle family,
                                      TarvIconRef* out) {
    if (!out) return kTarvIconParamErr;
    *out = nullptr;
    ResourceMap* map = family ? ResourceManager::Get().MapOfHandle(family) : nullptr;
    if (!map) return kTarvIconParamErr;
    const std::string& bytes = *map->DataOf(family);
    if (!IsIconFamily(bytes)) return kTarvIconNoSuchIconErr;
    auto& ref = Registered()[{creator, iconType}];
    if (!ref) ref = std::make_unique<TarvIconRefRec>(TarvIconRefRec{creator, iconType, bytes});
    *out = ref.get();
    return kTarvIconNoErr;
}

void Install(Host& h) {
    Registered().clear();
    h.Define<&RegisterIconRefFromIconFamily>("Macintosh",
                                             TarvMacIcons::kRegisterIconRefFromIconFamily);
}

const HostModule module("icon families", &Install);

} // namespace
} // namespace tarv::host::os
