// "KsHFT" entry 86: class extenders that plug-ins register with the scripting layer.
#include "Scripting.h"

#include "core/Host.h"
#include "view/View.h"

#include <TarvKsHFT.h>

#include <algorithm>

namespace tarv::host::script {
namespace {

struct Extender {
    TarvKsExtenderProc proc;
    std::string className;
    void* client;
};

struct State {
    bool started = false;
    std::vector<Extender> extenders;
    std::vector<std::string> names;
    std::vector<MethodCall> calls;
};

State& S() {
    static State s;
    return s;
}

TarvBool32 AddExtender(TarvKsExtenderProc proc, const char* className, void* client) {
    if (!S().started) Host::Get().Raise(kTarvKsErrNotStarted);
    if (!proc || !className || !*className) Host::Get().Raise(kTarvKsErrParameter);
    for (const Extender& e : S().extenders)
        if (e.proc == proc && e.className == className) return 0;
    S().extenders.push_back({proc, className, client});
    if (std::find(S().names.begin(), S().names.end(), className) == S().names.end())
        S().names.push_back(className);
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
    h.Define<&AddExtender>("KsHFT", TarvKs::kAddExtender);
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
const std::vector<std::string>& ExtendedClasses() {
    return S().names;
}
const std::vector<MethodCall>& MethodCalls() {
    return S().calls;
}

} // namespace tarv::host::script
