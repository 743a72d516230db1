// Script dates on a real JavaScript engine: the conversion runs on the host's scripting table,
// whose calls are read from the host's call log, and against a double of the layer's
// operations (evaluating on a Duktape heap of its own) that records what the conversion hands
// it.
#include "CHxCab.h"
#include "HostAccess.h"
#include "HostTestScript.h"
#include "HostTestViewer.h"
#include "KsDate.h"
#include "TestHost.h"

#include <TarvKsHFT.h>

#include "HxUtil/Exception.h"

#include <duktape.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The layer reads the plug-in's text form itself before the engine's Date, which reads ISO
// 8601 only: the double's global Date is a native constructor over the engine's.
duk_ret_t DateReadingText(duk_context* ctx) {
    duk_idx_t n = duk_get_top(ctx);
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "engineDate");
    duk_remove(ctx, -2);
    std::optional<double> ms;
    if (n == 1 && duk_is_string(ctx, 0))
        ms = tarv::host::script::ParseDateText(duk_get_string(ctx, 0));
    if (ms) {
        duk_push_number(ctx, *ms);
        n = 1;
    } else {
        for (duk_idx_t i = 0; i < n; ++i)
            duk_dup(ctx, i);
    }
    if (duk_is_constructor_call(ctx))
        duk_new(ctx, n);
    else
        duk_call(ctx, n);
    return 1;
}

void InstallDate(duk_context* ctx) {
    duk_push_global_stash(ctx);
    duk_get_global_string(ctx, "Date");
    duk_put_prop_string(ctx, -2, "engineDate");
    duk_pop(ctx);
    duk_push_c_function(ctx, &DateReadingText, DUK_VARARGS);
    duk_get_global_string(ctx, "Date");
    duk_get_prop_string(ctx, -1, "prototype");
    duk_put_prop_string(ctx, -3, "prototype");
    duk_pop(ctx);
    duk_put_global_string(ctx, "Date");
}

// The scripting layer's operations on one Duktape heap.  Objects it hands out stay reachable
// from the heap's stash until the heap goes.
class DukLayer : public KsDate::Layer {
public:
    DukLayer() : ctx_(duk_create_heap_default()) { InstallDate(ctx_); }
    ~DukLayer() override { duk_destroy_heap(ctx_); }

    KsDate::Context BeginContext() override {
        log.push_back("BeginContext");
        return ctx_;
    }
    KsDate::Object NewObject(KsDate::Context) override {
        log.push_back("NewObject");
        duk_push_object(ctx_);
        return Keep();
    }
    TarvCab EventCabinet(KsDate::Object object) override {
        log.push_back("EventCabinet");
        events_[object].EnsureCab();
        return events_[object].Cab();
    }
    KsDate::Object Evaluate(KsDate::Context, KsDate::Object object, const char* script) override {
        const CHxCab& event = events_[object];
        bool internalExec = event.GetAtom("asType", 0) == HostAtom("Internal") &&
                            event.GetAtom("asName", 0) == HostAtom("Exec");
        log.push_back(std::string("Evaluate ") + script +
                      (internalExec ? " in Internal:Exec" : ""));
        if (duk_peval_string(ctx_, script) != 0 || !duk_is_object(ctx_, -1)) {
            duk_pop(ctx_);
            throw std::runtime_error("evaluation failed");
        }
        return Keep();
    }
    void CallMethod(KsDate::Object object, const char* method, double argument) override {
        log.push_back(std::string("CallMethod ") + method + " " + std::to_string(argument));
        duk_push_heapptr(ctx_, object);
        duk_push_string(ctx_, method);
        duk_push_number(ctx_, argument);
        duk_int_t rc = duk_pcall_prop(ctx_, -3, 1);
        duk_pop_2(ctx_);
        if (rc != 0) throw std::runtime_error("method failed");
    }
    void Store(KsDate::Cell out, KsDate::Object value) override {
        log.push_back("Store");
        cells[out] = value;
    }
    void EndContext(KsDate::Context) override { log.push_back("EndContext"); }

    // A number that a script computes from the object stored in the cell, as "d".
    double Ask(KsDate::Cell cell, const char* expression) {
        duk_push_global_object(ctx_);
        duk_push_heapptr(ctx_, cells.at(cell));
        duk_put_prop_string(ctx_, -2, "d");
        duk_pop(ctx_);
        if (duk_peval_string(ctx_, expression) != 0) ADD_FAILURE() << duk_safe_to_string(ctx_, -1);
        double n = duk_get_number_default(ctx_, -1, -1);
        duk_pop(ctx_);
        return n;
    }

