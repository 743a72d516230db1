// The viewer's documents and its busy cursor: entries of "TarvView".
//
// A viewer document is the on-screen counterpart of a PD document (TarvPDModelHFT.h): the
// window that shows it.  Its handle is that window's (a TarvUiWindow of TarvUiViewer.h), so
// dialogs may take it as their parent.  While it is open it holds one use of its PD document;
// closing it gives that use back.  Unknown viewer documents raise kTarvViewErrParameter.
#pragma once
#include "TarvBase.h"
#include "TarvPDModelHFT.h"
#include "TarvUiViewer.h"

extern "C" {
typedef struct TarvWyDocRec* TarvWyDoc;
}

namespace TarvViewDoc {
enum Entry : unsigned {
    kClose = 47,        // (viewer document, flags): closes its window (flags: 0)
    kPDDoc = 48,        // (viewer document) -> its PD document
    kDialogParent = 50, // (viewer document) -> the window that dialogs over it belong to
    kGetCursor = 161,   // () -> the current cursor, or null when none was set
    kViewerState = 247, // (viewer document) -> non-zero when it is shown inside another
                        // application's window (a browser) rather than in a window of its own
    kViewerDoc = 358,   // (PD document) -> the viewer document showing it, or null.  Given a
                        // viewer document (or another window) it answers that window.
    kBusyCursor = 386,  // (on, reserved 0): switches the busy cursor on or off
};
using CloseProc = void (*)(TarvWyDoc doc, int16_t flags);
using PDDocProc = TarvPDDoc (*)(TarvWyDoc doc);
using DialogParentProc = TarvUiWindow (*)(TarvWyDoc doc);
using GetCursorProc = TarvUiCursor (*)(void);
using ViewerStateProc = TarvBool32 (*)(TarvWyDoc doc);
using ViewerDocProc = TarvWyDoc (*)(TarvPDDoc doc);
using BusyCursorProc = void (*)(int16_t on, int16_t reserved);
} // namespace TarvViewDoc

// What a viewer document's window shows: entries of "TarvViewUserInterface".  A window may
// show, in front of its own document, a document embedded in it (an attachment opened in
// place); the window stays its own document's viewer document.
namespace TarvViewDocShown {
enum Entry : unsigned {
    kShownDocument = 733, // (viewer document) -> the PD document the window shows in front
    kShowsEmbedded = 734, // (viewer document) -> non-zero while it shows an embedded one
};
using ShownDocumentProc = TarvPDDoc (*)(TarvWyDoc doc);
using ShowsEmbeddedProc = TarvBool32 (*)(TarvWyDoc doc);
} // namespace TarvViewDocShown
