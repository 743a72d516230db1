// Documents opened from a record and shown in titled windows, their information entries,
// permission word, page mode and file identifiers, and descriptions of attached files.
#pragma once
#include "TarvBase.h"
#include "TarvFileHFT.h"
#include "TarvPDModelHFT.h"
#include "TarvQelHFT.h"
#include "TarvViewDocHFT.h"

#include <cstddef>

// PDModel entry 340's record: the caller sets size (at least up to auth) and file; the other
// fields are zero.  The document reads a handle of its own on the file's path; the caller's
// file stays open and the caller's.
struct TarvPDOpenRecord {
    uint32_t size;
    TarvFile file;
    void* reserved1;
    TarvCallback auth; // TarvPDAuthProc or null
    void* reserved2;
    void* reserved3;
};
static_assert(offsetof(TarvPDOpenRecord, size) == 0);

extern "C" typedef TarvBool32 (*TarvPDAuthProc)(TarvPDDoc doc);
extern "C" typedef TarvBool32 (*TarvEnumDocProc)(TarvWyDoc doc, void* clientData);

// Page modes of entries 76 and 77 (the catalog's /PageMode).
namespace TarvPageMode {
constexpr int32_t kUseNone = 1;
constexpr int32_t kUseThumbs = 2;
constexpr int32_t kUseOutlines = 3;
constexpr int32_t kFullScreen = 4;
constexpr int32_t kUseOC = 5;
constexpr int32_t kUseAttachments = 7;
} // namespace TarvPageMode

namespace TarvPDDocInfo {
enum Entry : unsigned {
    kGetPageMode = 76,      // (doc) -> page mode; kUseNone when the catalog names none
    kSetPageMode = 77,      // (doc, page mode): an unknown mode raises kTarvQelErrParameter
    kGetInfo = 104,         // (doc, key, buffer, size) -> bytes copied (at most size) of the
                            // information entry's string; 0 when absent or not a string
    kGetPermissions = 118,  // (doc) -> the standard security's permission word /P, all ones
                            // for a document without it
    kOpenWithRecord = 340,  // (record) -> document; raises as entry 66 does
};
using GetPageModeProc = int32_t (*)(TarvPDDoc doc);
using SetPageModeProc = void (*)(TarvPDDoc doc, int32_t mode);
using GetInfoProc = int32_t (*)(TarvPDDoc doc, const char* key, void* buffer, int32_t size);
using GetPermissionsProc = uint32_t (*)(TarvPDDoc doc);
using OpenWithRecordProc = TarvPDDoc (*)(const TarvPDOpenRecord* record);
} // namespace TarvPDDocInfo

// File identifiers: fresh values ("TarvSupport" 84) and the trailer's /ID of an object-layer
// document ("CoreTool" 246).
namespace TarvFileIDs {
enum Entry : unsigned {
    kNewIdentifier = 84, // "TarvSupport": (16-byte buffer): fills it with a fresh random value
    kSetFileIDs = 246,   // "CoreTool": (object-layer document, first, length, second, length)
};
using NewIdentifierProc = void (*)(uint8_t* out16);
using SetFileIDsProc = void (*)(TarvQelDoc doc, const void* first, int32_t firstLength,
                                const void* second, int32_t secondLength);
} // namespace TarvFileIDs

// "CoreTool" 434: the description (/Desc) of an attached file, after entry 238 has put it in.
namespace TarvAttachedFileDesc {
enum Entry : unsigned {
    kSetDescription = 434, // (doc, file name, host text) -> 0, or kTarvFileErrNotFound
};
using SetDescriptionProc = int32_t (*)(TarvPDDoc doc, const char* name, TarvText text);
} // namespace TarvAttachedFileDesc

// Titled document windows.
namespace TarvDocWindows {
enum Entry : unsigned {
    // "TarvView"
    kOpenWindow = 486,    // (doc, title text or null) -> viewer document; it takes over the
                          // caller's use of the document (closing the window closes it)
    kWindowOpened = 243,  // (viewer document or null): the caller is done with the opening
    kStandardAuth = 249,  // (doc) -> non-zero: the viewer's own authorisation of the document
    kEnumDocuments = 481, // (procedure, client data): the procedure is called with each open
                          // viewer document, in the order opened, until it answers 0
    // "TarvViewUserInterface"
    kBringToFront = 642,  // (viewer document, flag): the window comes to the front
    kUserMailAddress = 857, // (text, 0, 0): the user's own e-mail address into the text
};
using OpenWindowProc = TarvWyDoc (*)(TarvPDDoc doc, TarvText title);
using WindowOpenedProc = void (*)(TarvWyDoc doc);
using StandardAuthProc = TarvBool32 (*)(TarvPDDoc doc);
using EnumDocumentsProc = void (*)(TarvEnumDocProc proc, void* clientData);
using BringToFrontProc = void (*)(TarvWyDoc doc, int32_t flag);
using UserMailAddressProc = void (*)(TarvText text, int32_t, int32_t);
} // namespace TarvDocWindows
