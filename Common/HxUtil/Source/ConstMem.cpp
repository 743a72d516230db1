#include "HxUtil/ConstMem.h"

#include <cstring>

namespace HxUtil {
namespace {

int CompareBytes(const void* a, const void* b, uint32_t n) {
    return n ? std::memcmp(a, b, n) : 0;
}

} // namespace

void IConstMem::CopyTo(void* target) const {
    if (uint32_t n = Size()) std::memmove(target, Data(), n);
}

bool EqualMem(const IConstMem& a, const IConstMem& b) {
    return EqualMemBytes(a, b.Data(), b.Size());
}

bool CompareMem(const IConstMem& a, const IConstMem& b) {
    return LessMemBytes(a, b.Data(), b.Size());
}

bool EqualMemBytes(const IConstMem& a, const void* bytes, uint32_t n) {
    return a.Size() == n && CompareBytes(a.Data(), bytes, n) == 0;
}

bool LessMemBytes(const IConstMem& a, const void* bytes, uint32_t n) {
    if (a.Size() != n) return a.Size() < n;
    return CompareBytes(a.Data(), bytes, n) < 0;
}

} // namespace HxUtil
