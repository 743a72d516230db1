// The viewer's tool menus ("TarvView" 640 to 646) and the flyout buttons that open them.
#include "ToolMenus.h"

#include "ViewsModel.h"

#include "Ui.h"
#include "core/Host.h"

#include <map>
#include <memory>
#include <stdexcept>

namespace tarv::host::ui::views {
namespace {

struct MenuItem {
    std::string name, label;
    TarvCallback execute = nullptr, marked = nullptr;
    void* executeClient = nullptr;
    void* markedClient = nullptr;
};

struct Menu {
    std::string name, title;
    std::vector<std::unique_ptr<MenuItem>> items;
};

std::map<std::string, std::unique_ptr<Menu>, std::less<>>& Menus() {
    static auto* menus = new std::map<std::string, std::unique_ptr<Menu>, std::less<>>();
    return *menus;
}
// The menu each flyout button opens.
std::map<TarvToolButton, Menu*>& Flyouts() {
    static auto* flyouts = new std::map<TarvToolButton, Menu*>();
    return *flyouts;
}

[[noreturn]] void Bad() {
    Host::Get().Raise(kTarvViewsErrParameter);
}

Menu* Find(TarvToolMenu h) {
    for (auto& [name, menu] : Menus())
        if (reinterpret_cast<TarvToolMenu>(menu.get()) == h) return menu.get();
    return nullptr;
}
Menu& MenuOf(TarvToolMenu h) {
    Menu* m = Find(h);
    if (!m) Bad();
    return *m;
}
MenuItem& ItemOf(TarvToolMenuItem h) {
    for (auto& [name, menu] : Menus())
        for (auto& item : menu->items)
            if (reinterpret_cast<TarvToolMenuItem>(item.get()) == h) return *item;
    Bad();
}

TarvToolMenu MenuByName(const char* name) {
    if (!name) Bad();
    auto it = Menus().find(name);
    return it == Menus().end() ? nullptr : reinterpret_cast<TarvToolMenu>(it->second.get());
}
TarvToolMenu NewMenu(const char* name, const char* title) {
    if (!name || !*name || Menus().count(name)) Bad();
    auto menu = std::make_unique<Menu>();
    menu->name = name;
    menu->title = title ? title : "";
    Menu* raw = menu.get();
    Menus().emplace(name, std::move(menu));
    return reinterpret_cast<TarvToolMenu>(raw);
}
void SetFlyoutMenu(TarvToolButton button, TarvToolMenu menu) {
    if (!detail::FindButton(button)) Bad();
    Flyouts()[button] = &MenuOf(menu);
}
TarvToolMenuItem ItemByName(TarvToolMenu h, const char* name) {
    if (!name) Bad();
    for (auto& item : MenuOf(h).items)
        if (item->name == name) return reinterpret_cast<TarvToolMenuItem>(item.get());
    return nullptr;
}
TarvToolMenuItem AppendItem(TarvToolMenu h, const char* name, TarvText label, int32_t position) {
    Menu& menu = MenuOf(h);
    if (!name || !*name || ItemByName(h, name)) Bad();
    auto item = std::make_unique<MenuItem>();
    item->name = name;
    item->label = label ? detail::Utf8Of(label) : std::string();
    const size_t at = position < 0 || static_cast<size_t>(position) > menu.items.size()
                          ? menu.items.size()
                          : static_cast<size_t>(position);
    auto* raw = item.get();
    menu.items.insert(menu.items.begin() + static_cast<long>(at), std::move(item));
    return reinterpret_cast<TarvToolMenuItem>(raw);
}
// An item's execute or marked procedure with its client data.
template <TarvCallback MenuItem::*Proc, void* MenuItem::*Client>
void SetItemProc(TarvToolMenuItem item, TarvCallback proc, void* client) {
    MenuItem& i = ItemOf(item);
    i.*Proc = proc;
    i.*Client = client;
}

Menu& Named(TarvToolMenu h) {
    Menu* m = Find(h);
    if (!m) throw std::invalid_argument("no such tool menu");
    return *m;
}
MenuItem& NamedItem(TarvToolMenu h, const std::string& item) {
    for (auto& i : Named(h).items)
        if (i->name == item) return *i;
    throw std::invalid_argument("no menu item " + item);
}

} // namespace

void detail::InstallToolMenuEntries(Host& h) {
    for (auto& [name, menu] : Menus())
        for (auto& item : menu->items) {
            item->execute = item->marked = nullptr;
            item->executeClient = item->markedClient = nullptr;
        }
    using namespace TarvViewToolMenus;
    const char* v = "TarvView";
    h.Define<&MenuByName>(v, kMenuByName);
    h.Define<&NewMenu>(v, kNewMenu);
    h.Define<&SetFlyoutMenu>(v, kSetFlyoutMenu);
    h.Define<&ItemByName>(v, kItemByName);
    h.Define<&AppendItem>(v, kAppendItem);
    h.Define<&SetItemProc<&MenuItem::execute, &MenuItem::executeClient>>(v, kSetItemExecute);
    h.Define<&SetItemProc<&MenuItem::marked, &MenuItem::markedClient>>(v, kSetItemMarked);
}

TarvToolMenu FindToolMenu(const std::string& name) {
    auto it = Menus().find(name);
    return it == Menus().end() ? nullptr : reinterpret_cast<TarvToolMenu>(it->second.get());
}

std::string MenuTitle(TarvToolMenu menu) {
    return Named(menu).title;
}

std::string FlyoutMenuOf(TarvToolBar bar, const std::string& button) {
    if (!detail::FindBar(bar)) throw std::invalid_argument("no such tool bar");
    for (auto& [handle, menu] : Flyouts()) {
        detail::ToolButton* b = detail::FindButton(handle);
        if (b && b->bar == detail::FindBar(bar) && b->name == button) return menu->name;
    }
    return "";
}

std::vector<std::string> MenuItemNames(TarvToolMenu menu) {
    std::vector<std::string> names;
    for (auto& i : Named(menu).items)
        names.push_back(i->name);
    return names;
}

std::string MenuItemLabel(TarvToolMenu menu, const std::string& item) {
    return NamedItem(menu, item).label;
}

bool MenuItemMarked(TarvToolMenu menu, const std::string& item) {
    MenuItem& i = NamedItem(menu, item);
    if (!i.marked) return false;
    return TarvCallbackProc<TarvToolMenuItemMarkedProc>(i.marked)(
               reinterpret_cast<TarvToolMenuItem>(&i), i.markedClient) != 0;
}

bool ChooseMenuItem(TarvToolMenu menu, const std::string& item) {
    MenuItem& i = NamedItem(menu, item);
    if (!i.execute) return false;
    LogEvent("tool menu item chosen: " + item);
    TarvCallbackProc<TarvToolMenuItemExecuteProc>(i.execute)(reinterpret_cast<TarvToolMenuItem>(&i),
                                                             i.executeClient);
    return true;
}

} // namespace tarv::host::ui::views
