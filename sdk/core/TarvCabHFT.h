// Host cabinets: the cabinet entries of the host's "HxExtra" table, and the path entry of the
// "CoreTool" table.
//
// A cabinet maps 8-bit keys (zero-terminated; the empty key is a key) to typed values.  Entries
// keep the order in which their keys were first written: enumeration (entry 47) walks them in
// that order, and replacing a value keeps the key's place.
//
// Ownership.  A cabinet made by entries 41 or 80, or handed out by entry 64, belongs to the
// caller, who destroys it with entry 43.  A cabinet is owned by the cabinet it was put into
// (entry 62); entry 63 hands out such a sub-cabinet borrowed.  Values handed to a put entry
// become the cabinet's: host-memory blocks (entries 68 and 75, TarvSupport entry 1), texts
// (entry 71), sub-cabinets (entry 62), paths (entry 84) and typed pointers (entry 59).  A
// typed pointer's destroy procedure is called when its value is replaced or removed, when the
// cabinet is emptied, and when the cabinet is destroyed; copies of a cabinet (entry 80) leave
// typed pointers out.  Results of get entries are borrowed and stay valid while the entry
// stays unchanged.
//
// Reads of a missing key, or of a key that holds a value of another type, answer the default
// (or null).  A null or unknown cabinet handle, a null key where a key is stored, a cabinet
// put into itself or into one of its own sub-cabinets, or a cabinet that already has a parent
// raise kTarvCabErrParameter; the host raises kTarvCabErrNoMemory when it has no memory for a
// copy.
#pragma once
#include "TarvBase.h"
#include "TarvTextHFT.h"

extern "C" {
typedef struct TarvCabRec* TarvCab;
// Called for each entry of a walk (entry 47): answer non-zero to go on, 0 to stop.
typedef TarvBool32 (*TarvCabEnumProc)(TarvCab cab, const char* key, int32_t type, void* client);
// Called with a typed pointer when the cabinet discards it.
typedef void (*TarvCabDestroyProc)(void* pointer);
}

constexpr uint32_t kTarvCabErrParameter = 0x00310001;
constexpr uint32_t kTarvCabErrNoMemory = 0x00310002;
constexpr uint32_t kTarvCabErrNoPaths = 0x00310003; // no path service is installed

// Value types as entries 46 and 47 report them.
enum TarvCabType : int32_t {
    kTarvCabBool = 0,
    kTarvCabInt = 1,
    kTarvCabAtom = 2,
    kTarvCabDouble = 3,
    kTarvCabString = 4, // zero-terminated host string, 8-bit or UTF-16BE beginning FE FF
    kTarvCabText = 5,
    kTarvCabBinary = 6,
    kTarvCabPointer = 7, // typed pointer
    kTarvCabCab = 8,     // sub-cabinet; paths are stored as sub-cabinets too
    kTarvCabNull = 9,    // entry 46 for a missing key
    kTarvCabUns = 10,
};

struct TarvStreamRec; // a host read stream (TarvFileHFT.h)

extern "C" {
// Takes count bytes of a cabinet being written (entry 125): answer 0 when they were taken,
// non-zero to stop the write.
typedef int32_t (*TarvCabWriteProc)(const void* bytes, int32_t count, void* client);
}

constexpr uint32_t kTarvCabErrFormat = 0x00310004; // a stream that holds no cabinet (entry 126)
constexpr uint32_t kTarvCabErrWrite = 0x00310005;  // the write procedure stopped (entry 125)

