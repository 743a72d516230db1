#include "NukEventHandlers.h"

#include <Jq_MemImpl.h>

#include <cstdint>
#include <cstring>
#include <new>

void* CNukHandlerMemory::operator new(std::size_t size) {
    void* block = size <= UINT32_MAX ? Jq_MemAllocNoThrow(static_cast<uint32_t>(size)) : nullptr;
    if (!block) throw std::bad_alloc();
    std::memset(block, 0, size);
    return block;
}

void CNukHandlerMemory::operator delete(void* block) noexcept {
    if (block) Jq_MemFree(block);
}
