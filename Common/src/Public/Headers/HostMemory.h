// Host memory for the plug-in's own layers.  The throwing forms throw
// HxUtil::SimpleException 0x10000002 (source "miUtils") when the host gives no memory.
#pragma once
#include <cstdint>

// Frees through the host; null is ignored.
void HostFree(void* p);
// A null p gives zero-filled memory of size bytes.
void* HostRealloc(void* p, uint32_t size);
void* MemCallocOrThrow(uint32_t count, uint32_t size);
void* MemAllocOrThrow(uint32_t size);
[[noreturn]] void ThrowBadAlloc();
