// "KsHFT" entry 86: objects that plug-ins add to the scripting layer's global scope.
#include "Scripting.h"

#include "core/Host.h"
#include "view/View.h"

#include <TarvKsHFT.h>

#include <algorithm>

namespace tarv::host::script {
namespace {

struct Object {
    std::string name;
    TarvKsObjectInitProc init;
    void* client;
};

struct State {
    bool started = false;
    std::vector<Object> objects;
    std::vector<std::string> names;
    std::vector<MethodCall> calls;
};

State& S() {
    static State s;
    return s;
}

TarvBool32 AddObject(const char* name, TarvKsObjectInitProc init, void* client) {
    if (!S().started) Host::Get().Raise(kTarvKsErrNotStarted);
    if (!name || !*name) Host::Get().Raise(kTarvKsErrParameter);
    auto& names = S().names;
    if (std::find(names.begin(), names.end(), name) != names.end()) return 0;
    S().objects.push_back({name, init, client});
    names.push_back(name);
    return 1;
}

TarvBool32 CallDocMethod(void* document, const char* method, int32_t count,
                         const char* const* arguments) {
    if (!S().started) Host::Get().Raise(kTarvKsErrNotStarted);
    if (!document || !method || !*method || count < 0 || (count > 0 && !arguments))
        Host::Get().Raise(kTarvKsErrParameter);
    MethodCall call{document, method, {}};
    for (int32_t i = 0; i < count; ++i)
        call.arguments.push_back(arguments[i] ? arguments[i] : "");
    S().calls.push_back(std::move(call));
    return 1;
}

void Install(Host& h) {
    S() = State{};
    h.Define<&AddObject>("KsHFT", TarvKs::kAddObject);
    h.Define<&CallDocMethod>("KsHFT", TarvKs::kCallDocMethod);
}

const HostModule module("KsHFT objects", &Install);

} // namespace

size_t StartScripting() {
    if (S().started) return 0;
    S().started = true;
    return view::SendNamed(kTarvScriptingStarted);
}

bool Started() {
    return S().started;
}
const std::vector<std::string>& Objects() {
    return S().names;
}
const std::vector<MethodCall>& MethodCalls() {
    return S().calls;
}

} // namespace tarv::host::script
