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

void Install(Host& h) {
    Registered().clear();
    h.Define<&Register>("TarvView", TarvNotify::kRegister);
}

const HostModule module("TarvView notifications", &Install);

} // namespace

void Send(uint32_t number, void* args) {
    // A handler may register further handlers: walk a copy.
    std::vector<Handler> handlers = Registered();
    for (auto& h : handlers)
        if (h.number == number) TarvCallbackProc<TarvNotifyProc>(h.callback)(args, h.client);
}

unsigned Handlers(uint32_t number) {
    unsigned n = 0;
    for (auto& h : Registered())
        n += h.number == number;
    return n;
}

} // namespace tarv::host::notify
