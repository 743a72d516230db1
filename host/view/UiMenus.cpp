// The viewer's menus and UI tasks by name ("TarvViewUserInterface" 860 to 871), the active
// document ("TarvView" 850) and the document-properties panel ("TarvViewUserInterface" 851).
// The menu bar holds the security menu "qvkline:SecPolicySecureTask" with the viewer's own
// items, to which a plug-in gives procedures; the UI task of that name, with the same items,
// comes with the task interface.
#include "UiMenus.h"

#include "View.h"
#include "ViewerDocs.h"

#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"
#include "ui/Ui.h"

#include <TarvViewNotifyHFT.h>

#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace tarv::host::view {
namespace {

// Holds the viewer's menus and UI tasks as trees of named items, and answers plug-in calls and the
// host's own requests on them. Handles are plain pointers, looked up in the sets of live menus and
// items before they are used. Items are counted: the menu an item sits in holds one use, and
// plug-ins hold the others. Install builds the menu bar, and InitializeTaskUI later adds the task.
// Showing or choosing runs the rebuild procedure first, then looks things up by name, and only
// then asks the items' procedures.
struct UiItem;

struct UiMenu {
    std::string name;
    std::vector<UiItem*> items; // each holding one use
    TarvCallback rebuild = nullptr;
    void* rebuildClient = nullptr;
    UiItem* entry = nullptr; // the item that carries a sub-menu
};

struct UiItem {
    std::string name, title, icon;
    // Indexed by the kind given to SetItemProc; clients uses the same index. A null entry means
    // that Ask falls back to its caller's default.
    TarvCallback procs[4] = {nullptr, nullptr, nullptr, nullptr};
    void* clients[4] = {nullptr, nullptr, nullptr, nullptr};
    // The one menu that lists the item, or null while it is in none. It must change together with
    // that menu's items.
    UiMenu* in = nullptr;
    // Starts at one for whoever made the item; Drop deletes the item when the count reaches zero.
    int uses = 1;
    std::unique_ptr<UiMenu> sub;
};

constexpr const char* kSecureMenu = "qvkline:SecPolicySecureTask";
constexpr const char* kTaskPrefix = "task:";

struct State {
    std::map<std::string, std::unique_ptr<UiMenu>, std::less<>> bar, tasks;
    std::set<UiMenu*> menus; // every live menu, sub-menus included
    // This set owns the items; the pointers in UiMenu::items do not.
    std::set<UiItem*> items;
    std::vector<std::string> properties;
    ~State() { Clear(); }
    // Deletes every item whatever its count, so uses still held by plug-ins do not keep one alive.
    // A sub-menu goes with the item that owns it, and destroying a menu does not touch its items,
    // so none is deleted twice.
    void Clear() {
        bar.clear();
        tasks.clear();
        menus.clear();
        for (UiItem* i : items)
            delete i;
        items.clear();
        properties.clear();
    }
};

State& S() {
    static State s;
    return s;
}

[[noreturn]] void Bad() {
    Host::Get().Raise(kTarvViewErrParameter);
}

// The pointer is searched for in the live set before anything is read through it, so a null or
// unknown handle raises the parameter error.
UiMenu& MenuOf(TarvUiMenu h) {
    auto* m = reinterpret_cast<UiMenu*>(h);
    if (!m || !S().menus.count(m)) Bad();
    return *m;
}
UiItem& ItemOf(TarvUiMenuItem h) {
    auto* i = reinterpret_cast<UiItem*>(h);
    if (!i || !S().items.count(i)) Bad();
    return *i;
}
TarvUiMenu H(UiMenu* m) {
    return reinterpret_cast<TarvUiMenu>(m);
}
TarvUiMenuItem H(UiItem* i) {
    return reinterpret_cast<TarvUiMenuItem>(i);
}

// Gives up one use. When the last one goes, the children of a sub-menu are detached and each loses
// the use its menu held. A child that a plug-in still holds survives outside any menu, and can be
// inserted again.
void Drop(UiItem* i) {
    if (--i->uses > 0) return;
    if (i->sub) {
        for (UiItem* child : i->sub->items) {
            child->in = nullptr;
            Drop(child);
        }
        S().menus.erase(i->sub.get());
    }
    S().items.erase(i);
    delete i;
}

UiItem* MakeItem(std::string name, std::string title) {
    auto* i = new UiItem;
    i->name = std::move(name);
    i->title = std::move(title);
    S().items.insert(i);
    return i;
}

// An item can be in one menu at a time, so it has to be removed before it is placed elsewhere. In
// a menu of three items, position 1 makes it the second, while -1 or 3 appends it.
void Place(UiMenu& m, UiItem* i, int32_t position) {
    if (i->in) Bad();
    ++i->uses;
    i->in = &m;
    if (position < 0 || static_cast<size_t>(position) >= m.items.size())
        m.items.push_back(i);
    else
        m.items.insert(m.items.begin() + position, i);
}

// The viewer's own item (its use passes to the menu).
void Own(UiMenu& m, const std::string& name, const std::string& title) {
    UiItem* i = MakeItem(name, title);
    Place(m, i, -1);
    // The count goes from 1 at making to 2 in Place and back to 1 here, so that removing the item
    // from the menu deletes it unless a plug-in has acquired it.
    --i->uses;
}

UiMenu* SubMenu(UiMenu& m, const std::string& name, const std::string& title) {
    UiItem* i = MakeItem(name, title);
    i->sub = std::make_unique<UiMenu>();
    i->sub->name = name;
    // The link back to the item lets Top climb from a sub-menu to the menu that holds it.
    i->sub->entry = i;
    S().menus.insert(i->sub.get());
    Place(m, i, -1);
    --i->uses;
    return i->sub.get();
}

// The viewer's layout of the security menu and task.
std::unique_ptr<UiMenu> SecureLayout() {
    auto m = std::make_unique<UiMenu>();
    m->name = kSecureMenu;
    // The registered address stays valid when the caller moves the pointer into its map, because
    // only the ownership moves.
    S().menus.insert(m.get());
    Own(*m, "qvkline:SecureUITaskChangeSecuritySettings", "Show Security Properties");
    Own(*m, "qvkline:SecureUITaskRemoveSecuritySettings", "Remove Security");
    Own(*m, "Viewer:SecureSeparator", "-");
    Own(*m, "qvkline:SecureUITaskLaunchPolicyStudio", "Manage Security Policies...");
    Own(*m, "qvkline:SecureUITaskSecureUsingOrvane", "Secure with the Online Service...");
    UiMenu* kvt = SubMenu(*m, "qvkline:SecPolicyKvtMenu", "Policy Server");
    Own(*kvt, "qvkline:SecureUITaskRefreshPolicies", "Refresh Security Policies");
    Own(*kvt, "qvkline:SecureUITaskSynchronizeOffline", "Synchronize for Offline Use");
    Own(*kvt, "qvkline:SecureUITaskRevokeDocument", "Revoke Document...");
    Own(*kvt, "qvkline:SecureUITaskViewAuditTrail", "View Audit Trail...");
    Own(*kvt, "qvkline:SecureUITaskLaunchWebConsole", "Open the Server's Web Console...");
    Own(*m, "qvkline:SecureUITaskImportSecuritySettings", "Import Security Settings...");
    Own(*m, "qvkline:SecureUITaskExportSecuritySettings", "Export Security Settings...");
    Own(*m, "qvkline:SecureUITaskSecureEnvelope", "Create Secure Envelope...");
    return m;
}

TarvUiMenu AcquireMenu(const char* name) {
    if (!name) Bad();
    auto it = S().bar.find(name);
    return it == S().bar.end() ? nullptr : H(it->second.get());
}
TarvUiMenu AcquireTask(const char* name) {
    if (!name) Bad();
    auto it = S().tasks.find(name);
    return it == S().tasks.end() ? nullptr : H(it->second.get());
}
TarvUiMenu AcquireSubMenu(TarvUiMenu menu, const char* name) {
    UiMenu& m = MenuOf(menu);
    if (!name) Bad();
    // Looks only at the menu's direct items; a deeper sub-menu is reached one level at a time.
    for (UiItem* i : m.items)
        if (i->sub && i->name == name) return H(i->sub.get());
    return nullptr;
}
// Menus are not counted, so releasing one only checks the handle.
void ReleaseMenu(TarvUiMenu menu) {
    MenuOf(menu);
}
TarvUiMenuItem NewItem(const char* name, TarvText title) {
    if (!name || !*name) Bad();
    // A null title, or a value that is not a text, gives an empty title instead of an error.
    std::string t = title && text::IsText(title) ? text::ToUTF8(text::Units(title)) : "";
    return H(MakeItem(name, std::move(t)));
}
TarvUiMenuItem AcquireItem(TarvUiMenu menu, const char* name) {
    UiMenu& m = MenuOf(menu);
    if (!name) Bad();
    for (UiItem* i : m.items)
        if (i->name == name) {
            // The caller gets a use of its own, to be given back with ReleaseItem.
            ++i->uses;
            return H(i);
        }
    return nullptr;
}
void InsertItem(TarvUiMenu menu, TarvUiMenuItem item, int32_t position) {
    Place(MenuOf(menu), &ItemOf(item), position);
}
void RemoveItem(TarvUiMenuItem item) {
    UiItem& i = ItemOf(item);
    // Removing an item that is in no menu does nothing, so a repeated call does not take away a
    // use held by a plug-in.
    if (!i.in) return;
    auto& v = i.in->items;
    v.erase(std::remove(v.begin(), v.end(), &i), v.end());
    i.in = nullptr;
    // Gives up the menu's use, which deletes the item if no other is left; it must not be touched
    // after this.
    Drop(&i);
}
void ReleaseItem(TarvUiMenuItem item) {
    Drop(&ItemOf(item));
}
void SetItemProc(TarvUiMenuItem item, int32_t kind, TarvCallback proc, void* client) {
    UiItem& i = ItemOf(item);
    // The kind is an index into both arrays, so it is checked before either is written. A null
    // procedure is accepted and restores the default answer.
    if (kind < TarvUiMenus::kEnabled || kind > TarvUiMenus::kExecute) Bad();
    i.procs[kind] = proc;
    i.clients[kind] = client;
}
// An icon made from images is known by its size and the start of its normal image's SHA-256.
std::string IconName(TarvRtkIcon icon) {
    if (!icon) return {};
    const ui::Icon& i = ui::Resolve<ui::Icon>(icon, ui::ObjKind::Icon);
    for (const ui::IconImage& image : i.images) {
        // Only the first image of state 0 is hashed; an icon without one is known by its name
        // alone.
        if (image.state != 0) continue;
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(image.bytes.data()), image.bytes.size(),
               digest);
        // Six bytes of the digest make twelve hex digits, and the last snprintf puts its
        // terminating zero in the thirteenth place.
        char hex[13];
        for (int k = 0; k < 6; ++k)
            std::snprintf(hex + 2 * k, 3, "%02x", digest[k]);
        return i.name + " sha256=" + hex;
    }
    return i.name;
}

