// The drop-down menus of tool buttons ("TarvView" 790 to 796) and their test interface
// (ViewMenus.h).  Menus live for the process, like the tool bars whose buttons carry them.
#include "ViewMenus.h"
#include "ViewsModel.h"

#include "ui/suites/Objects.h"
#include "ui/Ui.h"
#include "core/Host.h"

#include <stdexcept>

namespace tarv::host::ui::views {
namespace detail {

// A menu item, owned by Items(). The TarvToolMenus kind indexes both arrays, so a procedure and
// its client data always share an index.
struct ToolMenuItem {
    std::string name, label, icon;
    TarvCallback procs[4] = {nullptr, nullptr, nullptr, nullptr};
    void* clients[4] = {nullptr, nullptr, nullptr, nullptr};
    // Null until AppendItem puts the item in a menu; nothing takes it out again.
    ToolMenu* menu = nullptr;
};

// A drop-down menu, owned by Menus(). Its items are borrowed from Items() and stand in the order
// they were appended.
struct ToolMenu {
    std::string name;
    TarvExtensionID extension = 0;
    std::vector<ToolMenuItem*> items;
};

} // namespace detail

namespace {

using namespace detail;

// Allocated once and not deleted, so the menus outlive static destruction. Each menu has its own
// allocation, which keeps its address, used as the handle, fixed while the map grows. The
// transparent comparison lets find take a plain C string.
std::map<std::string, std::unique_ptr<ToolMenu>, std::less<>>& Menus() {
    static auto* menus = new std::map<std::string, std::unique_ptr<ToolMenu>, std::less<>>();
    return *menus;
}
// Growth of the vector moves the owning pointers, not the items, so item handles stay valid.
std::vector<std::unique_ptr<ToolMenuItem>>& Items() {
    static auto* items = new std::vector<std::unique_ptr<ToolMenuItem>>();
    return *items;
}
// The menu now open, or null. Returned by reference so that callers can set it.
ToolMenu*& Opened() {
    static ToolMenu* open = nullptr;
    return open;
}

// Marked noreturn because callers use the pointer or value they tested right after the call.
[[noreturn]] void Bad() {
    Host::Get().Raise(kTarvViewsErrParameter);
}

// Compares addresses and does not read through the handle, so an unknown handle gives null.
ToolMenu* FindMenu(TarvToolMenu h) {
    for (auto& [name, menu] : Menus())
        if (menu.get() == reinterpret_cast<ToolMenu*>(h)) return menu.get();
    return nullptr;
}
ToolMenuItem* FindItem(TarvToolMenuItem h) {
    for (auto& item : Items())
        if (item.get() == reinterpret_cast<ToolMenuItem*>(h)) return item.get();
    return nullptr;
}
ToolMenu& MenuOf(TarvToolMenu h) {
    ToolMenu* m = FindMenu(h);
    if (!m) Bad();
    return *m;
}
ToolMenuItem& ItemOf(TarvToolMenuItem h) {
    ToolMenuItem* i = FindItem(h);
    if (!i) Bad();
    return *i;
}

TarvToolMenu MenuByName(const char* name) {
    if (!name) Bad();
    // An unknown name is an answer, null, while a null name raises.
    auto it = Menus().find(name);
    return it == Menus().end() ? nullptr : reinterpret_cast<TarvToolMenu>(it->second.get());
}
TarvToolMenu NewMenu(const char* name, TarvExtensionID ext) {
    // Menus stay when a new host is installed, so creating one of the same name again raises;
    // MenuByName finds the existing one.
    if (!name || !*name || Menus().count(name)) Bad();
    auto menu = std::make_unique<ToolMenu>();
    menu->name = name;
    menu->extension = ext;
    // Taken before the move, which leaves the unique_ptr null.
    ToolMenu* raw = menu.get();
    Menus().emplace(name, std::move(menu));
    return reinterpret_cast<TarvToolMenu>(raw);
}
TarvToolMenuItem ItemByName(TarvToolMenu h, const char* name) {
    ToolMenu& menu = MenuOf(h);
    if (!name) Bad();
    for (ToolMenuItem* i : menu.items)
        if (i->name == name) return reinterpret_cast<TarvToolMenuItem>(i);
    return nullptr;
}
TarvToolMenuItem NewItem(const char* name, TarvText label, TarvRtkIcon icon) {
    if (!name || !*name) Bad();
    auto item = std::make_unique<ToolMenuItem>();
    item->name = name;
    item->label = Utf8Of(label);
    // Only the icon's name is kept; a null icon leaves it empty.
    if (icon) item->icon = Resolve<Icon>(icon, ObjKind::Icon).name;
    Items().push_back(std::move(item));
    return reinterpret_cast<TarvToolMenuItem>(Items().back().get());
}
// An item stands in one menu at most, and a menu holds one item of a name.
void AppendItem(TarvToolMenu h, TarvToolMenuItem item) {
    ToolMenu& menu = MenuOf(h);
    ToolMenuItem& i = ItemOf(item);
    // This also refuses appending an item a second time to the same menu.
    if (i.menu) Bad();
    // Names are compared before anything is changed, so a refused item leaves both the menu and
    // the item as they were.
    for (ToolMenuItem* other : menu.items)
        if (other->name == i.name) Bad();
    i.menu = &menu;
    menu.items.push_back(&i);
}
void SetItemProc(TarvToolMenuItem item, int32_t kind, TarvCallback proc, void* client) {
    ToolMenuItem& i = ItemOf(item);
    // The kind becomes an array index below, so it is checked first.
    if (kind < TarvToolMenus::kExecute || kind > TarvToolMenus::kEnabled) Bad();
    i.procs[kind] = proc;
    i.clients[kind] = client;
}
void SetButtonMenu(TarvToolButton button, TarvToolMenu h) {
    ToolButton* b = FindButton(button);
    if (!b) Bad();
    // A null menu handle takes the menu off the button; any other must be a known menu.
    b->menu = h ? &MenuOf(h) : nullptr;
}

// From here on the lookups serve the test interface and throw std::invalid_argument instead of
// raising a host error.
ToolMenu& NamedMenu(const std::string& name) {
    auto it = Menus().find(name);
    if (it == Menus().end()) throw std::invalid_argument("no tool menu " + name);
    return *it->second;
}
ToolButton& ButtonOn(TarvToolBar bar, const std::string& name) {
    ToolBar* b = FindBar(bar);
    if (!b) throw std::invalid_argument("not a tool bar");
    for (ToolButton* button : b->buttons)
        if (button->name == name) return *button;
    throw std::invalid_argument("no tool button " + name);
}
// Calls the item's state procedure of this kind, or gives the default when none is set. An item
// without state procedures is thus unmarked, shown and enabled.
bool Ask(const ToolMenuItem& i, int kind, bool absent) {
    if (!i.procs[kind]) return absent;
    return TarvCallbackProc<TarvToolMenuItemStateProc>(i.procs[kind])(
               reinterpret_cast<TarvToolMenuItem>(const_cast<ToolMenuItem*>(&i)),
               i.clients[kind]) != 0;
}

} // namespace

// Menus and items outlast the host, but their procedures do not: they are cleared here and must be
// set again. Until then PressMenuItem refuses every item, for want of an execute procedure.
void detail::InstallMenuEntries(Host& h) {
    for (auto& i : Items())
        for (int k = 0; k < 4; ++k) {
            i->procs[k] = nullptr;
            i->clients[k] = nullptr;
        }
    Opened() = nullptr;
    using namespace TarvToolMenus;
    const char* v = "TarvView";
    h.Define<&MenuByName>(v, kMenuByName);
    h.Define<&NewMenu>(v, kNewMenu);
    h.Define<&ItemByName>(v, kItemByName);
    h.Define<&NewItem>(v, kNewItem);
    h.Define<&AppendItem>(v, kAppendItem);
    h.Define<&SetItemProc>(v, kSetItemProc);
    h.Define<&SetButtonMenu>(v, kSetButtonMenu);
}

// The button must carry a menu, as its name is read for the log. A menu already open is replaced.
void detail::OpenMenuOf(ToolButton& button) {
    Opened() = button.menu;
    LogEvent("tool menu opened: " + button.menu->name);
}

std::string ButtonMenu(TarvToolBar bar, const std::string& button) {
    ToolButton& b = ButtonOn(bar, button);
    return b.menu ? b.menu->name : std::string();
}

TarvExtensionID MenuExtension(const std::string& menu) {
    return NamedMenu(menu).extension;
}

std::vector<MenuItemShown> MenuItems(const std::string& menu) {
    std::vector<MenuItemShown> out;
    for (ToolMenuItem* i : NamedMenu(menu).items) {
        MenuItemShown shown;
        shown.name = i->name;
        shown.label = i->label;
        shown.icon = i->icon;
        // The procedures are asked on each call, so the states are those of the moment. Hidden
        // items are listed too, with shown false.
        shown.marked = Ask(*i, TarvToolMenus::kMarked, false);
        shown.shown = Ask(*i, TarvToolMenus::kShown, true);
        shown.enabled = Ask(*i, TarvToolMenus::kEnabled, true);
        out.push_back(shown);
    }
    return out;
}

std::string OpenButtonMenu(TarvToolBar bar, const std::string& button) {
    ToolButton& b = ButtonOn(bar, button);
    // Tested before the press, so a button without a menu is not pressed at all.
    if (!b.menu) throw std::invalid_argument("tool button " + button + " carries no menu");
    if (!PressButton(bar, button)) throw std::invalid_argument("tool button " + button + " is disabled");
    return OpenMenu();
}

std::string OpenMenu() {
    return Opened() ? Opened()->name : std::string();
}

bool PressMenuItem(const std::string& item) {
    ToolMenu* menu = Opened();
    if (!menu) throw std::invalid_argument("no tool menu is open");
    // The menu closes before the item is looked up or run, so it is closed also when the item is
    // refused or unknown, and a menu that the item's procedure opens stays open.
    Opened() = nullptr;
    for (ToolMenuItem* i : menu->items) {
        if (i->name != item) continue;
        // The execute procedure is tested first; the state procedures are not called for an item
        // that has none.
        if (!i->procs[TarvToolMenus::kExecute] || !Ask(*i, TarvToolMenus::kShown, true) ||
            !Ask(*i, TarvToolMenus::kEnabled, true)) {
            LogEvent("tool menu item not chosen (hidden or disabled): " + item);
            return false;
        }
        LogEvent("tool menu item chosen: " + item);
        TarvCallbackProc<TarvToolMenuItemExecuteProc>(i->procs[TarvToolMenus::kExecute])(
            reinterpret_cast<TarvToolMenuItem>(i), i->clients[TarvToolMenus::kExecute]);
        return true;
    }
    throw std::invalid_argument("no item " + item + " in tool menu " + menu->name);
}

} // namespace tarv::host::ui::views
