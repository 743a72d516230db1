// Script dates through the scripting layer.
#include "KsDate.h"

#include "CHxCab.h"
#include "HostAccess.h"
#include "PDFDate.h"
#include "miEStr.h"

#include "HxUtil/Exception.h"

#include <array>

namespace KsDate {
namespace {

Layer*& Current() {
    static Layer* layer = nullptr;
    return layer;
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

// The layer's failure as the script-layer exception.
[[noreturn]] void LayerFailed() {
    throw HxUtil::CErr("CKsExceptions", 29);
}

// Ends the context however the conversion leaves.
struct ContextScope {
    Layer& layer;
    Context context;
    ~ContextScope() {
        try {
            layer.EndContext(context);
        } catch (...) {
        }
    }
};

// The event of the evaluation: an internal execution.  The cabinet stays the layer's.
void FillEvent(TarvCab cab) {
    if (!cab) LayerFailed();
    CHxCab event = CHxCab::Attach(cab);
    struct Borrowed {
        CHxCab& cab;
        ~Borrowed() { cab.Detach(); }
    } borrowed{event};
    event.PutAtom("asType", HostAtom("Internal"));
    event.PutAtom("asName", HostAtom("Exec"));
}

} // namespace

Layer* SetLayer(Layer* layer) {
    Layer* old = Current();
    Current() = layer;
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
    KsDate::Layer* layer = KsDate::Current();
    if (!layer) KsDate::LayerFailed();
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
