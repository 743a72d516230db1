// The command facility: "TarvViewUserInterface" entries 560 to 577.
#include "Commands.h"

#include "ViewerDocs.h"
#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvUiViewer.h>

#include <TarvViewsHFT.h>

#include <map>
#include <memory>
#include <set>

namespace tarv::host::view {
namespace {

std::map<std::string, HostCommandType>& HostTypes() {
    static std::map<std::string, HostCommandType> types;
    return types;
}

struct State {
    std::map<TarvAtom, TarvCommandHandlerRec*> types; // the plug-ins'
    std::set<TarvCommandRec*> live;
    std::map<void*, unsigned> stateChanges; // viewer documents shown anew
    std::map<TarvAtom, TarvCommandRec*> globals;
    State() = default;
    State& operator=(State&&) = default;
    // Commands still live when the process ends (the viewer's global commands) go with it.
    ~State() {
        for (TarvCommandRec* c : live) delete c;
    }
};

State& S() {
    static State s;
    return s;
}

[[noreturn]] void Fail() {
    Host::Get().Raise(kTarvViewsErrParameter);
}

TarvCommandRec& Rec(TarvCommand c) {
    if (!c || !S().live.count(c)) Fail();
    return *c;
}

const HostCommandType* HostTypeOf(TarvAtom type) {
    const char* name = Host::Get().AtomName(type);
    if (!name) return nullptr;
    auto it = HostTypes().find(name);
    return it == HostTypes().end() ? nullptr : &it->second;
}

template <class F> F Slot(TarvProc p) {
    return reinterpret_cast<F>(p);
}

// A cabinet the command keeps.
TarvCab NewCabinet() {
    return cab::Handle(cab::HostHeld(cab::NewCab()));
}

// A deep copy that keeps the typed pointers (without their destroy procedures: they stay the
// caller's), as a command's cabinets hand them on.
cab::Cab* CopyKeepingPointers(const cab::Cab& from) {
    cab::Cab* to = cab::NewCab();
    for (const auto& e : from.entries) {
        cab::Value v;
        if (e.value.type == kTarvCabPointer) {
            v = e.value;
            v.destroy = nullptr;
        } else if (e.value.type == kTarvCabCab && e.value.cab) {
            v.type = kTarvCabCab;
            v.cab = CopyKeepingPointers(*e.value.cab);
        } else {
            v = cab::CopyValue(e.value);
        }
        cab::Put(*to, e.key.c_str(), v);
    }
    return to;
}

void Replace(TarvCab& into, TarvCab from) {
    cab::DestroyCab(&cab::Resolve(into), true);
    into = from ? cab::Handle(cab::HostHeld(CopyKeepingPointers(cab::Resolve(from))))
                : NewCabinet();
}

TarvBool32 RegisterType(TarvAtom type, TarvCommandHandlerRec* handler) {
    if (!handler || handler->size < sizeof(TarvCommandHandlerRec)) Fail();
    if (HostTypeOf(type) || S().types.count(type)) return 0;
    S().types[type] = handler;
    return 1;
}

TarvCommand New(TarvAtom type) {
    TarvCommandHandlerRec* handler = nullptr;
    if (!HostTypeOf(type)) {
        auto it = S().types.find(type);
        if (it == S().types.end()) return nullptr;
        handler = it->second;
        if (handler->available &&
            !Slot<TarvCommandAvailableProc>(handler->available)(handler))
            return nullptr;
    }
    auto* c = new TarvCommandRec;
    c->type = type;
    c->handler = handler;
    c->params = NewCabinet();
    c->config = NewCabinet();
    c->inputs = NewCabinet();
    c->data = NewCabinet();
    S().live.insert(c);
    if (handler && handler->created) Slot<TarvCommandNotifyProc>(handler->created)(c);
    return c;
}

void SetParams(TarvCommand c, TarvCab cab) {
    TarvCommandRec& r = Rec(c);
    if (r.handler && r.handler->setParams) {
        Slot<TarvCommandCabProc>(r.handler->setParams)(c, cab);
        return;
    }
    Replace(r.params, cab);
}

void SetConfig(TarvCommand c, TarvCab cab) {
    TarvCommandRec& r = Rec(c);
    if (!cab) return;
    cab::Cab& from = cab::Resolve(cab);
    for (const auto& e : from.entries)
        cab::Put(cab::Resolve(r.config), e.key.c_str(), cab::CopyValue(e.value));
}

void SetInputs(TarvCommand c, TarvCab cab) {
    TarvCommandRec& r = Rec(c);
    if (!cab) return;
    cab::Cab& from = cab::Resolve(cab);
    cab::Cab& to = cab::Resolve(r.inputs);
    cab::Cab* copy = CopyKeepingPointers(from);
    for (auto& e : copy->entries) {
        cab::Put(to, e.key.c_str(), e.value);
        e.value = cab::Value{}; // moved
    }
    cab::DestroyCab(copy, true);
}

int32_t RunUI(TarvCommand c) {
    TarvCommandRec& r = Rec(c);
    if (const HostCommandType* t = HostTypeOf(r.type)) return t->runUI ? t->runUI(r) : 0;
    if (r.handler && r.handler->showDialog)
        return Slot<TarvCommandStatusProc>(r.handler->showDialog)(c) == kTarvCommandDone ? 0 : 1;
    return 0;
}

int32_t Run(TarvCommand c) {
    TarvCommandRec& r = Rec(c);
    if (const HostCommandType* t = HostTypeOf(r.type)) return t->run ? t->run(r) : kTarvCommandFailed;
    if (r.handler && r.handler->run) return Slot<TarvCommandStatusProc>(r.handler->run)(c);
    return kTarvCommandFailed;
}

void Finish(TarvCommand c) {
    TarvCommandRec& r = Rec(c);
    if (const HostCommandType* t = HostTypeOf(r.type); t && t->finish) t->finish(r);
    if (r.handler && r.handler->reset) Slot<TarvCommandStatusProc>(r.handler->reset)(c);
}

void Destroy(TarvCommand c) {
    TarvCommandRec& r = Rec(c);
    for (auto it = S().globals.begin(); it != S().globals.end(); ++it)
        if (it->second == c) {
            S().globals.erase(it);
            break;
        }
    if (r.handler && r.handler->destroyed) Slot<TarvCommandNotifyProc>(r.handler->destroyed)(c);
    for (TarvCab cab : {r.params, r.config, r.inputs, r.data})
        cab::DestroyCab(&cab::Resolve(cab), true);
    S().live.erase(c);
    delete c;
}

TarvCab GetCabinet(TarvCommand c, int32_t which) {
    TarvCommandRec& r = Rec(c);
    switch (which) {
    case 0: return r.params;
    case 1: return r.config;
    case 2: return r.inputs;
    case 3: return r.data;
    default: Fail();
    }
}

TarvBool32 TypeRegistered(TarvAtom type) {
    if (HostTypeOf(type) || S().types.count(type)) return 1;
    // A plug-in's type may be made on demand when it is looked up.
    for (auto& [atom, handler] : S().types)
        if (handler->typeAsked) Slot<TarvCommandTypeAskedProc>(handler->typeAsked)(handler, type);
    return S().types.count(type) ? 1 : 0;
}

void GetProps(TarvCommand c, TarvCab out) {
    TarvCommandRec& r = Rec(c);
    if (!out) Fail();
    if (r.handler && r.handler->getProps) Slot<TarvCommandCabProc>(r.handler->getProps)(c, out);
}

void GetParams(TarvCommand c, TarvCab out) {
    TarvCommandRec& r = Rec(c);
    if (!out) Fail();
    if (r.handler && r.handler->getParams) {
        Slot<TarvCommandCabProc>(r.handler->getParams)(c, out);
        return;
    }
    cab::Cab& to = cab::Resolve(out);
    cab::MakeEmpty(to);
    for (const auto& e : cab::Resolve(r.params).entries)
        cab::Put(to, e.key.c_str(), cab::CopyValue(e.value));
}


void RegisterGlobal(TarvCommand c) {
    TarvCommandRec& r = Rec(c);
    auto it = S().globals.find(r.type);
    if (it != S().globals.end() && it->second != c) {
        TarvCommandRec* old = it->second;
        S().globals.erase(it);
        Destroy(old);
    }
    S().globals[r.type] = c;
}

// The viewer shows a command under its type's name.
void GetName(TarvCommand c, TarvText name) {
    TarvCommandRec& r = Rec(c);
    const char* type = Host::Get().AtomName(r.type);
    if (!text::IsText(name) || !type) Fail();
    text::SetUnits(name, text::FromUTF8(type));
}

TarvCommand FindGlobal(TarvAtom type) {
    auto it = S().globals.find(type);
    return it == S().globals.end() ? nullptr : it->second;
}

} // namespace

void AskCommandTypes(TarvAtom type) {
    std::vector<TarvCommandHandlerRec*> handlers;
    for (auto& [atom, handler] : S().types) handlers.push_back(handler);
    for (TarvCommandHandlerRec* handler : handlers)
        if (handler->typeAsked) Slot<TarvCommandTypeAskedProc>(handler->typeAsked)(handler, type);
}

std::vector<std::string> RegisteredCommandTypes() {
    std::vector<std::string> names;
    for (auto& [atom, handler] : S().types)
        if (const char* name = Host::Get().AtomName(atom)) names.emplace_back(name);
    return names;
}

namespace {

void DocStateChanged(void* doc, int32_t) {
    ++S().stateChanges[doc];
}

void Install(Host& h) {
    for (TarvCommandRec* c : S().live)
        delete c; // their cabinets went with the old host
    S() = State{};
    using namespace TarvCommands;
    const char* t = "TarvViewUserInterface";
    h.Define<&RegisterType>(t, kRegisterType);
    h.Define<&New>(t, kNew);
    h.Define<&SetParams>(t, kSetParams);
    h.Define<&SetConfig>(t, kSetConfig);
    h.Define<&SetInputs>(t, kSetInputs);
    h.Define<&RunUI>(t, kRunUI);
    h.Define<&Run>(t, kRun);
    h.Define<&Finish>(t, kFinish);
    h.Define<&Destroy>(t, kDestroy);
    h.Define<&GetCabinet>(t, kGetCabinet);
    h.Define<&TypeRegistered>(t, kTypeRegistered);
    h.Define<&DocStateChanged>(t, kDocStateChanged);
    h.Define<&GetProps>(t, kGetProps);
    h.Define<&GetParams>(t, kGetParams);
    h.Define<&RegisterGlobal>(t, kRegisterGlobal);
    h.Define<&FindGlobal>(t, kFindGlobal);
    h.Define<&GetName>(t, kGetName);
}

const HostModule module("TarvViewUserInterface commands", &Install);

} // namespace

void AddHostCommandType(const std::string& name, HostCommandType type) {
    HostTypes()[name] = std::move(type);
}

size_t LiveCommands() {
    return S().live.size();
}

namespace {

bool PropertyTrue(TarvCab props, const char* key) {
    const cab::Entry* e = cab::Find(cab::Resolve(props), key);
    return e && e->value.type == kTarvCabBool && e->value.i != 0;
}

bool ModalWindowOpen() {
    Table* viewer = Host::Get().Find("TarvView");
    return viewer && TarvEntry<TarvUiView::ModalOpenProc>(viewer->Hft(), TarvUiView::kModalOpen)() != 0;
}

} // namespace

int32_t FireURLCommand(const std::string& name, const std::vector<std::pair<std::string, std::string>>& params) {
    const TarvAtom type = Host::Get().Atom(name.c_str());
    AskCommandTypes(type);
    TarvCommand c = FindGlobal(type);
    if (!c) return -1;
    TarvCab props = NewCabinet();
    GetProps(c, props);
    const bool allowed = PropertyTrue(props, "IsURLCommand") && (!ModalWindowOpen() || PropertyTrue(props, "FireWhenModal"));
    cab::DestroyCab(&cab::Resolve(props), true);
    if (!allowed) return -1;
    TarvCab in = NewCabinet();
    for (const auto& [key, value] : params) {
        cab::Value v;
        v.type = kTarvCabString;
        v.block = text::HostCopy(value);
        cab::Put(cab::Resolve(in), key.c_str(), v);
    }
    SetParams(c, in);
    cab::DestroyCab(&cab::Resolve(in), true);
    return Run(c);
}

} // namespace tarv::host::view
