// "KsHFT" entries of classes, errors, arguments and events: context callbacks (85), class
// extenders (86, 87), script errors (88), argument parsing (92), events (96 to 98, 102),
// documents' objects (111) and path extensions (154); and the layer's start.
#include "Engine.h"
#include "HostClasses.h"
#include "Scripting.h"

#include "cab/Cabinets.h"
#include "core/Host.h"
#include "fs/FileSystem.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"
#include "view/View.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tarv::host::script {
namespace {

using namespace engine;

struct Extender {
    TarvKsExtenderProc proc;
    std::string className;
    void* client;
};

struct ContextProcs {
    TarvKsContextProc init, term;
};

struct State {
    bool started = false;
    std::vector<Extender> extenders;
    std::vector<std::string> names;
    std::vector<ContextProcs> contextProcs;
};

State& S() {
    static State s;
    return s;
}

void RunInit(TarvKsContextProc init) {
    Context& cx = Get();
    BeginScope();
    try {
        init(&cx);
    } catch (...) {
    }
    EndScope();
}

TarvBool32 AddContextProcs(TarvKsContextProc init, TarvKsContextProc term) {
    if (!S().started) Host::Get().Raise(kTarvKsErrNotStarted);
    if (!init && !term) Fail();
    S().contextProcs.push_back({init, term});
    // A context that runs already is told at once; otherwise the init runs when the context
    // is made, on the layer's first use.
    if (init && Exists()) RunInit(init);
    return 1;
}

TarvBool32 AddExtender(TarvKsExtenderProc proc, const char* className, void* client) {
    if (!S().started) Host::Get().Raise(kTarvKsErrNotStarted);
    if (!proc || !className || !*className) Fail();
    for (const Extender& e : S().extenders)
        if (e.proc == proc && e.className == className) return 0;
    S().extenders.push_back({proc, className, client});
    if (std::find(S().names.begin(), S().names.end(), className) == S().names.end())
        S().names.push_back(className);
    return 1;
}

void SetClassName(TarvKsContext c, TarvKsObject o, const char* className) {
    Check(c);
    CheckObject(o);
    if (!className || !*className) Fail();
    PushObject(o);
    SetClass(-1, className);
    duk_pop(Get().duk);
    ExtendObject(o, className);
}

TarvKsBool16 RaiseScriptError(TarvKsObject, const char*, TarvKsObject, uint32_t code,
                              const char* message) {
    RaiseError(code, message);
    return 0;
}

// The value of a descriptor row on the stack top; false (nothing pushed) when it is absent.
bool PushArgument(duk_idx_t args, bool named, const char* name, duk_uarridx_t index) {
    duk_context* d = Get().duk;
    if (named) {
        duk_get_prop_index(d, args, 0);
        duk_push_string(d, name);
        SafeGet();
    } else {
        duk_dup(d, args);
        duk_push_uint(d, index);
        SafeGet();
    }
    if (duk_is_undefined(d, -1)) {
        duk_pop(d);
        return false;
    }
    return true;
}

// Stores the value on the stack top (popped) by the row's type; false when it does not fit.
bool StoreArgument(const TarvKsArgDesc& row) {
    duk_context* d = Get().duk;
    bool ok = true;
    switch (row.type) {
    case kTarvKsArgBool:
        if (row.destination)
            *static_cast<TarvKsBool16*>(row.destination) = duk_to_boolean(d, -1) ? 1 : 0;
        break;
    case kTarvKsArgNumber: {
        SafeToNumber();
        double n = duk_get_number_default(d, -1, NAN);
        ok = !std::isnan(n);
        if (ok && row.destination) *static_cast<double*>(row.destination) = n;
        break;
    }
    case kTarvKsArgObject:
        ok = duk_is_object(d, -1) || duk_is_null(d, -1);
        if (ok && row.destination) *static_cast<TarvKsObject*>(row.destination) = HandleAt(-1);
        break;
    case kTarvKsArgString:
    case kTarvKsArgText: {
        ok = !duk_is_object(d, -1) || duk_is_string(d, -1);
        if (!ok || !SafeToString()) {
            ok = false;
            break;
        }
        duk_size_t n = 0;
        const char* s = duk_get_lstring(d, -1, &n);
        if (!row.destination) break;
        if (row.type == kTarvKsArgString)
            *static_cast<const char**>(row.destination) = KeepString(osutil::SecretBytes(s, n));
        else
            *static_cast<TarvText*>(row.destination) =
                text::NewText(text::FromUTF8(std::string_view(s, n)));
        break;
    }
    default:
        ok = false;
    }
    duk_pop(d);
    return ok;
}

TarvKsBool16 ParseArgs(TarvKsArgDesc* desc, TarvKsContext c, TarvKsObject args, uint32_t* code,
                       const char** text) {
    Context& cx = Check(c);
    if (!desc || !code || !text) Fail();
    *code = 0;
    *text = nullptr;
    duk_context* d = cx.duk;
    const duk_idx_t top = duk_get_top(d);
    if (args)
        PushObject(&CheckObject(args));
    else
        duk_push_array(d);
    const duk_idx_t list = duk_get_top(d) - 1;
    bool named = false;
    if (duk_get_length(d, list) == 1) {
        duk_get_prop_index(d, list, 0);
        named = duk_is_object(d, -1) && !duk_is_array(d, -1) && !duk_is_function(d, -1) &&
                ClassOf(-1) == "Object";
        duk_pop(d);
    }
    for (duk_uarridx_t i = 0; desc[i].name; ++i) {
        const TarvKsArgDesc& row = desc[i];
        if (!PushArgument(list, named, row.name, i)) {
            if (row.flags & kTarvKsArgOptional) continue;
            *code = kTarvKsScriptMissingArg;
        } else if (StoreArgument(row)) {
            continue;
        } else {
            *code = kTarvKsScriptBadArg;
        }
        *text = row.name;
        duk_set_top(d, top);
        return 0;
    }
    duk_set_top(d, top);
    return 1;
}

void DestroyEventCab(TarvKsObject o) {
    PushObject(o);
    auto* c = static_cast<TarvCab>(GetHidden(-1, "\xFF"
                                                 "tarvPrivate:Event"));
    duk_pop(Get().duk);
    if (c && cab::IsLive(c)) cab::DestroyCab(&cab::Resolve(c));
}

TarvKsObject NewEvent(TarvKsContext c, int32_t) {
    Context& cx = Check(c);
    duk_push_object(cx.duk);
    SetClass(-1, "Event");
    TarvKsObjectRec* h = HandleAt(-1);
    SetHidden(-1,
              "\xFF"
              "tarvPrivate:Event",
              cab::Handle(cab::NewCab()));
    h->finalizer = &DestroyEventCab;
    Retain(h);
    duk_pop(cx.duk);
    return h;
}

void PushEventEntry(TarvKsObject o) {
    Event e{};
    if (!EventOf(&CheckObject(o), e)) Fail();
    e.object = o;
    Get().events.push_back(e);
}
void PopEventEntry() {
    Context& cx = Get();
    if (cx.events.empty()) Fail();
    TarvKsObjectRec* o = cx.events.back().object;
    cx.events.pop_back();
    if (o && cx.live.count(o)) Release(o);
}

bool OneOf(const Event& e, const TarvAtom* pairs) {
    for (size_t i = 0; pairs[i] != kTarvNullAtom || pairs[i + 1] != kTarvNullAtom; i += 2)
        if (pairs[i] == e.type && pairs[i + 1] == e.name) return true;
    return false;
}

// Flag 1 asks the whole chain: a script the console ran from within a page's event is that
// page's as well.
TarvKsBool16 CheckEvent(TarvKsContext c, const TarvAtom* pairs, int32_t flag) {
    Context& cx = Check(c);
    if (!pairs) Fail();
    if (cx.events.empty() || !OneOf(cx.events.back(), pairs)) return 0;
    if (flag == 1)
        for (const Event& e : cx.events)
            if (!OneOf(e, pairs)) return 0;
    return 1;
}

TarvKsObject DocObject(TarvPDDoc doc) {
    if (!doc) Fail();
    return DocumentObject(doc);
}

TarvKsBool16 HasExtension(TarvPath path, TarvFileSys, const char* extension) {
    if (!path || !extension) Fail();
    const std::string name = fs::NameOf(fs::PathRec(path).path);
    const std::string ext = std::string(".") + extension;
    if (name.size() <= ext.size()) return 0;
    return std::equal(ext.rbegin(), ext.rend(), name.rbegin(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      })
               ? 1
               : 0;
}

void Install(Host& h) {
    S() = State{};
    h.Define<&AddContextProcs>("KsHFT", TarvKs::kAddContextProcs);
    h.Define<&AddExtender>("KsHFT", TarvKs::kAddExtender);
    h.Define<&SetClassName>("KsHFT", TarvKs::kSetClassName);
    h.Define<&RaiseScriptError>("KsHFT", TarvKs::kRaiseError);
    h.Define<&ParseArgs>("KsHFT", TarvKs::kParseArgs);
    h.Define<&NewEvent>("KsHFT", TarvKs::kNewEvent);
    h.Define<&PushEventEntry>("KsHFT", TarvKs::kPushEvent);
    h.Define<&PopEventEntry>("KsHFT", TarvKs::kPopEvent);
    h.Define<&CheckEvent>("KsHFT", TarvKs::kCheckEvent);
    h.Define<&DocObject>("KsHFT", TarvKs::kDocObject);
    h.Define<&HasExtension>("KsHFT", TarvKs::kHasExtension);
}

const HostModule module("KsHFT classes", &Install);

} // namespace

void ExtendObject(TarvKsObject o, const std::string& className) {
    std::vector<Extender> list = S().extenders;
    for (const Extender& e : list) {
        if (e.className != className) continue;
        try {
            e.proc(o, e.client);
        } catch (...) {
        }
    }
}

size_t StartScripting() {
    if (S().started) return 0;
    S().started = true;
    return view::SendNamed(kTarvScriptingStarted);
}

void RunContextInits() {
    std::vector<ContextProcs> procs = S().contextProcs;
    for (const ContextProcs& p : procs)
        if (p.init) RunInit(p.init);
}

bool ContextRunning() {
    return Exists();
}

void StopScripting() {
    if (!Exists()) return;
    std::vector<ContextProcs> procs = S().contextProcs;
    for (const ContextProcs& p : procs)
        if (p.term) {
            try {
                p.term(&Get());
            } catch (...) {
            }
        }
    Destroy(true);
}

bool Started() {
    return S().started;
}
const std::vector<std::string>& ExtendedClasses() {
    return S().names;
}

} // namespace tarv::host::script