void SetItemIcon(TarvUiMenuItem item, TarvRtkIcon icon) {
    // The icon is turned into text now, so later changes to it do not show in the item. A null
    // icon clears the text.
    ItemOf(item).icon = IconName(icon);
}
void SetRebuildProc(TarvUiMenu menu, TarvCallback proc, void* client) {
    UiMenu& m = MenuOf(menu);
    m.rebuild = proc;
    m.rebuildClient = client;
}

TarvWyDoc ActiveDoc() {
    return FrontDocument();
}
void ShowProperties(TarvWyDoc doc, const char* panel) {
    if (!doc || !panel) Bad();
    S().properties.push_back(panel);
    ui::LogEvent(std::string("document properties shown at ") + panel);
}

void Install(Host& h) {
    // A new installation starts from the viewer's own layout, with no task: AcquireTask answers
    // null until InitializeTaskUI has run.
    S().Clear();
    S().bar.emplace(kSecureMenu, SecureLayout());
    using namespace TarvUiMenus;
    const char* u = "TarvViewUserInterface";
    h.Define<&AcquireMenu>(u, kAcquireMenu);
    h.Define<&AcquireTask>(u, kAcquireTask);
    h.Define<&AcquireSubMenu>(u, kAcquireSubMenu);
    h.Define<&ReleaseMenu>(u, kReleaseMenu);
    h.Define<&NewItem>(u, kNewItem);
    h.Define<&AcquireItem>(u, kAcquireItem);
    h.Define<&InsertItem>(u, kInsertItem);
    h.Define<&RemoveItem>(u, kRemoveItem);
    h.Define<&ReleaseItem>(u, kReleaseItem);
    h.Define<&SetItemProc>(u, kSetItemProc);
    h.Define<&SetItemIcon>(u, kSetItemIcon);
    h.Define<&SetRebuildProc>(u, kSetRebuildProc);
    h.Define<&ActiveDoc>("TarvView", TarvUiActiveDoc::kActiveDoc);
    h.Define<&ShowProperties>(u, TarvUiActiveDoc::kShowProperties);
}

