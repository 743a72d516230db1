// The host's support table "TarvSupport": memory and table services.
#pragma once
#include "TarvBase.h"

// Table definition record handed to TarvSupport entry 104.
struct TarvHFTData {
    uint32_t size;           // sizeof(TarvHFTData)
    uint32_t count;          // number of entries
    uint32_t flags;          // 0xFFFFFFFF
    const TarvProc* entries; // element 0 is entry 1
};

namespace TarvSupport {
enum Entry : unsigned {
    kMalloc = 1,           // (size) -> block or null
    kRealloc = 2,          // (block, size) -> block or null
    kFree = 3,             // (block)
    kHFTServerNew = 6,     // (name, provider callback, 0, 0) -> server
    kHFTNew = 8,           // (server, entry count) -> empty table
    kHFTReplaceEntry = 10, // (table, entry number, callback, 0)
    kHFTIsValid = 57,      // (table) -> non-zero when usable
    kHFTGetVersion = 103,  // (table) -> version, or 0xFFFFFFFF
    kHFTNewEx = 104,       // (server, table definition record) -> table
};
using MallocProc = void* (*)(uint32_t size);
using ReallocProc = void* (*)(void* block, uint32_t size);
using FreeProc = void (*)(void* block);
using HFTServerNewProc = TarvHFTServer (*)(const char* name, TarvCallback provider, void* a,
                                           void* b);
using HFTNewProc = TarvHFT (*)(TarvHFTServer server, uint32_t count);
using HFTReplaceEntryProc = void (*)(TarvHFT table, uint32_t entry, TarvCallback cb,
                                     uint32_t flags);
using HFTIsValidProc = uint32_t (*)(TarvHFT table);
using HFTGetVersionProc = uint32_t (*)(TarvHFT table);
using HFTNewExProc = TarvHFT (*)(TarvHFTServer server, const TarvHFTData* data);
} // namespace TarvSupport
