// Script dates through the scripting layer: the host's scripting table unless a test sets
// another layer.
#include "KsDate.h"

#include "CaughtFailure.h"
#include "CHxCab.h"
#include "HostAccess.h"
#include "PDFDate.h"
#include "miEStr.h"

#include "HostFrame.h"
#include "HxUtil/Exception.h"

#include <TarvKsHFT.h>

#include <array>
#include <vector>

namespace KsDate {
namespace {

Layer*& Chosen() {
    static Layer* layer = nullptr;
    return layer;
}

// The layer's failure as the script-layer exception.
[[noreturn]] void LayerFailed() {
    throw HxUtil::CErr("CKsExceptions", 29);
}

// Runs one scripting-table call in a host frame; a host error is the layer's failure.
template <class Body> auto Ks(Body&& body) {
    using Result = std::invoke_result_t<Body&>;
    if (!gKsHFT.hft) LayerFailed();
    return WithHostFrame(body, [](uint32_t) -> Result { LayerFailed(); });
}
template <class F> F Entry(TarvKs::Entry n) {
    return HostEntry<F>(gKsHFT, n);
}

// The host's scripting table.  The objects the conversion makes are given back when its
// context ends; the Date stays reachable through the cell it was stored in.
class TableLayer : public Layer {
public:
    Context BeginContext() override {
        return Ks([] {
            TarvKsContext c = Entry<TarvKs::CurrentContextProc>(TarvKs::kCurrentContext)();
            Entry<TarvKs::ContextCallProc>(TarvKs::kBeginCallback)(c);
            return static_cast<Context>(c);
        });
    }
    Object NewObject(Context context) override {
        return Keep(Ks([&] {
            return Entry<TarvKs::NewEventProc>(TarvKs::kNewEvent)(Ctx(context), 0);
        }));
    }
    TarvCab EventCabinet(Object object) override {
        return Ks([&] {
            return static_cast<TarvCab>(
                Entry<TarvKs::GetPrivateProc>(TarvKs::kGetPrivate)(Obj(object), "Event"));
        });
    }
    Object Evaluate(Context context, Object object, const char* script) override {
        return Keep(Ks([&]() -> TarvKsObject {
            TarvKsVal v = Entry<TarvKs::NewValueProc>(TarvKs::kNewValue)(Ctx(context), 1);
            if (!Entry<TarvKs::EvaluateProc>(TarvKs::kEvaluate)(Ctx(context), Obj(object), script,
                                                                v))
                return nullptr;
            return Entry<TarvKs::ToObjectProc>(TarvKs::kToObject)(v, 0);
        }));
    }
    void CallMethod(Object object, const char* method, double argument) override {
        bool ok = Ks([&] {
            TarvKsContext c = Entry<TarvKs::ObjectContextProc>(TarvKs::kObjectContext)(Obj(object));
            TarvKsVal a = Entry<TarvKs::NewValueProc>(TarvKs::kNewValue)(c, 1);
            Entry<TarvKs::SetDoubleProc>(TarvKs::kSetDouble)(a, argument);
            TarvKsObject args = Entry<TarvKs::NewArrayProc>(TarvKs::kNewArray)(c, &a, 1, 0);
            TarvKsVal result = Entry<TarvKs::NewValueProc>(TarvKs::kNewValue)(c, 1);
            bool called = Entry<TarvKs::CallMethodProc>(TarvKs::kCallMethod)(Obj(object), method,
                                                                             args, result) != 0;
            Entry<TarvKs::ObjectProc>(TarvKs::kReleaseObject)(args);
            return called;
        });
        if (!ok) LayerFailed();
    }
    void Store(Cell out, Object value) override {
        Ks([&] {
            Entry<TarvKs::SetObjectProc>(TarvKs::kSetObject)(static_cast<TarvKsVal>(out),
                                                             Obj(value));
        });
    }
    void EndContext(Context context) override {
        std::vector<TarvKsObject> made;
        made.swap(made_);
        Ks([&] {
            for (TarvKsObject o : made) Entry<TarvKs::ObjectProc>(TarvKs::kReleaseObject)(o);
            Entry<TarvKs::ContextCallProc>(TarvKs::kEndCallback)(Ctx(context));
        });
    }

private:
    static TarvKsContext Ctx(Context c) { return static_cast<TarvKsContext>(c); }
    static TarvKsObject Obj(Object o) { return static_cast<TarvKsObject>(o); }
    Object Keep(TarvKsObject o) {
        if (o) made_.push_back(o);
        return o;
    }
    std::vector<TarvKsObject> made_;
};

Layer& Current() {
    static TableLayer table;
    return Chosen() ? *Chosen() : table;
}

constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

void ReplaceAll(miEStr* value, const char* what, const char* with) {
    miEStrHolder pattern, replacement;
    miEStrHolderAssign(pattern, what);
    miEStrHolderAssign(replacement, with);
    miEStrReplaceAll(value, pattern.value, replacement.value);
}

// Ends the context however the conversion leaves.
struct ContextScope {
    Layer& layer;
    Context context;
    ~ContextScope() {
        try {
            layer.EndContext(context);
        } catch (...) {
            LogCaughtFailure("KsDate", __LINE__, "ending the script context");
        }
    }
};

// The event of the evaluation: an internal execution.  The cabinet stays the layer's.
void FillEvent(TarvCab cab) {
    if (!cab) LayerFailed();
    CHxCab event = CHxCab::Borrow(cab);
    event.PutAtom("asType", HostAtom("Internal"));
    event.PutAtom("asName", HostAtom("Exec"));
}

} // namespace

Layer* SetLayer(Layer* layer) {
    Layer* old = Chosen();
    Chosen() = layer;
    return old;
}

std::string DateScript(const TarvDateRec& record) {
    miEStrHolder text, pattern;
    miEStrHolderAssign(text, "");
    miEStrHolderAssign(pattern, "d $$$ yyyy HH:MM:ss z");
    FormatDateByPattern(text.value, &record, pattern.value);
    if (record.month >= 1 && record.month <= 12)
        ReplaceAll(text.value, "$$$", kMonths[static_cast<size_t>(record.month - 1)]);
    ReplaceAll(text.value, "Z", "GMT");
    return std::string("new Date(\"") + miEStrGetBuffer(text.value) + "\")";
}

} // namespace KsDate

void SetKsDateValue(KsDate::Cell out, const TarvDateRec& record) {
    KsDate::Layer* layer = &KsDate::Current();
    KsDate::Context context = layer->BeginContext();
    if (!context) KsDate::LayerFailed();
    KsDate::ContextScope scope{*layer, context};
    std::string script = KsDate::DateScript(record);
    KsDate::Object holder = layer->NewObject(context);
    if (!holder) KsDate::LayerFailed();
    KsDate::FillEvent(layer->EventCabinet(holder));
    KsDate::Object date = layer->Evaluate(context, holder, script.c_str());
    if (!date) KsDate::LayerFailed();
    if (record.millisecond != 0) layer->CallMethod(date, "setMilliseconds", record.millisecond);
    layer->Store(out, date);
}
