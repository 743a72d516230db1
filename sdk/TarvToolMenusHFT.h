// Tool menus of the viewer ("TarvView" 640 to 646): a menu has a unique name and a title; its
// items stand in the order they were appended, each with a name unique in the menu, a label,
// an execute procedure and a marked procedure.  A flyout tool button opens its menu.  Menus
// live for the process like the tool bars; a new host forgets their procedures and client
// data.  Null or unknown handles raise kTarvViewsErrParameter.
#pragma once
#include "TarvViewsHFT.h"

typedef struct TarvToolMenuRec* TarvToolMenu;
typedef struct TarvToolMenuItemRec* TarvToolMenuItem;
// (item, client): the user chose the item.
typedef void (*TarvToolMenuItemExecuteProc)(TarvToolMenuItem item, void* client);
// (item, client) -> non-zero when the item is shown marked.
typedef TarvBool32 (*TarvToolMenuItemMarkedProc)(TarvToolMenuItem item, void* client);

namespace TarvViewToolMenus {
enum Entry : unsigned {
    kMenuByName = 640,      // (8-bit name) -> the menu, or null
    kNewMenu = 641,         // (8-bit name, 8-bit title) -> new menu (raises if the name exists)
    kSetFlyoutMenu = 642,   // (button, menu): the button opens the menu
    kItemByName = 643,      // (menu, 8-bit name) -> its item, or null
    kAppendItem = 644,      // (menu, 8-bit name, label text, position) -> new item; 9999: the end
    kSetItemExecute = 645,  // (item, host callback of the execute procedure, client)
    kSetItemMarked = 646,   // (item, host callback of the marked procedure, client)
};
constexpr int32_t kAtEnd = 9999;
using MenuByNameProc = TarvToolMenu (*)(const char* name);
using NewMenuProc = TarvToolMenu (*)(const char* name, const char* title);
using SetFlyoutMenuProc = void (*)(TarvToolButton button, TarvToolMenu menu);
using ItemByNameProc = TarvToolMenuItem (*)(TarvToolMenu menu, const char* name);
using AppendItemProc = TarvToolMenuItem (*)(TarvToolMenu menu, const char* name, TarvText label,
                                            int32_t position);
using SetItemProcProc = void (*)(TarvToolMenuItem item, TarvCallback proc, void* client);
} // namespace TarvViewToolMenus
