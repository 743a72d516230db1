#include "HxUtil/Base.h"

#include "HxUtil/Exception.h"
#include "Jq_MemImpl.h"

#include <cstdint>

namespace HxUtil {
namespace {

void* HostAllocate(std::size_t size) {
    if (size > UINT32_MAX) throw SimpleException(0x10000002, "Base", __LINE__);
    return Jq_MemAlloc(static_cast<uint32_t>(size));
}

} // namespace

void* CBase::operator new(std::size_t size) {
    return HostAllocate(size);
}
void* CBase::operator new[](std::size_t size) {
    return HostAllocate(size);
}
void CBase::operator delete(void* block) noexcept {
    HostFree(block);
}
void CBase::operator delete[](void* block) noexcept {
    HostFree(block);
}

void* HostCalloc(std::size_t count, std::size_t size) {
    if (count > UINT32_MAX || size > UINT32_MAX) throw std::bad_alloc();
    return Jq_MemCallocOrThrow(static_cast<uint32_t>(count), static_cast<uint32_t>(size));
}

void HostFree(void* block) noexcept {
    if (block) Jq_MemFree(block);
}

} // namespace HxUtil
