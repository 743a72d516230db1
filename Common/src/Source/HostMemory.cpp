#include "HostMemory.h"

#include "HxUtil/Exception.h"
#include "Jq_MemImpl.h"

#include <new>

namespace {

constexpr uint32_t kOutOfMemory = 0x10000002;
const char* const kSource = "miUtils";

void* OrThrow(void* p, int32_t line) {
    if (!p) throw HxUtil::SimpleException(kOutOfMemory, kSource, line);
    return p;
}

} // namespace

void HostFree(void* p) {
    if (p) Jq_MemFree(p);
}

void* HostRealloc(void* p, uint32_t size) {
    if (!p) return MemCallocOrThrow(1, size);
    return OrThrow(Jq_MemReallocNoThrow(p, size), 1101);
}

void* MemCallocOrThrow(uint32_t count, uint32_t size) {
    return OrThrow(Jq_MemCalloc(count, size), 1117);
}

void* MemAllocOrThrow(uint32_t size) {
    return OrThrow(Jq_MemAllocNoThrow(size), 1078);
}

void ThrowBadAlloc() {
    throw std::bad_alloc();
}
