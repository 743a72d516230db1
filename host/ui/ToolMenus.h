// The viewer's tool menus as tests and the scripted user read and use them: the menu a flyout
// button opens, a menu's items, and choosing one.  Unknown names throw std::invalid_argument.
#pragma once
#include <TarvToolMenusHFT.h>

#include <string>
#include <vector>

namespace tarv::host::ui::views {

TarvToolMenu FindToolMenu(const std::string& name); // null when there is none
std::string MenuTitle(TarvToolMenu menu);
// The name of the menu the bar's button opens; empty when it opens none.
std::string FlyoutMenuOf(TarvToolBar bar, const std::string& button);
std::vector<std::string> MenuItemNames(TarvToolMenu menu);
std::string MenuItemLabel(TarvToolMenu menu, const std::string& item);
// The answer of the item's marked procedure (not marked when it has none).
bool MenuItemMarked(TarvToolMenu menu, const std::string& item);
// Chooses the item: runs its execute procedure when it has one; answers whether it ran.
bool ChooseMenuItem(TarvToolMenu menu, const std::string& item);

} // namespace tarv::host::ui::views