    std::vector<std::string> log;
    std::map<KsDate::Cell, KsDate::Object> cells;

private:
    // Keeps the value on the stack's top reachable and answers its heap pointer.
    void* Keep() {
        void* p = duk_get_heapptr(ctx_, -1);
        duk_push_global_stash(ctx_);
        duk_swap_top(ctx_, -2);
        duk_put_prop_index(ctx_, -2, static_cast<duk_uarridx_t>(kept_++));
        duk_pop(ctx_);
        return p;
    }
    duk_context* ctx_;
    size_t kept_ = 0;
    std::map<KsDate::Object, CHxCab> events_;
};

class ScriptDates : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        layer_ = std::make_unique<DukLayer>();
        KsDate::SetLayer(layer_.get());
    }
    void TearDown() override {
        KsDate::SetLayer(nullptr);
        layer_.reset();
    }
    std::unique_ptr<DukLayer> layer_;
};

TarvDateRec Record(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute,
                   int16_t second, int16_t ms, int16_t zone = 0) {
    return TarvDateRec{year, month, day, hour, minute, second, ms, 0, zone};
}

struct DateCase {
    const char* name;
    TarvDateRec record;
    const char* script;
    double time; // NaN: an invalid date
    double milliseconds;
};

const std::vector<DateCase>& DateCases() {
    static const std::vector<DateCase> cases = {
        {"the epoch", Record(1970, 1, 1, 0, 0, 0, 0), "new Date(\"1 January 1970 00:00:00 GMT\")",
         0, 0},
        {"0 ms", Record(2023, 12, 31, 23, 59, 59, 0), "new Date(\"31 December 2023 23:59:59 GMT\")",
         1704067199000, 0},
        {"999 ms on the year's last second", Record(2023, 12, 31, 23, 59, 59, 999),
         "new Date(\"31 December 2023 23:59:59 GMT\")", 1704067199999, 999},
        {"a leap day", Record(2024, 2, 29, 12, 0, 0, 500),
         "new Date(\"29 February 2024 12:00:00 GMT\")", 1709208000500, 500},
        {"month 0", Record(2023, 0, 31, 23, 59, 59, 0), "new Date(\"31 $$$ 2023 23:59:59 GMT\")",
         NAN, NAN},
        {"month 13", Record(2023, 13, 31, 23, 59, 59, 999),
         "new Date(\"31 $$$ 2023 23:59:59 GMT\")", NAN, NAN},
    };
    return cases;
}

namespace script = tarv::host::script;

// The host's own scripting layer, started as the viewer starts it; no layer is set.
class HostScriptDates : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        script::StartScripting();
        script::SetConsoleSink([this](const std::string& s) { printed.push_back(s); });
    }
    void TearDown() override {
        script::StopScripting();
        script::SetConsoleSink([](const std::string& s) { std::cout << s << std::endl; });
    }
    template <class F> F Ks(TarvKs::Entry n) { return HostEntry<F>(gKsHFT, n); }
    // The cell's value as the global d, then what the expression prints.
    std::string Ask(TarvKsVal cell, const std::string& expression) {
        TarvKsContext c = Ks<TarvKs::CurrentContextProc>(TarvKs::kCurrentContext)();
        TarvKsVal key = Ks<TarvKs::NewStringProc>(TarvKs::kNewString)(c, 0, "d");
        Ks<TarvKs::SetPropertyProc>(TarvKs::kSetProperty)(
            Ks<TarvKs::GlobalObjectProc>(TarvKs::kGlobalObject)(c), key, cell);
        Ks<TarvKs::ValueProc>(TarvKs::kReleaseValue)(key);
        printed.clear();
        auto out = script::RunScript("console.println(" + expression + ")", "ask.js", nullptr,
                                     "Console", "Exec");
        EXPECT_TRUE(out.ok) << out.text;
        return printed.empty() ? "" : printed.back();
    }
    // The scripting table's entries called since the log was cleared, in order.
    std::vector<unsigned> KsCalls() {
        std::vector<unsigned> entries;
        for (const auto& c : tarv::host::Host::Get().Calls())
            if (c.table == "KsHFT") entries.push_back(c.entry);
        return entries;
    }
    std::vector<std::string> printed;
};

