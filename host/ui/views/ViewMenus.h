// The drop-down menus of tool buttons as tests and the scripted user read and use them
// ("TarvView" 790 to 796, TarvToolMenusHFT.h).  Pressing a button that carries a menu opens
// the menu: its items' state procedures are asked then, and one item can be pressed while it
// is open.  Unknown bars, buttons, menus or items throw std::invalid_argument.
#pragma once
#include <TarvToolMenusHFT.h>

#include <string>
#include <vector>

namespace tarv::host::ui::views {

// An item as the menu shows it when it opens.
struct MenuItemShown {
    std::string name, label, icon;
    bool marked = false, shown = true, enabled = true;
};

// The name of the menu the button carries; empty for none.
std::string ButtonMenu(TarvToolBar bar, const std::string& button);
// The menu's extension and its items with their states, asked now.
TarvExtensionID MenuExtension(const std::string& menu);
std::vector<MenuItemShown> MenuItems(const std::string& menu);
// The user presses the button (it must be enabled and carry a menu) and the menu opens.
// Answers the open menu's name.
std::string OpenButtonMenu(TarvToolBar bar, const std::string& button);
// The menu opened last, while it is open; empty when none is.
std::string OpenMenu();
// The user chooses the item of the open menu: its execute procedure runs when it is shown,
// enabled and has one (answers whether it ran); the menu closes either way.  No open menu,
// or no such item in it, throws.
bool PressMenuItem(const std::string& item);

} // namespace tarv::host::ui::views
