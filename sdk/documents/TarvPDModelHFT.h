// The host's document layer: the "PDModel" table (documents and pages) and the document save
// entry of "CoreTool".
//
// A PD document is opened from a path or created empty; it holds one object-layer document
// (Qel, TarvQelHFT.h) and, when opened from a file, that file open for reading.  It carries a
// use count: opening or creating gives 1, kAddRef adds one, kDropRef and kClose take one away,
// and the document goes when the count reaches 0.  A page handle carries a use of its own,
// given back with kReleasePage.  Handles the host does not know raise kTarvPDErrBadDoc.
//
// Rectangles are four 16.16 fixed values in the order left, top, right, bottom.
#pragma once
#include "TarvBase.h"
#include "TarvFileHFT.h"
#include "TarvQelHFT.h"

extern "C" {
typedef struct TarvPDDocRec* TarvPDDoc;
typedef struct TarvPDPageRec* TarvPDPage;

struct TarvFixedRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
}

constexpr uint32_t kTarvPDErrBadDoc = 0x40000001;  // null or unknown document or page
constexpr uint32_t kTarvPDErrNoPage = 0x40050001;  // page number outside the document
constexpr uint32_t kTarvPDErrNoPages = 0x40050002; // the page tree is missing or broken

// Document flags (kGetFlags, kSetFlags).
constexpr uint32_t kTarvPDDocNeedsSave = 0x01;   // changed since it was opened or saved
constexpr uint32_t kTarvPDDocFullSave = 0x02;    // can only be saved as a whole new file
constexpr uint32_t kTarvPDDocWasRepaired = 0x04; // its cross-reference table was rebuilt
constexpr uint32_t kTarvPDDocNew = 0x08;         // created, never read from a file

// Save flags (CoreTool entry 218).
constexpr uint32_t kTarvPDSaveFull = 0x01;    // a whole new file; else an incremental update
constexpr uint32_t kTarvPDSaveCopy = 0x02;    // the document stays on the file it was read from
constexpr uint32_t kTarvPDSaveCollect = 0x20; // full saves: leave out unreachable objects

// Permission requests (kPermRequest): answers 0 when permitted.
constexpr int32_t kTarvPDPermDenied = -1;

namespace TarvPDModel {
enum Entry : unsigned {
    kOpenDoc = 66,      // (path, fs, authorisation procedure or null, flags) -> document
    kNewDoc = 69,       // () -> new empty document (no page)
    kClose = 71,        // (doc): one use less
    kAddRef = 72,       // (doc)
    kDropRef = 73,      // (doc)
    kGetFlags = 74,     // (doc) -> flags
    kSetFlags = 75,     // (doc, flags)
    kGetQelDoc = 78,    // (doc) -> its object-layer document
    kGetFile = 79,      // (doc) -> the file it was read from (the document's), or null
    kGetNumPages = 83,  // (doc) -> count
    kAcquirePage = 84,  // (doc, zero-based page number) -> page
    kCreatePage = 85,   // (doc, after page number (-1: first), left, top, right, bottom) -> page
    kDeletePages = 86,  // (doc, first, last, progress or null, data)
    kSetInfo = 105,     // (doc, key, bytes or null, length): null removes the entry
    kReleasePage = 138, // (page)
    kPageObj = 140,     // (page) -> the page dictionary
    kSetMediaBox = 145, // (page, rectangle)
    kSetCropBox = 147,  // (page, rectangle)
    // (page, index) -> the page's content stream of that index (a /Contents stream alone is
    // index 0), null outside them.
    kPageContent = 152,
    // (page) -> the page's resource dictionary, inherited from the page tree when the page has
    // none of its own; null when there is none.
    kPageResources = 158,
    // (page, stream): appends an indirect stream of the page's document to the page's
    // /Contents; another object raises kTarvQelErrType, one of another document
    // kTarvQelErrParameter.
    kAddContent = 160,
    kFromQelDoc = 310,  // (object-layer document) -> its PD document; raises when it has none
    kPermRequest = 361, // (doc, object kind, operation, data) -> 0 when permitted
    kActionClipboardDataDestroy = 399, // (clipboard data of a PD action): releases it
    kAddRefPage = 517,  // (page)
};
using OpenDocProc = TarvPDDoc (*)(TarvPath path, TarvFileSys fs, TarvCallback auth, int16_t flags);
using NewDocProc = TarvPDDoc (*)(void);
using CloseProc = void (*)(TarvPDDoc doc);
using AddRefProc = void (*)(TarvPDDoc doc);
using DropRefProc = void (*)(TarvPDDoc doc);
using GetFlagsProc = uint32_t (*)(TarvPDDoc doc);
using SetFlagsProc = void (*)(TarvPDDoc doc, uint32_t flags);
using GetQelDocProc = TarvQelDoc (*)(TarvPDDoc doc);
using GetFileProc = TarvFile (*)(TarvPDDoc doc);
using GetNumPagesProc = int32_t (*)(TarvPDDoc doc);
using AcquirePageProc = TarvPDPage (*)(TarvPDDoc doc, int32_t page);
using CreatePageProc = TarvPDPage (*)(TarvPDDoc doc, int32_t after, int32_t left, int32_t top,
                                      int32_t right, int32_t bottom);
using DeletePagesProc = void (*)(TarvPDDoc doc, int32_t first, int32_t last, TarvCallback progress,
                                 void* data);
using SetInfoProc = void (*)(TarvPDDoc doc, const char* key, const void* bytes, int32_t length);
using ReleasePageProc = void (*)(TarvPDPage page);
using PageObjProc = TarvQelObj (*)(TarvPDPage page);
using SetPageBoxProc = void (*)(TarvPDPage page, const TarvFixedRect* box);
using PageContentProc = TarvQelObj (*)(TarvPDPage page, int32_t index);
using PageResourcesProc = TarvQelObj (*)(TarvPDPage page);
using AddContentProc = void (*)(TarvPDPage page, TarvQelObj stream);
using FromQelDocProc = TarvPDDoc (*)(TarvQelDoc doc);
using PermRequestProc = int32_t (*)(TarvPDDoc doc, int32_t object, int32_t operation, void* data);
using AddRefPageProc = void (*)(TarvPDPage page);
using ActionClipboardDataDestroyProc = void (*)(void* data);
} // namespace TarvPDModel

// Document saving in the "CoreTool" table.
namespace TarvPDSave {
enum Entry : unsigned {
    kSave = 218, // (doc, flags, path, fs, progress or null, data)
};
// Writes the document to the path through a temporary file in the same folder and a rename.
// An incremental save keeps the original bytes as they are and appends the changed objects.
// Unless kTarvPDSaveCopy is set, the document then reads from the new file.
using SaveProc = void (*)(TarvPDDoc doc, uint32_t flags, TarvPath path, TarvFileSys fs,
                          TarvCallback progress, void* data);
} // namespace TarvPDSave
