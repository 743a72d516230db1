// The host's key store ("TarvKeyStore"): small secrets kept under item names, apart from the
// files they protect.  The stand-in host keeps every item in one file of the profile that only
// the user may read and write (mode 0600), rewritten through a temporary file and a rename.
//
// Item names are zero-terminated 8-bit strings of 1 to 1023 bytes; values are 1 to 4096 bytes.
// Bad arguments raise kTarvKeyStoreErrParameter; a store that cannot be read or written raises
// kTarvKeyStoreErrIO.
#pragma once
#include "TarvBase.h"

constexpr uint32_t kTarvKeyStoreErrParameter = 0x00610001;
constexpr uint32_t kTarvKeyStoreErrIO = 0x00610002;

namespace TarvKeyStore {
enum Entry : unsigned {
    kAdd = 1,    // (name, bytes, length) -> non-zero when added; 0 when the name is taken
    kFind = 2,   // (name, buffer or null, capacity) -> the value's length, or -1 when missing;
                 // copies the value when it fits the capacity
    kRemove = 3, // (name) -> non-zero when an item was removed
};
using AddProc = TarvBool32 (*)(const char* name, const void* bytes, uint32_t length);
using FindProc = int32_t (*)(const char* name, void* buffer, uint32_t capacity);
using RemoveProc = TarvBool32 (*)(const char* name);
} // namespace TarvKeyStore
