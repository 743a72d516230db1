// Drop-down menus of tool buttons ("TarvView").  A menu has a unique name and belongs to the
// extension that made it; its items stand in the order they were appended, each with a name
// unique in the menu, a label, an optional icon and four procedures: execute, and the state
// queries marked, shown and enabled (an item without a state procedure is unmarked, shown and
// enabled).  A button that carries a menu opens it when pressed, instead of running its own
// execute procedure.  Menus live for the process; a new host forgets their procedures and
// client data.  Null or unknown handles raise kTarvViewsErrParameter.
#pragma once
#include "TarvBase.h"
#include "TarvViewsHFT.h"

extern "C" {
typedef struct TarvToolMenuRec* TarvToolMenu;
typedef struct TarvToolMenuItemRec* TarvToolMenuItem;
typedef void (*TarvToolMenuItemExecuteProc)(TarvToolMenuItem item, void* client);
typedef TarvBool32 (*TarvToolMenuItemStateProc)(TarvToolMenuItem item, void* client);
}

namespace TarvToolMenus {
enum Entry : unsigned {
    kMenuByName = 790,    // (8-bit name) -> menu, or null
    kNewMenu = 791,       // (8-bit name, extension) -> new menu (raises if the name exists)
    kItemByName = 792,    // (menu, 8-bit name) -> its item, or null
    kNewItem = 793,       // (8-bit name, label text or null, icon or null) -> new item, on no menu
    kAppendItem = 794,    // (menu, item): appends the item
    kSetItemProc = 795,   // (item, procedure kind, host callback or null, client)
    kSetButtonMenu = 796, // (button, menu or null)
};
enum ProcKind : int32_t { kExecute = 0, kMarked = 1, kShown = 2, kEnabled = 3 };
using MenuByNameProc = TarvToolMenu (*)(const char* name);
using NewMenuProc = TarvToolMenu (*)(const char* name, TarvExtensionID ext);
using ItemByNameProc = TarvToolMenuItem (*)(TarvToolMenu menu, const char* name);
using NewItemProc = TarvToolMenuItem (*)(const char* name, TarvText label, TarvRtkIcon icon);
using AppendItemProc = void (*)(TarvToolMenu menu, TarvToolMenuItem item);
using SetItemProcProc = void (*)(TarvToolMenuItem item, int32_t kind, TarvCallback proc,
                                 void* client);
using SetButtonMenuProc = void (*)(TarvToolButton button, TarvToolMenu menu);
} // namespace TarvToolMenus