const HostModule module("TarvViewUserInterface menus and tasks", &Install);

// The answer for a missing procedure comes from the caller, as it differs by kind; any nonzero
// answer counts as true.
bool Ask(const UiItem& i, int kind, bool absent) {
    if (!i.procs[kind]) return absent;
    return TarvCallbackProc<TarvUiMenuItemStateProc>(i.procs[kind])(
               H(const_cast<UiItem*>(&i)), i.clients[kind]) != 0;
}

// Stops at a menu without an entry item, or at a sub-menu whose item has been taken out of its
// menu.
UiMenu* Top(UiMenu* m) {
    while (m && m->entry && m->entry->in)
        m = m->entry->in;
    return m;
}

// Runs the topmost menu's procedure only; one set on a sub-menu is not called while that sub-menu
// is attached.
void Rebuild(UiMenu* m) {
    UiMenu* top = Top(m);
    if (top && top->rebuild)
        TarvCallbackProc<TarvUiMenuRebuildProc>(top->rebuild)(H(top), top->rebuildClient);
}

UiMenu* FindIn(UiMenu& m, const std::string& name) {
    for (UiItem* i : m.items)
        if (i->sub) {
            if (i->name == name) return i->sub.get();
            if (UiMenu* deeper = FindIn(*i->sub, name)) return deeper;
        }
    return nullptr;
}