TEST_F(HostScriptDates, RecordsBecomeDatesOfTheSameMomentInTheHostsLayer) {
    TarvKsContext c = Ks<TarvKs::CurrentContextProc>(TarvKs::kCurrentContext)();
    TarvKsVal cell = Ks<TarvKs::NewValueProc>(TarvKs::kNewValue)(c, 0);
    for (const DateCase& k : DateCases()) {
        SCOPED_TRACE(k.name);
        tarv::host::Host::Get().ClearLogs();
        SetKsDateValue(cell, k.record);
        // The context, an event object and its cabinet, the evaluation, the milliseconds when
        // there are any, the store into the cell, the end of the call.
        std::vector<unsigned> significant;
        for (unsigned e : KsCalls())
            if (e == 3 || e == 96 || e == 51 || e == 56 || e == 55 || e == 32 || e == 9)
                significant.push_back(e);
        std::vector<unsigned> expected = {3, 96, 51, 56};
        if (k.record.millisecond != 0) expected.push_back(55);
        expected.insert(expected.end(), {32, 9});
        EXPECT_EQ(significant, expected);
        EXPECT_EQ(Ask(cell, "d instanceof Date"), "true");
        if (std::isnan(k.time)) {
            EXPECT_EQ(Ask(cell, "d.getTime()"), "NaN");
        } else {
            EXPECT_EQ(Ask(cell, "d.getTime()"), std::to_string(int64_t(k.time)));
            EXPECT_EQ(Ask(cell, "d.getMilliseconds()"), std::to_string(int(k.milliseconds)));
        }
    }
    Ks<TarvKs::ValueProc>(TarvKs::kReleaseValue)(cell);
    // Nothing the conversion made outlives it but the Dates the cell held.
    script::StopScripting();
    EXPECT_FALSE(script::ContextRunning());
}

TEST_F(HostScriptDates, WithoutTheScriptingTableTheConversionFails) {
    HostTable saved = gKsHFT;
    gKsHFT = HostTable{};
    int cell = 0;
    try {
        SetKsDateValue(&cell, Record(2023, 1, 1, 0, 0, 0, 0));
        ADD_FAILURE() << "no exception without the table";
    } catch (const HxUtil::CErr& e) {
        EXPECT_STREQ(e.File(), "CKsExceptions");
        EXPECT_EQ(e.Line(), 29);
    }
    gKsHFT = saved;
    // A cell that is not the layer's: the host refuses the store, the context still ends.
    tarv::host::Host::Get().ClearLogs();
    EXPECT_THROW(SetKsDateValue(&cell, Record(2023, 1, 1, 0, 0, 0, 0)), HxUtil::CErr);
    EXPECT_EQ(KsCalls().back(), 9u);
}

TEST_F(ScriptDates, RecordsBecomeDatesOfTheSameMoment) {
    int cell = 0;
    for (const DateCase& c : DateCases()) {
        SCOPED_TRACE(c.name);
        layer_->log.clear();
        EXPECT_EQ(KsDate::DateScript(c.record), c.script);
        SetKsDateValue(&cell, c.record);
        EXPECT_EQ(layer_->Ask(&cell, "d instanceof Date ? 1 : 0"), 1);
        double time = layer_->Ask(&cell, "d.getTime()");
        double ms = layer_->Ask(&cell, "d.getMilliseconds()");
        if (std::isnan(c.time)) {
            EXPECT_TRUE(std::isnan(time)) << time;
            EXPECT_TRUE(std::isnan(ms)) << ms;
        } else {
            EXPECT_EQ(time, c.time);
            EXPECT_EQ(ms, c.milliseconds);
        }
        std::vector<std::string> expected = {"BeginContext", "NewObject", "EventCabinet",
                                             std::string("Evaluate ") + c.script +
                                                 " in Internal:Exec"};
        if (c.record.millisecond != 0)
            expected.push_back("CallMethod setMilliseconds " +
                               std::to_string(double(c.record.millisecond)));
        expected.insert(expected.end(), {"Store", "EndContext"});
        EXPECT_EQ(layer_->log, expected);
    }
}

// Callers hand records in universal time; a record of another zone carries its offset in the
// text, which the stand-in's layer does not read.
TEST_F(ScriptDates, TheTextCarriesTheRecordsZone) {
    EXPECT_EQ(KsDate::DateScript(Record(2023, 12, 31, 23, 59, 59, 1, 2)),
              "new Date(\"31 December 2023 23:59:59 +0100\")");
    EXPECT_EQ(KsDate::DateScript(Record(2023, 6, 5, 7, 8, 9, 0, -9)),
              "new Date(\"5 June 2023 07:08:09 -0430\")");
}

TEST_F(ScriptDates, AFailingLayerRaisesTheScriptLayerExceptionAndEndsTheContext) {
    int cell = 0;
    // A layer that makes no object: the context still ends, nothing is stored.
    struct NoObject : DukLayer {
        KsDate::Object NewObject(KsDate::Context) override {
            log.push_back("NewObject");
            return nullptr;
        }
    } noObject;
    KsDate::SetLayer(&noObject);
    EXPECT_THROW(SetKsDateValue(&cell, Record(2023, 1, 1, 0, 0, 0, 0)), HxUtil::CErr);
    EXPECT_EQ(noObject.log, (std::vector<std::string>{"BeginContext", "NewObject", "EndContext"}));
    EXPECT_TRUE(noObject.cells.empty());
    KsDate::SetLayer(nullptr);
}

} // namespace
