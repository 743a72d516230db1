/*
 * Checks a handle by looking its address up in one shared map from address to kind, which Obj's
 * constructor fills and its destructor empties. ResolveObj casts only after that lookup has
 * succeeded.
 */
#include "Objects.h"

#include "core/Entries.h"

#include <unordered_map>

namespace tarv::host::ui {
namespace {

std::unordered_map<const void*, ObjKind>& Live() {
    static std::unordered_map<const void*, ObjKind> live;
    return live;
}

} // namespace

Obj::Obj(ObjKind kind) : kind_(kind) {
    Live()[static_cast<const void*>(this)] = kind;
}

Obj::~Obj() {
    Live().erase(static_cast<const void*>(this));
}

bool IsLive(const void* handle, ObjKind kind) {
    auto it = Live().find(handle);
    // The kind must match too, so a live Window's handle is refused where an Item is asked for.
    return it != Live().end() && it->second == kind;
}

Obj& ResolveObj(const void* handle, ObjKind kind) {
    // The address is looked up before it is followed.
    if (!IsLive(handle, kind)) Fail(kTarvUiErrHandle);
    return *static_cast<Obj*>(const_cast<void*>(handle));
}

Obj* ResolveOptional(const void* handle, ObjKind kind) {
    return handle ? &ResolveObj(handle, kind) : nullptr;
}

void Fail(uint32_t code) {
    RaiseHostError(code);
}

} // namespace tarv::host::ui
