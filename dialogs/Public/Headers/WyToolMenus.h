// The viewer's tool menus and flyout buttons ("TarvView" 640 to 646), by name.  Procedures
// reach the host as host callbacks, made once per procedure and kept for the life of the
// plug-in.
#pragma once
#include "CWyViews.h"

#include <TarvToolMenusHFT.h>

namespace WyToolMenu {
// The menu of that name, created with the title when the viewer has none yet.
TarvToolMenu ByName(const char* name, const char* title);
// The flyout button of that name on the bar, opening the menu; when missing it is created
// with the label and icon (as a tool button) and appended to the bar.
TarvToolButton EnsureFlyout(TarvToolBar bar, const char* name, TarvText label,
                            const char* iconName, TarvToolMenu menu);
// The item of that name in the menu; when missing it is appended at the end with the label.
TarvToolMenuItem EnsureItem(TarvToolMenu menu, const char* name, TarvText label);
// Binds the item's execute and marked procedures with their client data.
void SetItemProcs(TarvToolMenuItem item, TarvToolMenuItemExecuteProc execute,
                  TarvToolMenuItemMarkedProc marked, void* client);
} // namespace WyToolMenu
