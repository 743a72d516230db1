// Menu items: "TarvView" entries 16, 74, 92 and 99.
#include "View.h"

#include "core/Host.h"

#include <TarvViewNotifyHFT.h>

#include <map>
#include <memory>
#include <set>

namespace tarv::host::view {
namespace {

struct Item {
    std::string name;
    TarvCallback proc = nullptr;
    void* client = nullptr;
    void (*command)() = nullptr; // a sibling plug-in's command that the host plays itself
};

struct Handle {
    Item* item;
};

struct State {
    std::map<std::string, std::unique_ptr<Item>, std::less<>> items;
    std::set<Handle*> handles; // owned: those the plug-in never released go with the state
    char menuBar = 0;          // the menu bar is this address
    ~State() { DropHandles(); }
    void DropHandles() {
        for (Handle* p : handles)
            delete p;
        handles.clear();
    }
};

State& S() {
    static State s;
    return s;
}

Handle& HandleOf(TarvMenuItem h) {
    auto* p = reinterpret_cast<Handle*>(h);
    if (!p || !S().handles.count(p)) Host::Get().Raise(kTarvViewErrParameter);
    return *p;
}

TarvMenuBar MenuBar() {
    return reinterpret_cast<TarvMenuBar>(&S().menuBar);
}

TarvMenuItem FindItem(TarvMenuBar bar, const char* name) {
    if (bar != MenuBar() || !name) Host::Get().Raise(kTarvViewErrParameter);
    auto it = S().items.find(name);
    if (it == S().items.end()) return nullptr;
    auto* h = new Handle{it->second.get()};
    S().handles.insert(h);
    return reinterpret_cast<TarvMenuItem>(h);
}

void ReleaseItem(TarvMenuItem item) {
    Handle* h = &HandleOf(item);
    S().handles.erase(h);
    delete h;
}

void SetExecuteProc(TarvMenuItem item, TarvCallback proc, void* client) {
    Item* i = HandleOf(item).item;
    i->proc = proc;
    i->client = client;
}

void Install(Host& h) {
    S().DropHandles();
    S().items.clear();
    AddMenuItem("RIZORE:AddressBook");
    AddMenuItem("qvkline:UserSettings");
    AddMenuItem("Tarvix:ViewCertificate");
    S().items["Tarvix:ViewCertificate"]->command = &ViewCertificateCommand;
    AddMenuItem("Tarvix:ShowCertificate");
    S().items["Tarvix:ShowCertificate"]->command = &ShowCertificateCommand;
    AddMenuItem("Tarvix:ImportSettings");
    S().items["Tarvix:ImportSettings"]->command = &ImportSettingsCommand;
    h.Define<&MenuBar>("TarvView", TarvViewMenu::kMenuBar);
    h.Define<&FindItem>("TarvView", TarvViewMenu::kFindItem);
    h.Define<&ReleaseItem>("TarvView", TarvViewMenu::kReleaseItem);
    h.Define<&SetExecuteProc>("TarvView", TarvViewMenu::kSetExecuteProc);
}

const HostModule module("TarvView menu items", &Install);

Item* Find(const std::string& name) {
    auto it = S().items.find(name);
    return it == S().items.end() ? nullptr : it->second.get();
}

} // namespace

void AddMenuItem(const std::string& name) {
    auto& slot = S().items[name];
    if (!slot) slot = std::make_unique<Item>(Item{name});
}

bool ChooseMenuItem(const std::string& name) {
    Item* i = Find(name);
    if (i && !i->proc && i->command) {
        i->command();
        return true;
    }
    if (!i || !i->proc) return false;
    TarvCallbackProc<TarvMenuItemProc>(i->proc)(i->client);
    return true;
}

bool MenuItemHasProc(const std::string& name) {
    Item* i = Find(name);
    return i && (i->proc || i->command);
}

bool HasMenuItem(const std::string& name) {
    return Find(name) != nullptr;
}

size_t OpenMenuItemHandles() {
    return S().handles.size();
}

} // namespace tarv::host::view