UiMenu* FindMenu(const std::string& name) {
    // The bar's menu and the task share a name, and the plain name finds the bar's. The prefix is
    // what reaches the task, as in "task:qvkline:SecPolicySecureTask", and with it neither the bar
    // nor sub-menus are searched.
    if (name.rfind(kTaskPrefix, 0) == 0) {
        auto it = S().tasks.find(name.substr(std::strlen(kTaskPrefix)));
        return it == S().tasks.end() ? nullptr : it->second.get();
    }
    if (auto it = S().bar.find(name); it != S().bar.end()) return it->second.get();
    if (auto it = S().tasks.find(name); it != S().tasks.end()) return it->second.get();
    for (auto* group : {&S().bar, &S().tasks})
        for (auto& [n, m] : *group)
            if (UiMenu* sub = FindIn(*m, name)) return sub;
    return nullptr;
}

UiItem* FindItem(UiMenu& m, const std::string& name) {
    for (UiItem* i : m.items) {
        // An item that carries a sub-menu is passed over, since it only opens that menu; the
        // search goes on inside it, ahead of the items that follow.
        if (i->name == name && !i->sub) return i;
        if (i->sub)
            if (UiItem* deeper = FindItem(*i->sub, name)) return deeper;
    }
    return nullptr;
}

} // namespace