namespace TarvCabEntry {
enum Entry : unsigned {
    kNew = 41,         // () -> new empty cabinet
    kDestroy = 43,     // (cab); null does nothing
    kNumKeys = 44,     // (cab) -> number of entries
    kKnownKey = 45,    // (cab, key) -> non-zero when present; a null key is never present
    kGetType = 46,     // (cab, key) -> TarvCabType; kTarvCabNull when missing
    kEnum = 47,        // (cab, procedure, client data): in order until the procedure answers 0
    kRemove = 48,      // (cab, key); a missing or null key does nothing
    kGetBool = 49,     // (cab, key, default) -> value
    kPutBool = 50,     // (cab, key, value)
    kGetInt = 51,      // (cab, key, default) -> value
    kPutInt = 52,      // (cab, key, value)
    kGetAtom = 53,     // (cab, key, default) -> atom
    kPutAtom = 54,     // (cab, key, atom)
    kGetDouble = 55,   // (cab, key, default) -> value
    kPutDouble = 56,   // (cab, key, value)
    kGetPointer = 57,  // (cab, key, type name) -> pointer, or null when not of that type name
    kPutPointer = 59,  // (cab, key, type name, pointer, destroy procedure or null)
    kPutCab = 62,      // (cab, key, sub-cabinet): the cabinet takes the sub-cabinet over
    kGetCab = 63,      // (cab, key) -> borrowed sub-cabinet or null
    kDetachCab = 64,   // (cab, key) -> the sub-cabinet, removed and handed over; or null
    kGetString = 65,   // (cab, key) -> borrowed host string or null
    kPutString = 68,   // (cab, key, host-memory block or null): the cabinet takes the block
    kGetText = 69,     // (cab, key) -> borrowed text or null
    kPutText = 71,     // (cab, key, text): the cabinet takes the text over
    kGetBinary = 72,   // (cab, key, out byte count or null) -> borrowed bytes or null
    kPutBinary = 75,   // (cab, key, host-memory block or null, byte count): takes the block
    kPutNull = 76,     // (cab, key): a null value, present under the key (type kTarvCabNull)
    kMakeEmpty = 77,   // (cab): removes every entry
    kCopy = 80,        // (cab) -> new deep copy (null gives null)
    kCopyEntries = 83, // (from, to, mode): copies of from's entries into to, replacing keys
    kEqual = 82,       // (a, b) -> 1 when both hold the same keys with equal values, else 0
    kPutPathName = 84, // (cab, key, file system, path): the cabinet takes the path over
    kRenameKey = 89,   // (cab, old key, new key): renamed in place, keeping its position; a
                       // missing old key or a taken new key raises kTarvCabErrParameter
    kGetUns = 96,      // (cab, key, default) -> value
    kPutUns = 97,      // (cab, key, value)
    // Cabinets on streams: the tree of integers, booleans, atoms, numbers, strings, texts,
    // byte strings and sub-cabinets in the preference store's form (typed pointers are left
    // out; nesting is capped as the store caps it).
    kWriteToProc = 125, // (cab, procedure, client): the serialised form, piece by piece
    kReadStream = 126,  // (read stream) -> new cabinet; kTarvCabErrFormat when it holds none
};
using NewProc = TarvCab (*)(void);
using DestroyProc = void (*)(TarvCab cab);
using NumKeysProc = int32_t (*)(TarvCab cab);
using KnownKeyProc = TarvBool32 (*)(TarvCab cab, const char* key);
using GetTypeProc = int32_t (*)(TarvCab cab, const char* key);
using EnumProc = void (*)(TarvCab cab, TarvCabEnumProc proc, void* client);
using RemoveProc = void (*)(TarvCab cab, const char* key);
using GetBoolProc = uint16_t (*)(TarvCab cab, const char* key, uint16_t def);
using PutBoolProc = void (*)(TarvCab cab, const char* key, uint16_t value);
using GetIntProc = int32_t (*)(TarvCab cab, const char* key, int32_t def);
using PutIntProc = void (*)(TarvCab cab, const char* key, int32_t value);
using GetAtomProc = TarvAtom (*)(TarvCab cab, const char* key, TarvAtom def);
using PutAtomProc = void (*)(TarvCab cab, const char* key, TarvAtom value);
using GetDoubleProc = double (*)(TarvCab cab, const char* key, double def);
using PutDoubleProc = void (*)(TarvCab cab, const char* key, double value);
using GetPointerProc = void* (*)(TarvCab cab, const char* key, const char* typeName);
using PutPointerProc = void (*)(TarvCab cab, const char* key, const char* typeName, void* pointer,
                                TarvCabDestroyProc destroy);
using PutCabProc = void (*)(TarvCab cab, const char* key, TarvCab sub);
using GetCabProc = TarvCab (*)(TarvCab cab, const char* key);
using DetachCabProc = TarvCab (*)(TarvCab cab, const char* key);
using GetStringProc = const char* (*)(TarvCab cab, const char* key);
using PutStringProc = void (*)(TarvCab cab, const char* key, char* block);
using GetTextProc = TarvText (*)(TarvCab cab, const char* key);
using PutTextProc = void (*)(TarvCab cab, const char* key, TarvText text);
using GetBinaryProc = const void* (*)(TarvCab cab, const char* key, int32_t* count);
using PutBinaryProc = void (*)(TarvCab cab, const char* key, void* block, int32_t count);
using PutNullProc = void (*)(TarvCab cab, const char* key);
using MakeEmptyProc = void (*)(TarvCab cab);
using CopyProc = TarvCab (*)(TarvCab cab);
using CopyEntriesProc = void (*)(TarvCab from, TarvCab to, int32_t mode);
using EqualProc = int32_t (*)(TarvCab a, TarvCab b);
using PutPathNameProc = void (*)(TarvCab cab, const char* key, void* fileSys, void* path);
using RenameKeyProc = void (*)(TarvCab cab, const char* oldKey, const char* newKey);
using GetUnsProc = uint32_t (*)(TarvCab cab, const char* key, uint32_t def);
using PutUnsProc = void (*)(TarvCab cab, const char* key, uint32_t value);
using WriteToProcProc = void (*)(TarvCab cab, TarvCabWriteProc proc, void* client);
using ReadStreamProc = TarvCab (*)(::TarvStreamRec* stream);
} // namespace TarvCabEntry

// The path entry of the "CoreTool" table.  A path is kept in a cabinet as a sub-cabinet with
// the string entries "FileSystem" (the file system's name) and "DIPath" (the device-independent
// path); entry 241 makes a new path from such an entry (or from a string or text entry holding
// a device-independent path) and hands it and its file system to the caller, who releases the
// path.  A missing key or an entry of another form gives null for both.
namespace TarvCabTool {
enum Entry : unsigned { kGetPathName = 241 };
using GetPathNameProc = void (*)(TarvCab cab, const char* key, void** fileSys, void** path,
                                 uint32_t flags);
} // namespace TarvCabTool
