#include "Ui.h"

#include "Install.h"
#include "ui/script/ScriptedUser.h"
#include "ui/suites/Suites.h"
#include "core/Host.h"

#include <algorithm>
#include <cstdio>

namespace tarv::host::ui {
namespace {

std::unique_ptr<Ui>& Current() {
    static std::unique_ptr<Ui> ui;
    return ui;
}

void Install(Host& h) {
    Ui::Reset();
    detail::ResetScriptState();
    detail::BuildSuites();
    detail::InstallViewerEntries(h);
    detail::InstallAlertEntries(h);
    detail::InstallFileDialogEntries(h);
}

const HostModule module("ui", &Install);

} // namespace

Ui::Ui() {
    auto main = std::make_unique<HostWindow>();
    main->name = "viewer";
    mainWindow = main.get();
    windows.push_back(std::move(main));
}

Ui::~Ui() {
    // Dialogs go before the windows and ports that point at them.
    dialogs.clear();
}

Ui& Ui::Get() {
    auto& ui = Current();
    if (!ui) ui.reset(new Ui());
    return *ui;
}

void Ui::Reset() {
    auto& ui = Current();
    ui.reset();
    ui.reset(new Ui());
}

Dialog& DialogOf(TarvRtkDialog handle) {
    return Resolve<Dialog>(handle, ObjKind::Dialog);
}
Item& ItemOf(TarvRtkItem handle) {
    return Resolve<Item>(handle, ObjKind::Item);
}
Item& NukItemOf(TarvNukItem handle) {
    return *Resolve<Face>(handle, ObjKind::NukItem).item;
}
TarvRtkDialog HandleOf(Dialog* d) {
    return ToHandle<TarvRtkDialog>(static_cast<Obj*>(d));
}
TarvRtkItem HandleOf(Item* i) {
    return i && i->HasRtkFace() ? ToHandle<TarvRtkItem>(static_cast<Obj*>(i)) : nullptr;
}
TarvNukItem NukHandleOf(Item* i) {
    return i ? ToHandle<TarvNukItem>(i->nuk) : nullptr;
}

void FreeDialog(Dialog& d) {
    auto& list = Ui::Get().dialogs;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &d; });
    if (it == list.end()) return;
    std::unique_ptr<Dialog> gone = std::move(*it);
    list.erase(it);
    for (auto& w : Ui::Get().windows)
        if (w->dialog == &d) w->dialog = nullptr;
    for (auto& p : Ui::Get().ports)
        if (p->dialog == &d) p->dialog = nullptr;
}

void LogEvent(std::string line) {
    Ui::Get().events.push_back(std::move(line));
}

void ReportFailure(const std::string& what) {
    Ui::Get().failures.push_back(what);
    LogEvent("FAILURE: " + what);
    if (auto& handler = FailureHandler()) {
        handler(what);
    } else {
        std::fprintf(stderr, "tarvix host: %s\n", what.c_str());
    }
}

std::vector<DrawnIcon>* PictureSink(void* context, Rect* clip) {
    if (!context) return nullptr;
    Port* port = nullptr;
    Rect rect;
    if (IsLive(context, ObjKind::Port)) {
        port = &Resolve<Port>(context, ObjKind::Port);
        if (!port->drawing) return nullptr;
        rect = port->clip;
    } else if (IsLive(context, ObjKind::Drawer)) {
        Drawer& d = Resolve<Drawer>(context, ObjKind::Drawer);
        port = d.port;
        rect = d.rect;
    }
    if (!port || !port->sink) return nullptr;
    if (clip) *clip = rect;
    return port->sink;
}

} // namespace tarv::host::ui
