// "KsHFT" entries that run script code for plug-ins: the current context (3), evaluation in
// an object (56) and documents' methods (90); and the watch on closing documents that marks
// their objects dead.
#include "Engine.h"
#include "HostClasses.h"
#include "Scripting.h"

#include "core/Host.h"
#include "pdf/entries/QelHandles.h"

#include <TarvPrefsHFT.h>

namespace tarv::host::script {
namespace {

using namespace engine;

// The document layer's numbered notification before a document's last use ends.
constexpr uint32_t kDocWillClose = 77;

struct State {
    std::vector<MethodCall> calls;
    bool watching = false; // registered for kDocWillClose in this host
};

State& S() {
    static State s;
    return s;
}

extern "C" void DocWillClose(void* doc, void*) {
    try {
        DocumentClosing(static_cast<TarvPDDoc>(doc));
    } catch (...) {
    }
}

TarvKsContext CurrentContext() {
    return &Get();
}

TarvKsBool16 Evaluate(TarvKsContext c, TarvKsObject o, const char* script, TarvKsVal result) {
    Context& cx = Check(c);
    CheckObject(o);
    CheckCell(result);
    if (!script) Fail();
    Event event{};
    const bool own = EventOf(o, event);
    if (own) cx.events.push_back(event);
    const bool ok = SafeRun(script, "evaluate", o);
    StoreCell(result);
    if (own) cx.events.pop_back();
    return ok ? 1 : 0;
}

TarvBool32 CallDocMethod(void* document, const char* method, int32_t count,
                         const char* const* arguments) {
    if (!Started()) Host::Get().Raise(kTarvKsErrNotStarted);
    if (!document || !method || !*method || count < 0 || (count > 0 && !arguments)) Fail();
    auto doc = static_cast<TarvPDDoc>(document);
    pdf::PDRec(doc); // raises for one that is not open
    MethodCall call{document, method, {}};
    for (int32_t i = 0; i < count; ++i)
        call.arguments.push_back(arguments[i] ? arguments[i] : "");
    S().calls.push_back(call);
    return RunDocMethod(doc, call.method, call.arguments) ? 1 : 0;
}

void Install(Host& h) {
    S() = State{};
    h.Define<&CurrentContext>("KsHFT", TarvKs::kCurrentContext);
    h.Define<&Evaluate>("KsHFT", TarvKs::kEvaluate);
    h.Define<&CallDocMethod>("KsHFT", TarvKs::kCallDocMethod);
}

const HostModule module("KsHFT runs", &Install);

} // namespace

void WatchDocumentCloses() {
    if (S().watching) return;
    Host& h = Host::Get();
    Table* view = h.Find("TarvView");
    if (!view) return;
    S().watching = true;
    TarvEntry<TarvNotify::RegisterProc>(view->Hft(), TarvNotify::kRegister)(
        kDocWillClose, 0, reinterpret_cast<TarvCallback>(&DocWillClose), nullptr);
}

const std::vector<MethodCall>& MethodCalls() {
    return S().calls;
}

} // namespace tarv::host::script
