// Named notifications: "TarvView" entries 564 and 565.
#include "View.h"

#include "core/Host.h"
#include "prefs/Notifications.h"

#include <TarvViewNotifyHFT.h>

#include <algorithm>

namespace tarv::host::view {
namespace {

// Keeps the viewer's named notification registrations in one shared list, in order of
// registration. Plug-ins add and remove entries through the two table entries that Install
// defines, and the host calls them with SendNamed. Each entry gets an id of its own, because name,
// procedure and client may all repeat.
struct Registration {
    uint64_t id;
    std::string name;
    TarvProc proc;
    void* client;
};

struct State {
    std::vector<Registration> regs;
    std::vector<std::string> log;
    uint64_t nextId = 1;
};

State& S() {
    static State s;
    return s;
}

void RegisterNamed(const char* name, TarvProc proc, void* client) {
    if (!name || !proc) Host::Get().Raise(kTarvViewErrParameter);
    S().regs.push_back({S().nextId++, name, proc, client});
    S().log.push_back(std::string("+") + name);
}

// Takes out the first entry that matches in all three values, so a procedure registered twice
// stays registered once. Without a match nothing changes and nothing is logged.
void UnregisterNamed(const char* name, TarvProc proc, void* client) {
    if (!name || !proc) Host::Get().Raise(kTarvViewErrParameter);
    auto& regs = S().regs;
    auto it = std::find_if(regs.begin(), regs.end(), [&](const Registration& r) {
        return r.name == name && r.proc == proc && r.client == client;
    });
    if (it == regs.end()) return;
    regs.erase(it);
    S().log.push_back(std::string("-") + name);
}

void Install(Host& h) {
    S() = State{};
    h.Define<&RegisterNamed>("TarvView", TarvViewNotify::kRegisterNamed);
    h.Define<&UnregisterNamed>("TarvView", TarvViewNotify::kUnregisterNamed);
}

const HostModule module("TarvView named notifications", &Install);

} // namespace

size_t SendNamed(const std::string& name, void* args) {
    // The ids are collected first because a procedure may register or unregister and so move the
    // vector's elements. With ids 1, 2 and 3, if the first procedure unregisters 2, the search for
    // 2 fails and the answer is 2.
    std::vector<uint64_t> ids;
    for (auto& r : S().regs)
        if (r.name == name) ids.push_back(r.id);
    size_t n = 0;
    for (uint64_t id : ids) {
        auto& regs = S().regs;
        auto it = std::find_if(regs.begin(), regs.end(),
                               [&](const Registration& r) { return r.id == id; });
        if (it == regs.end()) continue;
        // A copy, since the procedure may erase its own entry.
        Registration r = *it;
        reinterpret_cast<TarvNamedNotifyProc>(r.proc)(args, r.client);
        ++n;
    }
    return n;
}

size_t NamedHandlers(const std::string& name) {
    return static_cast<size_t>(std::count_if(
        S().regs.begin(), S().regs.end(), [&](const Registration& r) { return r.name == name; }));
}

const std::vector<std::string>& NamedLog() {
    return S().log;
}

void SendNumbered(uint32_t number, void* args) {
    notify::Send(number, args);
}

unsigned NumberedHandlers(uint32_t number) {
    return notify::Handlers(number);
}

} // namespace tarv::host::view
