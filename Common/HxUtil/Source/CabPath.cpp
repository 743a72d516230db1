#include "HxUtil/CabPath.h"

namespace HxUtil {
namespace {

// Walks the parts before the last colon; a missing part ends the walk unless make is set.
std::optional<CCab> Walk(const CCab& cab, const char* key, STLBasicString& leaf, bool make) {
    const STLBasicString whole(key ? key : "");
    std::optional<CCab> at(std::in_place, cab.HostCab());
    STLBasicString::size_type from = 0;
    for (;;) {
        const STLBasicString::size_type colon = whole.find(':', from);
        if (colon == STLBasicString::npos) break;
        const STLBasicString part = whole.substr(from, colon - from);
        if (!at->KnownKey(part) || at->GetType(part) != CCab::kCab) {
            if (!make) return std::nullopt;
            at->PutCab(part, CCab());
        }
        CCab sub = at->GetCab(part);
        at.emplace(sub.HostCab());
        from = colon + 1;
    }
    leaf = whole.substr(from);
    return at;
}

} // namespace

std::optional<CCab> FindKeyHolder(const CCab& cab, const char* key, STLBasicString& leaf) {
    return Walk(cab, key, leaf, false);
}

CCab MakeKeyHolder(CCab& cab, const char* key, STLBasicString& leaf) {
    std::optional<CCab> holder = Walk(cab, key, leaf, true);
    return CCab(holder->HostCab());
}

} // namespace HxUtil
