// The host's object layer: the "Qel" table, and the object-layer save entries of "CoreTool".
//
// Objects.  An object is a value of two 32-bit words that the host hands out and takes back;
// the plug-in copies it freely and never looks inside.  Scalars (null, integer, fixed, boolean,
// name) are values; strings, arrays, dictionaries and streams are the host's, shared by every
// copy of the value; an indirect object is named by its document and number and resolved on
// every call.  A reference to an object that does not exist reads as null.
//
// Types (kGetType): 0 null, 1 integer, 2 fixed (signed 16.16; PDF real numbers read as fixed),
// 3 boolean, 4 name, 5 string, 6 dictionary, 7 array, 8 stream.
//
// Failures raise: kTarvQelErrType for a value of the wrong type, kTarvQelErrRange for an index
// outside an array, kTarvQelErrParameter for a null or unknown document or object (an object of
// a closed document included), kTarvQelErrSyntax and the other kTarvQelErr codes when a
// document cannot be read, kTarvQelErrLimit when a document exceeds the host's limits.
// Strings an entry returns "in host memory" come from TarvSupport entry 1; the caller frees
// them with TarvSupport entry 3.
#pragma once
#include "TarvBase.h"
#include "TarvFileHFT.h"

extern "C" {
typedef struct TarvQelDocRec* TarvQelDoc;

struct TarvQelObj {
    uint32_t a;
    uint32_t b;
};

// Qel entry 4: called with (key, value) for each entry of a dictionary or a stream's
// dictionary, with (element, null) for each element of an array; false stops.
typedef TarvBool32 (*TarvQelEnumProc)(TarvQelObj key, TarvQelObj value, void* data);
// Qel entry 47: called with the end offset of each revision, the newest first; false stops.
typedef TarvBool32 (*TarvQelRevisionProc)(int32_t endOffset, void* data);

// Qel entry 38: what to open.
struct TarvQelOpenParams {
    uint32_t size;       // sizeof(TarvQelOpenParams)
    uint32_t flags;      // kTarvQelOpen* bits
    TarvFileSys fileSys; // null: the default file system
    TarvPath path;
    const char* header; // the header's prefix, such as "%FDF-"; null: "%PDF-"
};

// CoreTool entry 220: how to save.
struct TarvQelSaveParams {
    uint32_t size;        // sizeof(TarvQelSaveParams)
    const char* header;   // the header line, such as "%QVKLINE-2.1"; null: the document's own
    uint32_t xrefStream;  // non-zero: write a cross-reference stream (full saves)
    uint32_t reserved[4]; // 0
};
} // extern "C"

constexpr uint32_t kTarvQelErrParameter = 0x40000001;
constexpr uint32_t kTarvQelErrType = 0x40040001;   // the object is not of the type asked
constexpr uint32_t kTarvQelErrRange = 0x40040002;  // index outside the array
constexpr uint32_t kTarvQelErrSyntax = 0x40040003; // a document that cannot be parsed
constexpr uint32_t kTarvQelErrHeader = 0x40020001; // the header is not the one asked for (system 2, number 1)
constexpr uint32_t kTarvQelErrLimit = 0x40040005;  // nesting, size or count beyond the limits
constexpr uint32_t kTarvQelErrFilter = 0x40040006; // stream data that cannot be decoded
constexpr uint32_t kTarvQelErrNoRoot = 0x40040007; // no catalog could be found
constexpr uint32_t kTarvQelErrCycle = 0x40040008;  // a direct object would contain itself
constexpr uint32_t kTarvQelErrWrite = 0x40040009;  // the document could not be written
constexpr uint32_t kTarvQelErrChanged = 0x4004000B; // the document's file changed while it was read
constexpr uint32_t kTarvQelErrRead = 0x4004000C;    // the document's file cannot be read

// Open flags (Qel entry 38).
constexpr uint32_t kTarvQelOpenRepair = 1; // rebuild a damaged cross-reference table by scanning

// Stream open modes (Qel entry 32).  Mode 0 and 2 give the data with every filter undone;
// mode 1 gives the bytes as the file holds them.  Qel entry 30 answers the length of what
// mode 0 gives.
constexpr int32_t kTarvQelStreamDecoded = 0;
constexpr int32_t kTarvQelStreamRaw = 1;
constexpr int32_t kTarvQelStreamFiltered = 2;

