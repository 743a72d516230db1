#include "Runner.h"

#include "ui/layout/Build.h"
#include "ScriptedUser.h"
#include "ui/layout/TextMetrics.h"
#include "os/ResourceManager.h"

#include <TarvDialogResources.h>

#include <exception>
#include <fstream>
#include <sstream>

namespace tarv::host::ui {
namespace {

std::string& Folder() {
    static std::string folder;
    return folder;
}

std::string Describe(const std::string& type, int32_t id) {
    return "dialog resource " + std::to_string(id) + " (" +
           (type.empty() ? kTarvRtkDialogResource : type) + ")";
}

// Runs a plug-in procedure while a dialog goes away: what it throws is logged, not passed on.
template <class F> void Quietly(const std::string& what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogEvent("exception from " + what + ": " + e.what());
    } catch (...) {
        LogEvent("exception from " + what);
    }
}

std::vector<Item*> Subtree(Item& top) {
    std::vector<Item*> out;
    PreOrder(top, [&](Item& i) { out.push_back(&i); });
    return out;
}

// Going-away events (in walk order), then destroy procedures (children before parents).
void TearDownItems(const std::vector<Item*>& items) {
    for (Item* i : items)
        if (IsLive(i, ObjKind::Item)) i->dying = true;
    for (Item* i : items) {
        if (!IsLive(i, ObjKind::Item)) continue;
        Quietly("an item's going-away handler", [&] { FireEvent(*i, kTarvNukEventGoingAway); });
        i->handlers.clear();
    }
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Item* i = *it;
        if (!IsLive(i, ObjKind::Item) || !i->destroyProc) continue;
        TarvRtkItemDestroyProc proc = i->destroyProc;
        i->destroyProc = nullptr;
        Quietly("an item's destroy procedure", [&] { proc(HandleOf(i)); });
    }
}

} // namespace

void SetResourceFolder(std::string folder) {
    Folder() = std::move(folder);
}
const std::string& ResourceFolder() {
    return Folder();
}
void AddDialogResource(int32_t id, std::string text) {
    Ui::Get().shipped[id] = std::move(text);
}

