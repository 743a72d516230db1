// The viewer's menus and UI tasks by name, the active document and what the viewer does to a
// document's security on a plug-in's request.
//
// Menus ("TarvViewUserInterface" 860 to 871).  The menu bar holds menus by name; the task pane
// holds UI tasks by name, which once they exist are menus too.  A menu's items stand in order;
// an item may be a separator (title "-"), a command with four procedures (enabled, marked,
// visible, execute: without one it is disabled, unmarked, visible and does nothing) and a small
// icon, or a sub-menu's entry.  Menus are acquired by name and released; items are counted
// uses: a new item and an item acquired by name are the caller's use, a menu holds one use of
// each item it holds, and the item goes with its last use.  A menu's rebuild procedure runs
// each time the viewer shows the menu, before its items' procedures are asked.  Null or
// unknown handles raise kTarvViewErrParameter (TarvViewNotifyHFT.h).
#pragma once
#include "TarvBase.h"
#include "TarvDialogSuites.h"
#include "TarvPDModelHFT.h"
#include "TarvViewDocHFT.h"

extern "C" {
typedef struct TarvUiMenuRec* TarvUiMenu;
typedef struct TarvUiMenuItemRec* TarvUiMenuItem;
typedef TarvBool32 (*TarvUiMenuItemStateProc)(TarvUiMenuItem item, void* client);
typedef void (*TarvUiMenuItemExecuteProc)(TarvUiMenuItem item, void* client);
typedef void (*TarvUiMenuRebuildProc)(TarvUiMenu menu, void* client);
}

// The named event the viewer raises when its task interface comes up.
constexpr const char* kTarvTaskUIInitialize = "Viewer:WyTaskUIInitialize";

namespace TarvUiMenus {
enum Entry : unsigned {
    kAcquireMenu = 860,    // (8-bit name) -> the menu bar's menu, or null
    kAcquireTask = 861,    // (8-bit name) -> the UI task, or null while it does not exist
    kAcquireSubMenu = 862, // (menu, 8-bit name) -> the sub-menu of that name in it, or null
    kReleaseMenu = 863,    // (menu)
    kNewItem = 864,        // (8-bit name, title text) -> new item in no menu, the caller's use
    kAcquireItem = 865,    // (menu, 8-bit name) -> its item of that name (sub-menus not
                           // searched), the caller's use, or null
    kInsertItem = 866,     // (menu, item, position): before the item at position; a position
                           // past the end (or negative) appends.  An item stands in one menu.
    kRemoveItem = 867,     // (item): out of its menu (nothing when in none)
    kReleaseItem = 868,    // (item): gives the caller's use back
    kSetItemProc = 869,    // (item, kind, host callback or null, client)
    kSetItemIcon = 870,    // (item, icon or null)
    kSetRebuildProc = 871, // (menu, host callback of a TarvUiMenuRebuildProc or null, client)
};
enum ProcKind : int32_t { kEnabled = 0, kMarked = 1, kVisible = 2, kExecute = 3 };
using AcquireMenuProc = TarvUiMenu (*)(const char* name);
using AcquireSubMenuProc = TarvUiMenu (*)(TarvUiMenu menu, const char* name);
using ReleaseMenuProc = void (*)(TarvUiMenu menu);
using NewItemProc = TarvUiMenuItem (*)(const char* name, TarvText title);
using AcquireItemProc = TarvUiMenuItem (*)(TarvUiMenu menu, const char* name);
using InsertItemProc = void (*)(TarvUiMenu menu, TarvUiMenuItem item, int32_t position);
using RemoveItemProc = void (*)(TarvUiMenuItem item);
using ReleaseItemProc = void (*)(TarvUiMenuItem item);
using SetItemProcProc = void (*)(TarvUiMenuItem item, int32_t kind, TarvCallback proc,
                                 void* client);
using SetItemIconProc = void (*)(TarvUiMenuItem item, TarvRtkIcon icon);
using SetRebuildProcProc = void (*)(TarvUiMenu menu, TarvCallback proc, void* client);
} // namespace TarvUiMenus

// The active document and what the viewer does with its security.
namespace TarvUiActiveDoc {
enum Entry : unsigned {
    // "TarvView"
    kActiveDoc = 850,        // () -> the front viewer document, or null
    kGrantsPermission = 387, // (PD document, object, operation) -> positive when the document's
                             // security grants the request (object 1, operation 9: changing
                             // its security is granted to the owner)
    // "TarvViewUserInterface"
    kShowProperties = 851,   // (viewer document, 8-bit panel name): the document's properties
                             // at that panel ("DocSecurity")
    kSetDocSecurity = 852,   // (viewer document, crypt handler atom): the next save writes that
                             // security; the null atom removes it
    kCheckOwner = 853,       // (PD document) -> non-zero when the user is the document's owner:
                             // opened with the owner password, or types it now when asked
};
using ActiveDocProc = TarvWyDoc (*)(void);
using GrantsPermissionProc = int32_t (*)(TarvPDDoc doc, int32_t object, int32_t operation);
using ShowPropertiesProc = void (*)(TarvWyDoc doc, const char* panel);
using SetDocSecurityProc = void (*)(TarvWyDoc doc, TarvAtom handler);
using CheckOwnerProc = TarvBool32 (*)(TarvPDDoc doc);
} // namespace TarvUiActiveDoc
