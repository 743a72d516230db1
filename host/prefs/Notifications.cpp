#include "Notifications.h"

#include "core/Host.h"

#include <TarvPrefsHFT.h>

#include <vector>

namespace tarv::host::notify {
namespace {

struct Handler {
    uint32_t number;
    TarvCallback callback;
    void* client;
};

std::vector<Handler>& Registered() {
    static std::vector<Handler> handlers;
    return handlers;
}

void Register(uint32_t number, TarvExtensionID, TarvCallback cb, void* client) {
    if (!cb) Host::Get().Raise(0x40000001);
    Registered().push_back({number, cb, client});
}

void Unregister(uint32_t number, TarvCallback cb, void* client) {
    auto& all = Registered();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->number == number && it->callback == cb && it->client == client) {
            all.erase(it);
            return;
        }
}

struct IdleProc {
    TarvCallback callback;
    void* client;
    uint32_t period;
};

std::vector<IdleProc>& Idle() {
    static std::vector<IdleProc> procs;
    return procs;
}

void RegisterIdle(TarvCallback cb, void* client, uint32_t period) {
    if (!cb) Host::Get().Raise(0x40000001);
    Idle().push_back({cb, client, period});
}

void UnregisterIdle(TarvCallback cb, void* client) {
    auto& all = Idle();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->callback == cb && it->client == client) {
            all.erase(it);
            return;
        }
}

void Install(Host& h) {
    Registered().clear();
    Idle().clear();
    h.Define<&Register>("TarvView", TarvNotify::kRegister);
    h.Define<&Unregister>("TarvView", TarvNotify::kUnregister);
    h.Define<&RegisterIdle>("TarvView", TarvIdle::kRegister);
    h.Define<&UnregisterIdle>("TarvView", TarvIdle::kUnregister);
}

const HostModule module("TarvView notifications", &Install);

} // namespace

void Send(uint32_t number, void* args) {
    // A handler may register further handlers: walk a copy.
    std::vector<Handler> handlers = Registered();
    for (auto& h : handlers)
        if (h.number == number) TarvCallbackProc<TarvNotifyProc>(h.callback)(args, h.client);
}

unsigned RunIdle() {
    // A procedure may unregister itself or others: run those still registered.
    std::vector<IdleProc> procs = Idle();
    unsigned ran = 0;
    for (auto& p : procs) {
        bool still = false;
        for (auto& q : Idle())
            still |= q.callback == p.callback && q.client == p.client;
        if (!still) continue;
        TarvCallbackProc<TarvIdleProc>(p.callback)(p.client);
        ++ran;
    }
    return ran;
}

unsigned IdleProcs() {
    return static_cast<unsigned>(Idle().size());
}

unsigned Handlers(uint32_t number) {
    unsigned n = 0;
    for (auto& h : Registered())
        n += h.number == number;
    return n;
}

} // namespace tarv::host::notify