std::string UiMenuItemShown::Line() const {
    std::string line = name + "\t" + title + "\t";
    if (subMenu) return line + "sub-menu";
    line += std::string("enabled=") + (enabled ? "1" : "0") + " marked=" + (marked ? "1" : "0") +
            " visible=" + (visible ? "1" : "0");
    if (!icon.empty()) line += " icon=" + icon;
    return line;
}

std::vector<UiMenuItemShown> ShowUiMenu(const std::string& name) {
    UiMenu* m = FindMenu(name);
    if (!m) throw std::invalid_argument("no menu or UI task " + name);
    // The pointer may dangle after this call, because the procedure can remove the item that owns
    // a sub-menu. Hence the second search by name and the second check.
    Rebuild(m);
    m = FindMenu(name); // the rebuild may have changed the menu's items
    if (!m) throw std::invalid_argument("no menu or UI task " + name);
    std::vector<UiMenuItemShown> out;
    for (UiItem* i : m->items) {
        UiMenuItemShown s;
        s.name = i->name;
        s.title = i->title;
        s.icon = i->icon;
        s.separator = i->title == "-";
        s.subMenu = i->sub != nullptr;
        // Without an enabling procedure an item counts as enabled only if it has something to
        // execute. An item with no procedures at all is thus shown as enabled=0 marked=0
        // visible=1.
        s.enabled = Ask(*i, TarvUiMenus::kEnabled, i->procs[TarvUiMenus::kExecute] != nullptr);
        s.marked = Ask(*i, TarvUiMenus::kMarked, false);
        s.visible = Ask(*i, TarvUiMenus::kVisible, true);
        out.push_back(s);
    }
    return out;
}

bool HasUiMenu(const std::string& name) {
    return FindMenu(name) != nullptr;
}

bool HasUiMenuItem(const std::string& name) {
    for (auto* group : {&S().bar, &S().tasks})
        for (auto& [n, m] : *group)
            if (FindItem(*m, name)) return true;
    return false;
}

std::string ChooseUiMenuItem(const std::string& name) {
    for (auto* group : {&S().bar, &S().tasks})
        for (auto& [n, m] : *group) {
            Rebuild(m.get()); // the user opens the menu
            // Searched for only after the rebuild, which may have replaced the items.
            UiItem* i = FindItem(*m, name);
            if (!i) continue;
            // The first item found settles the answer: if it cannot run, a later one of the same
            // name, such as the task's, is not tried.
            if (!i->procs[TarvUiMenus::kExecute]) return "no procedure is attached to the item";
            if (!Ask(*i, TarvUiMenus::kVisible, true)) return "the item is hidden";
            if (!Ask(*i, TarvUiMenus::kEnabled, true)) return "the item is disabled";
            ui::LogEvent("menu item chosen: " + name);
            TarvCallbackProc<TarvUiMenuItemExecuteProc>(i->procs[TarvUiMenus::kExecute])(
                H(i), i->clients[TarvUiMenus::kExecute]);
            return {};
        }
    return "the viewer has no menu item of that name";
}

void InitializeTaskUI() {
    // The task exists before the notification goes out, so a handler can acquire it and attach
    // procedures. On a second call the task and its procedures are kept, but the notification is
    // sent again.
    if (!S().tasks.count(kSecureMenu)) {
        auto task = SecureLayout();
        S().tasks.emplace(kSecureMenu, std::move(task));
    }
    SendNamed(kTarvTaskUIInitialize);
}

size_t HeldUiMenuItems() {
    size_t n = 0;
    // Leaves out the menu's own use. An item made and inserted by a plug-in has two uses and
    // counts as 1; once released it counts as 0, though it stays in the menu.
    for (UiItem* i : S().items)
        n += static_cast<size_t>(i->uses - (i->in ? 1 : 0));
    return n;
}

const std::vector<std::string>& PropertiesShown() {
    return S().properties;
}

} // namespace tarv::host::view
