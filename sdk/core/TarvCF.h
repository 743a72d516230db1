// Bundle references as the host hands them to the plug-in, and the one reference-counting
// call the plug-in makes on them.
#pragma once
#include <cstdint>

struct TarvCFObject {
    uint32_t magic; // kTarvCFMagic
    int32_t retainCount;
    const char* path;                     // the bundle folder
    void (*onRetain)(TarvCFObject* self); // host hook, may be null
};
typedef const void* CFTypeRef;
constexpr uint32_t kTarvCFMagic = 0x43464F42; // 'CFOB'

inline CFTypeRef CFRetain(CFTypeRef ref) {
    auto* o = static_cast<TarvCFObject*>(const_cast<void*>(ref));
    if (o && o->magic == kTarvCFMagic) {
        ++o->retainCount;
        if (o->onRetain) o->onRetain(o);
    }
    return ref;
}
