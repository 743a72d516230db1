#include "CabReads.h"

#include "Cabinets.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

namespace tarv::host::cab {
namespace {

const Entry* Found(TarvCab handle, const char* key) {
    return handle ? Find(Resolve(handle), key) : nullptr;
}

} // namespace

int32_t IntEntry(TarvCab handle, const char* key, int32_t fallback, int32_t type) {
    const Entry* e = Found(handle, key);
    return e && e->value.type == type ? e->value.i : fallback;
}

bool BoolEntry(TarvCab handle, const char* key) {
    return IntEntry(handle, key, 0, kTarvCabBool) != 0;
}

std::string TextEntry(TarvCab handle, const char* key) {
    const Entry* e = Found(handle, key);
    if (!e) return "";
    if (e->value.type == kTarvCabText && e->value.text && text::IsText(e->value.text))
        return text::ToUTF8(text::Units(e->value.text));
    if (e->value.type == kTarvCabString && e->value.block)
        return std::string(StringBytes(e->value.block));
    return "";
}

std::string BinaryEntry(TarvCab handle, const char* key) {
    const Entry* e = Found(handle, key);
    if (!e || e->value.type != kTarvCabBinary || !e->value.block) return "";
    return std::string(e->value.block, static_cast<size_t>(e->value.size));
}

} // namespace tarv::host::cab
