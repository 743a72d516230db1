// The document layer's crypt handlers ("PDModel" entry 115) and the trust handlers of
// "CoreTool" entry 231.
#include "Sig.h"

#include "core/Host.h"

namespace tarv::host::sig {
namespace {

struct State {
    std::vector<CryptHandler> crypt;
    std::vector<TrustHandler> trust;
};

State& S() {
    static State s;
    return s;
}

void RegisterCrypt(TarvCryptHandlerRec* handler, const char* name, const char* uiName) {
    // The size must match exactly, which turns away a record built with another layout before any
    // of its other members is used.
    if (!handler || !name || !*name || handler->size != sizeof(TarvCryptHandlerRec))
        Host::Get().Raise(kTarvCryptErrParameter);
    // A name can be taken only once. A second crypt handler of that name raises, while
    // RegisterTrust answers 0 for the same case and keeps the first.
    for (auto& c : S().crypt)
        if (c.name == name) Host::Get().Raise(kTarvCryptErrDuplicate);
    S().crypt.push_back({name, uiName ? uiName : "", handler});
}

TarvBool32 RegisterTrust(const char* name, TarvTrustHandlerRec* handler) {
    if (!name || !*name || !handler || handler->size != sizeof(TarvTrustHandlerRec))
        Host::Get().Raise(kTarvCryptErrParameter);
    for (auto& t : S().trust)
        if (t.name == name) return 0;
    // The record is kept by address, which UnregisterTrust compares, so the caller must keep it
    // alive and pass the same one to remove it.
    S().trust.push_back({name, handler});
    return 1;
}

TarvBool32 UnregisterTrust(TarvTrustHandlerRec* handler, const char* name, uint32_t) {
    if (!name || !handler) Host::Get().Raise(kTarvCryptErrParameter);
    const size_t before = S().trust.size();
    // Name and record must both match. The sizes before and after tell whether anything went, so
    // an unknown pair answers 0 without raising.
    std::erase_if(S().trust,
                  [&](const TrustHandler& t) { return t.name == name && t.handler == handler; });
    return S().trust.size() != before ? 1 : 0;
}

void Install(Host& h) {
    // Handlers registered with an earlier host are forgotten here.
    S() = State{};
    h.Define<&RegisterCrypt>("PDModel", TarvCryptHandlers::kRegister);
    h.Define<&RegisterTrust>("CoreTool", TarvTrustHandlers::kRegister);
    h.Define<&UnregisterTrust>("CoreTool", TarvTrustHandlers::kUnregister);
}

const HostModule module("crypt and trust handlers", &Install);

} // namespace

const std::vector<CryptHandler>& CryptHandlers() {
    return S().crypt;
}
const std::vector<TrustHandler>& TrustHandlers() {
    return S().trust;
}

} // namespace tarv::host::sig