std::optional<std::string> FindLayoutText(TarvPluginRef ref, const std::string& type, int32_t id) {
    Ui& ui = Ui::Get();
    if (type == kTarvExpressViewResource) {
        auto it = ui.registered.find({type, ref, id});
        if (it == ui.registered.end()) return std::nullopt;
        return it->second;
    }
    if (auto it = ui.shipped.find(id); it != ui.shipped.end()) return it->second;
    std::string folder = Folder();
    if (folder.empty() && !os::ResourceManager::Get().PluginBundle().empty())
        folder = os::ResourceManager::Get().PluginBundle() + "/Resources/dialogs";
    if (!folder.empty() && id >= 0) {
        std::ifstream in(folder + "/" + std::to_string(id) + ".evdr", std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
    }
    // A dialog run under its own name from a text registered for it.
    if (auto it = ui.registered.find({kTarvExpressViewResource, ref, id});
        it != ui.registered.end())
        return it->second;
    return std::nullopt;
}

Dialog* CreateDialog(TarvPluginRef ref, const char* typeName, int32_t id, int32_t style,
                     TarvRtkDialogInitProc init, void* userData, bool converted) {
    std::string type = typeName ? typeName : "";
    std::optional<std::string> text = FindLayoutText(ref, type, id);
    if (!text) {
        ReportFailure("no " + Describe(type, id));
        return nullptr;
    }
    Ui& ui = Ui::Get();
    ui.dialogs.push_back(std::make_unique<Dialog>());
    Dialog& d = *ui.dialogs.back();
    d.ref = ref;
    d.resourceType = type;
    d.resourceId = id;
    d.style = style;
    d.converted = converted;
    if (type != kTarvExpressViewResource) d.name = type;
    try {
        BuildDialog(d, ParseLayout(*text));
    } catch (const LayoutError& e) {
        ReportFailure(Describe(type, id) + ": " + e.what());
        FreeDialog(d);
        return nullptr;
    }
    if (d.targetId)
        if (Item* target = FindItem(d, d.targetId)) d.active = target;
    d.userData = userData;
    if (!init) return &d;
    int32_t status = 0;
    try {
        status = init(HandleOf(&d));
    } catch (...) {
        DestroyDialog(d);
        throw;
    }
    if (status != 0) {
        LogEvent("dialog " + d.Label() + " refused by its initialisation (" +
                 std::to_string(status) + ")");
        DestroyDialog(d);
        return nullptr;
    }
    return &d;
}

int32_t RunModal(TarvPluginRef ref, const char* typeName, int32_t id, int32_t style,
                 TarvRtkDialogInitProc init, void* userData, bool converted) {
    Dialog* d = CreateDialog(ref, typeName, id, style, init, userData, converted);
    if (!d) return 0;
    d->modal = true;
    LogEvent("dialog \"" + d->Label() + "\" opens");
    std::exception_ptr escaped;
    try {
        if (!d->ended) detail::DriveDialog(*d);
    } catch (...) {
        escaped = std::current_exception();
        LogEvent("exception left a procedure of dialog \"" + d->Label() + "\"");
        EndModal(*d, 0);
    }
    int32_t result = d->result;
    LogEvent("dialog \"" + d->Label() + "\" closes with " + ItemIdText(result));
    DestroyDialog(*d);
    if (escaped) std::rethrow_exception(escaped);
    return result;
}

void DestroyDialog(Dialog& d) {
    if (d.dying) return;
    d.dying = true;
    if (TarvRtkDialogDestroyProc proc = d.destroyProc) {
        d.destroyProc = nullptr;
        Quietly("a dialog's destroy procedure", [&] { proc(HandleOf(&d)); });
    }
    if (IsLive(&d, ObjKind::Dialog)) {
        TearDownItems(Subtree(*d.root));
        FreeDialog(d);
    }
}

void DisposeItem(Item& item) {
    if (item.dying || (item.dialog && item.dialog->dying) || !item.parent) return;
    std::vector<Item*> items = Subtree(item);
    TearDownItems(items);
    if (!IsLive(&item, ObjKind::Item) || !item.parent) return;
    item.parent->TakeChild(&item).reset();
}

void EndModal(Dialog& d, int32_t result) {
    if (d.ended) return;
    d.ended = true;
    d.result = result;
}

void NotifyItem(Item& item, const std::string& type) {
    Notifier n(type, &item);
    if (item.notifyProc)
        item.notifyProc(HandleOf(&item), ToHandle<TarvRtkNotifier>(n));
    else
        DefaultItemNotify(item, n);
}

void DefaultItemNotify(Item& item, const Notifier& n) {
    Dialog* d = item.dialog;
    if (!d) return;
    bool button = item.kind == Kind::Button || item.kind == Kind::PictureButton;
    if (button && n.type == TarvNotifierType::kUserChanged && d->modal &&
        (item.id == 1 || item.id == 2 || item.id == d->defaultItem || item.id == d->cancelItem))
        EndModal(*d, item.id);
    NotifyDialog(*d, n);
}

void NotifyDialog(Dialog& d, const Notifier& n) {
    if (d.notifyProc)
        d.notifyProc(HandleOf(&d), ToHandle<TarvRtkNotifier>(const_cast<Notifier&>(n)));
}

void TrackDialog(Dialog& d, int32_t action, int32_t key) {
    Tracker t(action, key);
    if (d.trackProc) d.trackProc(HandleOf(&d), ToHandle<TarvRtkTracker>(t));
}

bool FireEvent(Item& item, int32_t kind, Port* context) {
    std::vector<Handler> handlers;
    for (auto& h : item.handlers)
        if (h.kind == kind) handlers.push_back(h);
    bool goOn = true;
    for (auto& h : handlers) {
        if (!IsLive(&item, ObjKind::Item)) break;
        bool registered = false;
        for (auto& now : item.handlers)
            registered = registered || now.id == h.id;
        if (!registered || !h.proc) continue;
        Event e(kind, &item, h.data);
        e.context = context;
        h.proc(ToHandle<TarvNukEvent>(e));
        if (e.answer == 0) goOn = false;
    }
    return goOn;
}

} // namespace tarv::host::ui
