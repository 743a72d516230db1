// Portable memory: host-memory blocks through the host's support table, and the byte and
// host-string primitives of the portable layer.  The throwing forms throw
// HxUtil::SimpleException 0x10000002 when the host has no memory to give.
#pragma once
#include <cstdint>

void* Jq_MemAlloc(uint32_t size);
void* Jq_MemRealloc(void* block, uint32_t size); // a null block allocates
// Zero-filled; null when count * size exceeds 32 bits or the host has no memory.
void* Jq_MemCalloc(uint32_t count, uint32_t size);
// Jq_MemCalloc that throws std::bad_alloc instead of answering null.
void* Jq_MemCallocOrThrow(uint32_t count, uint32_t size);
void Jq_MemFree(void* block);
void* Jq_MemAllocNoThrow(uint32_t size);
void* Jq_MemReallocNoThrow(void* block, uint32_t size);

// Copy count bytes (overlap allowed); a count below 1 copies nothing.  Return target.
void* Jq_MemCopy(void* target, const void* source, int32_t count);
void* Jq_MemMove(void* target, const void* source, int32_t count);

// Host strings: 8-bit text ending in a zero byte, or UTF-16BE text that starts with FE FF
// and ends in a zero unit.
bool Jq_StrIsUTF16(const char* s);
// Bytes before the terminator (the FE FF marker counts); 0 for null.
uint32_t Jq_StrLen(const char* s);
// Copies source with its terminator; the target must hold Jq_StrLen(source) + 2 bytes.
char* Jq_StrCpy(char* target, const char* source);
// -1, 0 or 1.  Two UTF-16 strings compare unit by unit; otherwise as strcmp of the bytes.
int Jq_StrCmp(const char* a, const char* b);
