// The viewer's entries that serve dialogs: the basic suite and the idle call of
// "TarvViewQuenbry", the host windows, cursor, help and notifications of "TarvView", and the
// window registration, icons and user-interface flags of "TarvViewUserInterface".
#pragma once
#include "TarvBase.h"
#include "TarvDialogSuites.h"

extern "C" {
typedef struct TarvUiWindowRec* TarvUiWindow; // a host window object
typedef struct TarvUiCursorRec* TarvUiCursor;
typedef TarvBool32 (*TarvUiCheckProc)(void* clientData); // nonzero: the user asked to stop
}

// The host's release notification for the user-interface suites (registered through
// "TarvView" entry 41, TarvPrefsHFT.h): sent once, when the host shuts its user interface
// down; the suites acquired before are gone afterwards.
constexpr uint32_t kTarvNotifyReleaseSuites = 116;

// Size of the screen on which dialogs are centred.
constexpr int32_t kTarvScreenWidth = 1280;
constexpr int32_t kTarvScreenHeight = 1024;

// "TarvViewQuenbry".
namespace TarvUiQuenbry {
enum Entry : unsigned {
    kGetBasicSuite = 1, // () -> the basic suite (entries 2 to 4: TarvResourceHFT.h)
    kIdle = 6,          // (window of a dialog)
};
using GetBasicSuiteProc = TarvSuite (*)(void);
using IdleProc = void (*)(TarvRtkWindow window);
} // namespace TarvUiQuenbry

// "TarvView".
namespace TarvUiView {
enum Entry : unsigned {
    kGetCheckProc = 10,       // (out client data) -> the procedure that tells whether to stop
    kDefaultParent = 12,      // () -> the window dialogs belong to by default
    kModalOpen = 37,          // () -> non-zero while a modal window is open
    kGetStandardCursor = 159, // (cursor number) -> cursor
    kSetCursor = 160,         // (cursor)
    kDisposeWindow = 184,     // (host window)
    kWindowClosing = 187,     // (host window): its dialog closes with a result
    kWindowCancelled = 188,   // (host window): its dialog closes without one
    kCentreWindow = 357,      // (host window): centres its dialog on the screen
    kWindowOfDocument = 358,  // (viewer document) -> host window
    kWindowReady = 392,       // (host window): its dialog is about to be shown
    kMakeDialogWindow = 445,  // (layer, flags, 0, owner, dialog window) -> host window
    kShowHelp = 466,          // (0, 8-bit help topic)
};
using GetCheckProcProc = TarvUiCheckProc (*)(void** clientData);
using DefaultParentProc = TarvUiWindow (*)(void);
using ModalOpenProc = int32_t (*)(void);
using GetStandardCursorProc = TarvUiCursor (*)(int32_t number);
using SetCursorProc = void (*)(TarvUiCursor cursor);
using DisposeWindowProc = void (*)(TarvUiWindow window);
using WindowClosingProc = void (*)(TarvUiWindow window);
using WindowCancelledProc = void (*)(TarvUiWindow window);
using CentreWindowProc = void (*)(TarvUiWindow window);
using WindowOfDocumentProc = TarvUiWindow (*)(void* document);
using WindowReadyProc = void (*)(TarvUiWindow window);
using MakeDialogWindowProc = TarvUiWindow (*)(int32_t layer, uint32_t flags, int32_t reserved,
                                              TarvExtensionID owner, TarvRtkWindow window);
using ShowHelpProc = void (*)(int32_t reserved, const char* topic);
} // namespace TarvUiView

// "TarvViewUserInterface".
namespace TarvUiUserInterface {
enum Entry : unsigned {
    kDrawIcon = 304,      // (icon, rectangle {left, top, right, bottom}, port, flag)
    kIconByName = 340,    // (8-bit name) -> icon, null for an empty name
    // (drawer, rectangle {left, top, right, bottom}) -> a drawing context over the drawer's
    // port clipped to the rectangle, null when the drawer has no port; forms drawn into it
    // ("Forms" 60) are recorded into the picture being drawn.
    kBeginDrawing = 400,
    kEndDrawing = 401, // (drawing context): released
    // (drawing context, host colour code): the colour that later erasing fills with.
    kSetDrawingColour = 402,
    // (drawing context, rectangle {left, top, right, bottom}): filled with the context's
    // colour, as far as the context's rectangle reaches.
    kEraseDrawingRect = 403,
    kBeginSuites = 475,   // (): after the user-interface suites were first acquired
    kPrepareSuites = 507, // (): before they are first acquired
    kAttachWindow = 603,  // (host window, parent window)
    kDetachWindow = 608,  // (parent window)
    kRightToLeft = 736,   // () -> nonzero when the user interface runs right to left
};
using DrawIconProc = void (*)(TarvRtkIcon icon, const int32_t* rect, TarvRtkPort port,
                              int32_t flag);
using IconByNameProc = TarvRtkIcon (*)(const char* name);
using BeginDrawingProc = void* (*)(TarvRtkDrawer drawer, const int32_t* rect);
using EndDrawingProc = void (*)(void* context);
using SetDrawingColourProc = void (*)(void* context, int32_t colour);
using EraseDrawingRectProc = void (*)(void* context, const int32_t* rect);
using BeginSuitesProc = void (*)(void);
using PrepareSuitesProc = void (*)(void);
using AttachWindowProc = void (*)(TarvUiWindow window, TarvUiWindow parent);
using DetachWindowProc = void (*)(TarvUiWindow parent);
using RightToLeftProc = int32_t (*)(void);
} // namespace TarvUiUserInterface
