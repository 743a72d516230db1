// The drop-down menus of the viewer's tool buttons ("TarvView" 790 to 796): a menu made once
// by name for the plug-in's extension, its items found by name or appended, their four
// procedures bound with client data, and the menu put on a button.
#pragma once
#include <TarvToolMenusHFT.h>

namespace WyToolMenu {
// The menu of that name, created for the plug-in's extension when the viewer has none yet.
TarvToolMenu ByName(const char* name);
// The item of that name in the menu; when missing it is created with the label and the icon
// (by name; none when iconName is null) and appended.
TarvToolMenuItem EnsureItem(TarvToolMenu menu, const char* name, TarvText label,
                            const char* iconName);
// Binds the item's procedures (null state procedures: unmarked, shown, enabled).
void SetProcs(TarvToolMenuItem item, TarvToolMenuItemExecuteProc execute,
              TarvToolMenuItemStateProc marked, TarvToolMenuItemStateProc shown,
              TarvToolMenuItemStateProc enabled, void* client);
// The button opens the menu when pressed.
void SetButtonMenu(TarvToolButton button, TarvToolMenu menu);
// The button of that name on the bar (made with the label and icon when missing, as
// WyToolBar::EnsureButton does), opening the menu.
TarvToolButton EnsureFlyout(TarvToolBar bar, const char* name, TarvText label,
                            const char* iconName, TarvToolMenu menu);
} // namespace WyToolMenu
