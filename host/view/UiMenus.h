// What tests and tarvix do with the viewer's menus and UI tasks ("TarvViewUserInterface" 860
// to 871, sdk/ui/TarvUiMenusHFT.h): show one as the user opens it, choose an item, bring the task
// interface up.
#pragma once
#include <TarvUiMenusHFT.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tarv::host::view {

// An item as a shown menu lists it, its states as its procedures answer them.
struct UiMenuItemShown {
    std::string name, title, icon;
    bool enabled = false, marked = false, visible = true;
    bool separator = false, subMenu = false;
    std::string Line() const; // "NAME<TAB>TITLE<TAB>enabled=E marked=M visible=V[ icon=I]"
};

// The menu bar's menu, else the UI task, else a sub-menu of either, of that name ("task:" and
// a name: the UI task of that name), shown as
// the user opens it: the rebuild procedure of its menu (or of the menu holding the sub-menu)
// runs first.  Throws std::invalid_argument when there is none.
std::vector<UiMenuItemShown> ShowUiMenu(const std::string& name);
// Whether a menu, task or sub-menu of the name exists.
bool HasUiMenu(const std::string& name);
// Chooses the item of that name in the menu bar's menus, then the UI tasks (their sub-menus
// included), each shown first (so that it is rebuilt); the empty text when its execute procedure ran, else why not.
std::string ChooseUiMenuItem(const std::string& name);
// Whether some menu or task holds an item of that name (without showing any).
bool HasUiMenuItem(const std::string& name);
// The task interface comes up: the viewer's UI task "qvkline:SecPolicySecureTask" is made when
// missing, then "Viewer:WyTaskUIInitialize" is raised.
void InitializeTaskUI();
// Uses of items still held by plug-ins (not by menus).
size_t HeldUiMenuItems();
// Panels of document properties shown (entry 851), in order.
const std::vector<std::string>& PropertiesShown();

} // namespace tarv::host::view
