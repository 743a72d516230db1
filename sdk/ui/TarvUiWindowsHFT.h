// Windows of views ("TarvView" entries 930 to 943): host windows whose content is a root view
// that a plug-in fills with the viewer's views (TarvViewsHFT.h), shown and run modally.  A
// window is made hidden, with a root view the size of its frame; destroying it releases the
// root view and what it holds.
//
// Events.  A push button without a procedure of its own sends a command event (kind 6) that
// carries its command code to the nearest view around it with a command procedure for that
// kind.  The window tells its window procedures of event 0 when the host destroys it (the
// handle is dead once they return) and of event 1 when the user presses its close box.
// Unknown handles raise kTarvUiErrParameter.
#pragma once
#include "TarvTextHFT.h"
#include "TarvUiViewer.h"
#include "TarvViewsHFT.h"

extern "C" {
typedef struct TarvViewEventRec* TarvViewEvent; // an event sent to a view

// A view's event procedure: (the view it is attached to, the event's kind, the event, client
// data); nonzero when it handled the event.
typedef int32_t (*TarvViewEventProc)(TarvView view, int32_t kind, TarvViewEvent event,
                                     void* client);
// A window's event procedure: (window, event 0 destroyed or 1 close box, client data).
typedef void (*TarvWindowEventProc)(TarvUiWindow window, int32_t event, void* client);
}

namespace TarvUiWindows {
constexpr int32_t kCommandEvent = 6;   // a view's command event
constexpr int32_t kDestroyedEvent = 0; // the host destroyed the window
constexpr int32_t kCloseBoxEvent = 1;  // the user pressed the close box
constexpr int32_t kDialogKind = 3;     // a window kind: a dialog window

enum Entry : unsigned {
    kCreate = 930,           // (kind, flags, 8-bit name or null) -> new hidden window
    kSetTitle = 931,         // (window, host text): copied
    kGetFrame = 932,         // (window, out rectangle): screen coordinates
    kSetFrame = 933,         // (window, rectangle): the root view takes its size
    kShow = 934,             // (window, 1 show or 0 hide)
    kRunModal = 935,         // (window): returns once kEndModal was called for it
    kEndModal = 936,         // (window): ends its modal loop; nothing when none runs
    kDestroy = 937,          // (window): its window procedures hear nothing
    kRootView = 938,         // (window) -> its root view
    kCommandOf = 939,        // (event) -> the command code of a command event, 0 else
    kAttachViewProc = 940,   // (view, kind, procedure, client data)
    kDetachViewProc = 941,   // (view, kind, procedure, client data): the first match
    kAttachWindowProc = 942, // (window, event, procedure, client data)
    kDetachWindowProc = 943, // (window, event, procedure, client data): the first match
};
using CreateProc = TarvUiWindow (*)(int32_t kind, uint32_t flags, const char* name);
using SetTitleProc = void (*)(TarvUiWindow window, TarvText title);
using GetFrameProc = void (*)(TarvUiWindow window, TarvViewRect* out);
using SetFrameProc = void (*)(TarvUiWindow window, const TarvViewRect* frame);
using ShowProc = void (*)(TarvUiWindow window, int32_t show);
using WindowProc = void (*)(TarvUiWindow window); // entries 935 to 937
using RootViewProc = TarvView (*)(TarvUiWindow window);
using CommandOfProc = int32_t (*)(TarvViewEvent event);
using ViewProcProc = void (*)(TarvView view, int32_t kind, TarvViewEventProc proc, void* client);
using WindowProcProc = void (*)(TarvUiWindow window, int32_t event, TarvWindowEventProc proc,
                                void* client);
} // namespace TarvUiWindows