// Save flags (CoreTool entry 220).  Without kTarvQelSaveFull the document is written as an
// incremental update: its original bytes unchanged, then the changed objects.
constexpr uint32_t kTarvQelSaveFull = 0x01;
constexpr uint32_t kTarvQelSaveCopy = 0x02;    // the document keeps reading its old source
constexpr uint32_t kTarvQelSaveHeader = 0x08;  // the header line comes from the save record
constexpr uint32_t kTarvQelSaveCollect = 0x20; // leave out objects unreachable from the trailer

namespace TarvQel {
enum Entry : unsigned {
    kIsEqual = 1,        // (a, b) -> same value, or the same string, array, dictionary or stream
    kGetType = 2,        // (obj) -> type
    kIsIndirect = 3,     // (obj) -> bool
    kEnum = 4,           // (obj, callback, data) -> true when every call answered true
    kGetDoc = 5,         // (obj) -> document
    kNewNull = 6,        // () -> null
    kNewInteger = 7,     // (doc, indirect, value)
    kNewFixed = 8,       // (doc, indirect, 16.16 value)
    kNewBoolean = 9,     // (doc, indirect, value)
    kNewName = 10,       // (doc, indirect, atom)
    kNewString = 11,     // (doc, indirect, bytes, length)
    kNewArray = 12,      // (doc, indirect, capacity)
    kNewDict = 13,       // (doc, indirect, capacity)
    kNewStream = 14,     // (doc, indirect, stream, start, decoded, attributes, parameters, length)
    kDestroy = 15,       // (obj): an indirect object is freed; other objects are forgotten
    kGetInt = 16,        // (obj) -> integer (a fixed value is truncated)
    kGetFixed = 17,      // (obj) -> 16.16 (an integer is scaled, clamped)
    kGetBool = 18,       // (obj) -> bool
    kGetName = 19,       // (obj) -> atom
    kGetStringRef = 20,  // (obj, out length or null) -> the string's bytes inside the host
    kDictGet = 21,       // (dict, key atom) -> value, null when absent
    kDictPut = 22,       // (dict, key atom, value)
    kDictRemove = 23,    // (dict, key atom)
    kDictKnown = 24,     // (dict, key atom) -> bool
    kArrayGet = 25,      // (array, index) -> element
    kArrayInsert = 26,   // (array, index, value): before index; the length appends
    kArrayPut = 27,      // (array, index, value): the length appends
    kArrayLength = 29,   // (array) -> count
    kStreamLength = 30,  // (stream) -> length of the decoded data
    kStreamDict = 31,    // (stream) -> its dictionary
    kOpenStream = 32,    // (stream, mode) -> read stream (TarvSupport entries 43, 45)
    kGetRoot = 34,       // (doc) -> the catalog
    kGetTrailer = 35,    // (doc) -> the trailer dictionary
    kOpenDoc = 38,       // (open parameters) -> document
    kCloseDoc = 39,      // (doc)
    kNewDoc = 40,        // (flags) -> new document: a catalog and an empty page tree
    kIsDirty = 41,       // (doc) -> bool
    kSetDirty = 42,      // (doc, dirty)
    kEnumRevisions = 47, // (doc, callback, data)
    kSetHex = 48,        // (string, hex): written as <...> when set
    kCopy = 51,          // (obj, target doc, indirect) -> a deep copy (references stay as they are)
    kArrayRemove = 52,   // (array, index)
    kCopyString = 57,    // (obj, out length or null) -> zero-terminated copy in host memory
};
using IsEqualProc = TarvBool32 (*)(TarvQelObj a, TarvQelObj b);
using GetTypeProc = int32_t (*)(TarvQelObj obj);
using IsIndirectProc = TarvBool32 (*)(TarvQelObj obj);
using EnumProc = TarvBool32 (*)(TarvQelObj obj, TarvCallback proc, void* data);
using GetDocProc = TarvQelDoc (*)(TarvQelObj obj);
using NewNullProc = TarvQelObj (*)(void);
using NewIntegerProc = TarvQelObj (*)(TarvQelDoc doc, int16_t indirect, int32_t value);
using NewFixedProc = TarvQelObj (*)(TarvQelDoc doc, int16_t indirect, int32_t value);
using NewBooleanProc = TarvQelObj (*)(TarvQelDoc doc, int16_t indirect, int16_t value);
using NewNameProc = TarvQelObj (*)(TarvQelDoc doc, int16_t indirect, TarvAtom name);
using NewStringProc = TarvQelObj (*)(TarvQelDoc doc, int16_t indirect, const void* bytes,
                                     int32_t length);
using NewArrayProc = TarvQelObj (*)(TarvQelDoc doc, int16_t indirect, int32_t capacity);
using NewDictProc = TarvQelObj (*)(TarvQelDoc doc, int16_t indirect, int32_t capacity);
using NewStreamProc = TarvQelObj (*)(TarvQelDoc doc, int16_t indirect, TarvStream stream,
                                     int32_t start, int16_t decoded, TarvQelObj attributes,
                                     TarvQelObj parameters, int32_t length);
using DestroyProc = void (*)(TarvQelObj obj);
using GetIntProc = int32_t (*)(TarvQelObj obj);
using GetFixedProc = int32_t (*)(TarvQelObj obj);
using GetBoolProc = TarvBool32 (*)(TarvQelObj obj);
using GetNameProc = TarvAtom (*)(TarvQelObj obj);
using GetStringRefProc = const char* (*)(TarvQelObj obj, int32_t* length);
using DictGetProc = TarvQelObj (*)(TarvQelObj dict, TarvAtom key);
using DictPutProc = void (*)(TarvQelObj dict, TarvAtom key, TarvQelObj value);
using DictRemoveProc = void (*)(TarvQelObj dict, TarvAtom key);
using DictKnownProc = TarvBool32 (*)(TarvQelObj dict, TarvAtom key);
using ArrayGetProc = TarvQelObj (*)(TarvQelObj array, int32_t index);
using ArrayInsertProc = void (*)(TarvQelObj array, int32_t index, TarvQelObj value);
using ArrayPutProc = void (*)(TarvQelObj array, int32_t index, TarvQelObj value);
using ArrayLengthProc = int32_t (*)(TarvQelObj array);
using StreamLengthProc = int32_t (*)(TarvQelObj stream);
using StreamDictProc = TarvQelObj (*)(TarvQelObj stream);
using OpenStreamProc = TarvStream (*)(TarvQelObj stream, int32_t mode);
using GetRootProc = TarvQelObj (*)(TarvQelDoc doc);
using GetTrailerProc = TarvQelObj (*)(TarvQelDoc doc);
using OpenDocProc = TarvQelDoc (*)(const TarvQelOpenParams* params);
using CloseDocProc = void (*)(TarvQelDoc doc);
using NewDocProc = TarvQelDoc (*)(uint32_t flags);
using IsDirtyProc = TarvBool32 (*)(TarvQelDoc doc);
using SetDirtyProc = void (*)(TarvQelDoc doc, int16_t dirty);
using EnumRevisionsProc = void (*)(TarvQelDoc doc, TarvCallback proc, void* data);
using SetHexProc = void (*)(TarvQelObj obj, int16_t hex);
using CopyProc = TarvQelObj (*)(TarvQelObj obj, TarvQelDoc doc, int16_t indirect);
using ArrayRemoveProc = void (*)(TarvQelObj array, int32_t index);
using CopyStringProc = char* (*)(TarvQelObj obj, int32_t* length);
} // namespace TarvQel

// Object-layer services of the "CoreTool" table.
namespace TarvQelTool {
enum Entry : unsigned {
    kTouch = 2,           // (const object*): its indirect object counts as changed
    kSaveToFile = 220,    // (doc, open file, save flags, save parameters or null)
    kDeclareVersion = 441, // (doc, base version name, extension level): the document needs at
                           // least that version; a lower /Version is raised
    kNeedsTempSave = 359, // (doc) -> non-zero when it reads from a file, so that writing over
                          // that file directly would lose data: save through a temporary file
};
using TouchProc = void (*)(const TarvQelObj* obj);
// Writes the document into the file from position 0 and sets the file's length to what was
// written; the file must be open for writing.
using SaveToFileProc = void (*)(TarvQelDoc doc, TarvFile file, uint32_t flags,
                                const TarvQelSaveParams* params);
using NeedsTempSaveProc = TarvBool32 (*)(TarvQelDoc doc);
using DeclareVersionProc = void (*)(TarvQelDoc doc, TarvQelObj baseVersion, int32_t extensionLevel);
} // namespace TarvQelTool
