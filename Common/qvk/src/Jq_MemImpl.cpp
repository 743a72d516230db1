/*
 * Routes allocation through the host's support table and adds string helpers for plain C strings
 * and for UTF-16 strings that start with FE FF. Jq_MemAlloc, Jq_MemRealloc and Jq_MemCallocOrThrow
 * report failure by exception, the other allocators by null. Blocks from these functions are
 * released with Jq_MemFree.
 */
#include "Jq_MemImpl.h"

#include "HostAccess.h"
#include "HxUtil/Exception.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kOutOfMemory = 0x10000002;
const char* const kSource = "Jq_MemImpl";

void* HostMalloc(uint32_t size) {
    return HostEntry<TarvSupport::MallocProc>(gTarvSupportHFT, TarvSupport::kMalloc)(size);
}
void* HostRealloc(void* block, uint32_t size) {
    return HostEntry<TarvSupport::ReallocProc>(gTarvSupportHFT, TarvSupport::kRealloc)(block, size);
}

// Length of the unit sequence of a UTF-16 host string after its marker, in bytes.
uint32_t UTF16BodyLength(const unsigned char* s) {
    uint32_t n = 2;
    while (s[n] != 0 || s[n + 1] != 0)
        n += 2;
    return n;
}

} // namespace

void* Jq_MemAlloc(uint32_t size) {
    void* p = HostMalloc(size);
    if (!p) throw HxUtil::SimpleException(kOutOfMemory, kSource, 79);
    return p;
}

void* Jq_MemRealloc(void* block, uint32_t size) {
    // A null block means a fresh allocation. Jq_MemReallocNoThrow has no such branch and passes
    // null on to the host.
    void* p = block ? HostRealloc(block, size) : HostMalloc(size);
    if (!p) throw HxUtil::SimpleException(kOutOfMemory, kSource, 86);
    return p;
}

void* Jq_MemCalloc(uint32_t count, uint32_t size) {
    // Multiplied in 64 bits to catch overflow: 65536 times 65536 would wrap to 0 in 32 bits, but
    // here it returns null.
    uint64_t total = uint64_t{count} * size;
    if (total > UINT32_MAX) return nullptr;
    void* p = HostMalloc(static_cast<uint32_t>(total));
    if (p) std::memset(p, 0, static_cast<size_t>(total));
    return p;
}

void* Jq_MemCallocOrThrow(uint32_t count, uint32_t size) {
    void* p = Jq_MemCalloc(count, size);
    if (!p) throw std::bad_alloc();
    return p;
}

void Jq_MemFree(void* block) {
    HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(block);
}

void* Jq_MemAllocNoThrow(uint32_t size) {
    return HostMalloc(size);
}
void* Jq_MemReallocNoThrow(void* block, uint32_t size) {
    return HostRealloc(block, size);
}

void* Jq_MemCopy(void* target, const void* source, int32_t count) {
    // A zero or negative count copies nothing, and memmove allows the ranges to overlap.
    if (count > 0) std::memmove(target, source, static_cast<size_t>(count));
    return target;
}

void* Jq_MemMove(void* target, const void* source, int32_t count) {
    return Jq_MemCopy(target, source, count);
}

bool Jq_StrIsUTF16(const char* s) {
    auto* u = reinterpret_cast<const unsigned char*>(s);
    return u && u[0] == 0xFE && u[1] == 0xFF;
}

uint32_t Jq_StrLen(const char* s) {
    if (!s) return 0;
    // The result includes the two marker bytes but not the terminator: FE FF 00 41 00 00 gives 4.
    if (Jq_StrIsUTF16(s)) return UTF16BodyLength(reinterpret_cast<const unsigned char*>(s));
    return static_cast<uint32_t>(std::strlen(s));
}

char* Jq_StrCpy(char* target, const char* source) {
    // The target must have room for the terminator too, two bytes for UTF-16. The source must not
    // be null.
    uint32_t terminator = Jq_StrIsUTF16(source) ? 2 : 1;
    std::memmove(target, source, size_t{Jq_StrLen(source)} + terminator);
    return target;
}

int Jq_StrCmp(const char* a, const char* b) {
    if (Jq_StrIsUTF16(a) && Jq_StrIsUTF16(b)) {
        auto* x = reinterpret_cast<const unsigned char*>(a);
        auto* y = reinterpret_cast<const unsigned char*>(b);
        for (size_t i = 2;; i += 2) {
            // The high byte comes first in each unit, so comparing it first orders by unit value:
            // 00 41 sorts before 01 00.
            if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
            if (x[i + 1] != y[i + 1]) return x[i + 1] < y[i + 1] ? -1 : 1;
            if (x[i] == 0 && x[i + 1] == 0) return 0;
        }
    }
    // Also reached when only one string is UTF-16, and then compares plain bytes. Neither pointer
    // may be null.
    int r = std::strcmp(a, b);
    return (r > 0) - (r < 0);
}
