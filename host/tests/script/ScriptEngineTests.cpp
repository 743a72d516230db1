// The scripting table on the real engine: values made and read by native code and by scripts,
// members whose errors reach the script, properties and calls with the pending exception,
// objects and their finalizers, argument parsing, events, class extenders, dates and path
// extensions.
#include "ScriptTestSupport.h"

#include "cab/Cabinets.h"
#include "fs/FileSystem.h"
#include "script/DateText.h"
#include "script/Scripting.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvKsHFT.h>
#include <TarvPDModelHFT.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using namespace tarv::testing::pdf;
namespace script = tarv::host::script;
using namespace TarvKs;

namespace {

// Filled by KeepContext when the layer makes its context. It is a global because the hooks and
// members below are plain functions that can't capture the fixture.
TarvKsContext gContext = nullptr;
int32_t KeepContext(TarvKsContext c) {
    gContext = c;
    return 0;
}

class ScriptEngine : public HostTest {
protected:
    // The order matters: the callback must be registered before the first run, since that run
    // makes the context and so sets gContext. Every helper below passes gContext on and would
    // otherwise use a null or stale one.
    void SetUp() override {
        HostTest::SetUp();
        script::StartScripting();
        Ks<AddContextProcsProc>(kAddContextProcs)(&KeepContext, nullptr);
        // The context is made on the layer's first use.
        script::RunScript("", "start.js", nullptr, "Console", "Exec");
        // Set after the first run, so lines starts out empty for the test.
        script::SetConsoleSink([this](const std::string& s) { lines.push_back(s); });
    }
    // The sink from SetUp captures this fixture, so it is replaced before the fixture goes away.
    // Two tests stop scripting themselves, and for them this is a second stop.
    void TearDown() override {
        script::StopScripting();
        script::SetConsoleSink([](const std::string& s) { std::cout << s << std::endl; });
    }

    // Empties lines first, so after a call they hold the console output of that run alone. The
    // type and name pick the event the script runs under, which the restricted member test relies
    // on.
    script::ScriptOutcome Run(const std::string& js, const char* type = "Console",
                              const char* name = "Exec") {
        lines.clear();
        return script::RunScript(js, "test.js", nullptr, type, name);
    }
    TarvKsObject Global() { return Ks<GlobalObjectProc>(kGlobalObject)(gContext); }
    // Values and objects made with the flag 1 are never released by these tests. Those made with 0
    // are owned by the caller and given back with kReleaseValue or kReleaseObject, unless a test
    // leaves them for the layer's stop.
    TarvKsVal Str(const char* s) { return Ks<NewStringProc>(kNewString)(gContext, 1, s); }
    // The global's property name into a new cell.
    TarvKsVal Read(const char* name) {
        // The cell is made first and the property read fills it. A failed read is reported but the
        // cell is still returned, so the test goes on.
        TarvKsVal v = Ks<NewValueProc>(kNewValue)(gContext, 1);
        EXPECT_EQ(Ks<GetPropertyProc>(kGetProperty)(Global(), Str(name), v), 1);
        return v;
    }
    void Write(const char* name, TarvKsVal v) {
        EXPECT_EQ(Ks<SetPropertyProc>(kSetProperty)(Global(), Str(name), v), 1);
    }
    // The object as the global's property name (and nowhere else).
    void Hold(const char* name, TarvKsObject o) {
        // Made with 0 and released after the write, so no native cell keeps the object alive. The
        // finalizer test needs this: a cell left over would hold the object after the script lets
        // go.
        TarvKsVal v = Ks<NewObjectValueProc>(kNewObjectValue)(gContext, 0, o);
        Write(name, v);
        Ks<ValueProc>(kReleaseValue)(v);
    }
    // With flag 1 only a value that is already a string gives text; the number 3.9 then gives
    // "<null>" where flag 0 gives "3.9". The buffer is the caller's to free, so the text is copied
    // out first.
    std::string String(TarvKsVal v, int32_t flag = 0) {
        char* s = Ks<ToStringProc>(kToString)(v, flag);
        std::string out = s ? s : "<null>";
        Ks<FreeBufferProc>(kFreeBuffer)(gContext, s, 0);
        return out;
    }

    std::vector<std::string> lines;
};

int gHookCalls = 0;
// Counts how often the layer announces an exception. Tests compare the count before and after a
// step to tell an error that was reported from a plain refusal.
int32_t CountHook(TarvKsContext, void*) {
    ++gHookCalls;
    return 1;
}

TEST_F(ScriptEngine, ValuesMadeNativelyAreTheScriptsValues) {
    // The text row's lambda refers to this text by reference, so it has to outlive the loop and is
    // destroyed only after it.
    TarvText text = tarv::host::text::NewText(u"t\u00e9xt");
    // Each row is checked from both sides: the native type of the cell, then a strict comparison
    // in the script. The unsigned row uses 4294967295, which would show up as -1 if it passed
    // through a signed 32-bit integer, and the UTF-8 bytes C3 A9 must arrive as the one character
    // U+00E9.
    struct Case {
        const char* what;
        std::function<TarvKsVal()> make;
        int32_t type;
        const char* check; // true in the script for the value v
    } cases[] = {
        {"boolean", [&] { return Ks<NewBoolProc>(kNewBool)(gContext, 0, 1); }, kTarvKsTypeBool,
         "v === true"},
        {"integer", [&] { return Ks<NewIntProc>(kNewInt)(gContext, 0, -7); }, kTarvKsTypeNumber,
         "v === -7"},
        {"unsigned", [&] { return Ks<NewUnsProc>(kNewUns)(gContext, 0, 4294967295u); },
         kTarvKsTypeNumber, "v === 4294967295"},
        {"string", [&] { return Ks<NewStringProc>(kNewString)(gContext, 0, "h\xC3\xA9"); },
         kTarvKsTypeString, "v === 'h\\u00e9'"},
        {"null string", [&] { return Ks<NewStringProc>(kNewString)(gContext, 0, nullptr); },
         kTarvKsTypeString, "v === ''"},
        {"text", [&] { return Ks<NewTextValueProc>(kNewTextValue)(gContext, 0, text); },
         kTarvKsTypeString, "v === 't\\u00e9xt'"},
        {"object", [&] { return Ks<NewObjectValueProc>(kNewObjectValue)(gContext, 0, Global()); },
         kTarvKsTypeObject, "v === this"},
        {"undefined", [&] { return Ks<NewValueProc>(kNewValue)(gContext, 0); },
         kTarvKsTypeUndefined, "v === undefined"},
        {"set null",
         [&] {
             // Starts as the number 1, so the call has to change the type of a cell already in use
             // and not just leave a fresh one alone.
             TarvKsVal v = Ks<NewIntProc>(kNewInt)(gContext, 0, 1);
             Ks<ValueProc>(kSetNull)(v);
             return v;
         },
         kTarvKsTypeNull, "v === null"},
        {"set double",
         [&] {
             TarvKsVal v = Ks<NewValueProc>(kNewValue)(gContext, 0);
             Ks<SetDoubleProc>(kSetDouble)(v, 0.25);
             return v;
         },
         kTarvKsTypeNumber, "v === 0.25"},
        {"set null string",
         [&] {
             TarvKsVal v = Ks<NewValueProc>(kNewValue)(gContext, 0);
             Ks<SetStringProc>(kSetString)(v, nullptr);
             return v;
         },
         kTarvKsTypeString, "v === ''"},
        {"copy",
         [&] {
             // The source cell is made with 1 and the copy with 0, so the loop's release applies
             // to the copy alone.
             TarvKsVal a = Ks<NewUnsProc>(kNewUns)(gContext, 1, 9);
             return Ks<CopyValueProc>(kCopyValue)(gContext, 0, a);
         },
         kTarvKsTypeNumber, "v === 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TarvKsVal v = c.make();
        EXPECT_EQ(Ks<TypeOfProc>(kTypeOf)(v), c.type);
        Write("v", v);
        // A false check throws in the script, which turns into a failed outcome whose text shows
        // the value the script really saw.
        auto out = Run(std::string("if (!(") + c.check + ")) throw new Error(String(v));");
        EXPECT_TRUE(out.ok) << out.text;
        Ks<ValueProc>(kReleaseValue)(v);
    }
    tarv::host::text::DestroyText(text);
    EXPECT_EQ(RaisedBy([&] { Ks<TypeOfProc>(kTypeOf)(nullptr); }), kTarvKsErrParameter);
}

TEST_F(ScriptEngine, ScriptValuesConvertAsTheScriptWould) {
    Ks<AddExceptionHookProc>(kAddExceptionHook)(gContext, &CountHook, 0, nullptr);
    // The numbers follow the script's own rules: 3.9 is cut to 3, -1 read as unsigned wraps to
    // 4294967295, and NaN becomes 0 as an integer. An object whose text is no number, such as [1,
    // 2] with "1,2", is NaN as a double but 0 as an integer and still true.
    struct Case {
        const char* value;
        int32_t i;
        uint32_t u;
        double d; // NaN: not a number
        bool b;
        std::string s, onlyString;
    } cases[] = {
        {"3.9", 3, 3, 3.9, true, "3.9", "<null>"},
        {"'12'", 12, 12, 12, true, "12", "12"},
        {"-1", -1, 4294967295u, -1, true, "-1", "<null>"},
        {"NaN", 0, 0, NAN, false, "NaN", "<null>"},
        {"true", 1, 1, 1, true, "true", "<null>"},
        {"null", 0, 0, 0, false, "null", "<null>"},
        {"({ toString: function () { return 'obj'; } })", 0, 0, NAN, true, "obj", "<null>"},
        {"[1, 2]", 0, 0, NAN, true, "1,2", "<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The var at the top level becomes a property of the global object, which is where Read
        // looks for it.
        ASSERT_TRUE(Run(std::string("var v = ") + c.value + ";").ok);
        TarvKsVal v = Read("v");
        EXPECT_EQ(Ks<ToIntProc>(kToInt)(v), c.i);
        EXPECT_EQ(Ks<ToUnsProc>(kToUns)(v), c.u);
        double d = Ks<ToDoubleProc>(kToDouble)(v);
        // NaN compares unequal to itself, so these rows need isnan and not an equality check.
        if (std::isnan(c.d))
            EXPECT_TRUE(std::isnan(d));
        else
            EXPECT_EQ(d, c.d);
        EXPECT_EQ(Ks<ToBoolProc>(kToBool)(v), c.b ? 1 : 0);
        EXPECT_EQ(String(v), c.s);
        EXPECT_EQ(String(v, 1), c.onlyString);
        // The text object is a second route to the same string and must agree with the plain one.
        // The caller destroys it.
        TarvText t = Ks<ToTextProc>(kToText)(v);
        EXPECT_EQ(tarv::host::text::ToUTF8(tarv::host::text::Units(t)), c.s);
        tarv::host::text::DestroyText(t);
    }
    // Conversions that succeed, the object's own toString among them, must not announce an
    // exception.
    EXPECT_EQ(gHookCalls, 0);

    // A conversion whose script throws answers nothing and leaves the exception pending, once.
    ASSERT_TRUE(Run("var v = { toString: function () { throw new Error('no'); } };").ok);
    TarvKsVal v = Read("v");
    EXPECT_EQ(String(v), "<null>");
    EXPECT_EQ(gHookCalls, 1);
    // One cell serves all three reads of the pending exception. The return value says whether
    // there is one: 1 after the throw, 0 once cleared, and 1 again after a value is set natively,
    // which may be a plain string and not an Error.
    TarvKsVal e = Ks<NewValueProc>(kNewValue)(gContext, 1);
    EXPECT_EQ(Ks<GetExceptionProc>(kGetException)(gContext, e), 1);
    EXPECT_EQ(String(e), "Error: no");
    Ks<ContextCallProc>(kClearException)(gContext);
    EXPECT_EQ(Ks<GetExceptionProc>(kGetException)(gContext, e), 0);
    Ks<SetExceptionProc>(kSetException)(gContext, Str("put back"));
    EXPECT_EQ(Ks<GetExceptionProc>(kGetException)(gContext, e), 1);
    EXPECT_EQ(String(e), "put back");
    Ks<RemoveExceptionHookProc>(kRemoveExceptionHook)(gContext, &CountHook, nullptr);
    // The hook was removed just above, so a second removal finds nothing and raises the parameter
    // error.
    EXPECT_EQ(RaisedBy([&] {
                  Ks<RemoveExceptionHookProc>(kRemoveExceptionHook)(gContext, &CountHook, nullptr);
              }),
              kTarvKsErrParameter);
}

int gSetTo = 0;
// A getter writes its value into the result cell and returns 1 for success. The extender test uses
// it again, so 42 is expected there too.
TarvKsBool16 Answer(TarvKsObject, const char*, TarvKsVal result) {
    Ks<SetIntProc>(kSetInt)(result, 42);
    return 1;
}
// A member fails by raising an error and returning what kRaiseError returns. With no text given,
// the script sees the layer's message for the code, "The object is no longer valid."
TarvKsBool16 Dead(TarvKsObject o, const char* name, TarvKsVal) {
    return Ks<RaiseErrorProc>(kRaiseError)(o, name, nullptr, kTarvKsScriptDead, nullptr);
}
TarvKsBool16 SetAnswer(TarvKsObject, const char*, TarvKsVal value) {
    gSetTo = Ks<ToIntProc>(kToInt)(value);
    return 1;
}
// The descriptor table points at the locals, and the parser writes into them from either
// positional arguments or one object with named ones. A missing optional argument leaves its local
// alone, so add(2, 3) keeps the label "sum" and answers "sum=5". The kTarvKsArgEnd row closes the
// table.
TarvKsBool16 Add(TarvKsObject o, const char* name, TarvKsObject args, TarvKsVal result) {
    double a = 0, b = 0;
    const char* label = "sum";
    TarvKsArgDesc desc[] = {{"a", kTarvKsArgNumber, 0, &a, 0},
                            {"b", kTarvKsArgNumber, 0, &b, 0},
                            {"label", kTarvKsArgString, kTarvKsArgOptional, &label, 0},
                            {nullptr, kTarvKsArgEnd, 1, nullptr, 0}};
    uint32_t code = 0;
    const char* text = nullptr;
    // On failure the parser names the reason and the argument: add(1) gives code 3 with "b", and
    // add('x', 2) gives code 5 with "a". Both are passed on to the script as they are.
    if (!Ks<ParseArgsProc>(kParseArgs)(desc, gContext, args, &code, &text))
        return Ks<RaiseErrorProc>(kRaiseError)(o, name, args, code, text);
    Ks<SetStringProc>(kSetString)(result,
                                  (std::string(label) + "=" + std::to_string(int(a + b))).c_str());
    return 1;
}
TarvKsBool16 Fails(TarvKsObject o, const char* name, TarvKsObject args, TarvKsVal) {
    return Ks<RaiseErrorProc>(kRaiseError)(o, name, args, kTarvKsScriptGeneral, "went wrong");
}
TarvKsBool16 Throws(TarvKsObject, const char*, TarvKsObject, TarvKsVal) {
    throw std::runtime_error("a native exception"); // the layer catches it
}

TEST_F(ScriptEngine, MembersRunNativeCodeAndTheirErrorsReachTheScript) {
    TarvKsObject probe = Ks<NewObjectProc>(kNewObject)(gContext, 0, "Probe", nullptr);
    Ks<DefineGetterProc>(kDefineGetter)(probe, "answer", &Answer);
    Ks<DefineSetterProc>(kDefineSetter)(probe, "answer", &SetAnswer);
    Ks<DefineGetterProc>(kDefineGetter)(probe, "dead", &Dead);
    Ks<DefineMethodProc>(kDefineMethod)(probe, "add", &Add);
    Ks<DefineMethodProc>(kDefineMethod)(probe, "fail", &Fails);
    Ks<DefineMethodProc>(kDefineMethod)(probe, "wild", &Throws);
    // The global's property holds the probe from here on, so the native reference can be released
    // before the script runs.
    Write("probe", Ks<NewObjectValueProc>(kNewObjectValue)(gContext, 1, probe));
    Ks<ObjectProc>(kReleaseObject)(probe);

    auto out = Run(R"(
        function tell(f) { try { f(); } catch (e) { console.println(e.code + ':' + e.message); } }
        console.println(probe.answer);
        probe.answer = 7;
        console.println(probe.add(2, 3));
        console.println(probe.add({ b: 2, a: 1, label: 'named' }));
        tell(function () { return probe.dead; });
        tell(function () { probe.fail(); });
        tell(function () { probe.add(1); });
        tell(function () { probe.add('x', 2); });
        tell(function () { probe.add({ a: 1 }); });
        tell(function () { probe.wild(); });
        console.println(probe.dead instanceof Object);
    )");
    // The script catches errors through tell, all but the one from its last line, which reads
    // probe.dead directly and so ends the run with that error's code.
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, kTarvKsScriptDead); // the last line, uncaught
    // The last entry comes from the native exception: it reaches the script with code 14, the same
    // as the general error from fail, but with the layer's own text in place of what().
    EXPECT_EQ(lines, (std::vector<std::string>{"42", "sum=5", "named=3",
                                               "13:The object is no longer valid.", "14:went wrong",
                                               "3:b", "5:a", "3:b", "14:The operation failed."}));
    EXPECT_EQ(gSetTo, 7);
}

TEST_F(ScriptEngine, PropertiesAndCallsReportAScriptsExceptionOnce) {
    Ks<AddExceptionHookProc>(kAddExceptionHook)(gContext, &CountHook, 0, nullptr);
    gHookCalls = 0;
    // The getter bad is declared first on purpose, because enumeration follows that order and the
    // last part of this test expects to meet it before any other property.
    ASSERT_TRUE(Run("var o = { get bad() { throw new Error('getter'); },"
                    " twice: function (x) { return x * 2; }, n: 1 };")
                    .ok);
    TarvKsVal ov = Read("o");
    TarvKsObject o = Ks<ToObjectProc>(kToObject)(ov, 0);
    TarvKsVal r = Ks<NewValueProc>(kNewValue)(gContext, 1);
    EXPECT_EQ(Ks<GetPropertyProc>(kGetProperty)(o, Str("n"), r), 1);
    EXPECT_EQ(Ks<ToIntProc>(kToInt)(r), 1);
    // r still holds 1 from the read before. The failed read must reset it to undefined, so a
    // caller that ignores the return value doesn't pick up the old one.
    EXPECT_EQ(Ks<GetPropertyProc>(kGetProperty)(o, Str("bad"), r), 0);
    EXPECT_EQ(gHookCalls, 1);
    EXPECT_EQ(Ks<TypeOfProc>(kTypeOf)(r), kTarvKsTypeUndefined);
    Ks<ContextCallProc>(kClearException)(gContext);

    TarvKsVal n = Ks<NewIntProc>(kNewInt)(gContext, 1, 21);
    // The arguments travel as an array object made with 0, so the test releases it. The call must
    // leave it unchanged, with its one element.
    TarvKsObject args = Ks<NewArrayProc>(kNewArray)(gContext, &n, 1, 0);
    EXPECT_EQ(Ks<CallMethodProc>(kCallMethod)(o, "twice", args, r), 1);
    EXPECT_EQ(Ks<ToIntProc>(kToInt)(r), 42);
    EXPECT_EQ(Ks<ArrayLengthProc>(kArrayLength)(args), 1u);
    Ks<ObjectProc>(kReleaseObject)(args);
    // A missing method and a property that isn't a function both answer 0 quietly. The hook count
    // stays at 1 because no script has thrown here.
    EXPECT_EQ(Ks<CallMethodProc>(kCallMethod)(o, "missing", nullptr, r), 0);
    EXPECT_EQ(Ks<CallMethodProc>(kCallMethod)(o, "n", nullptr, r), 0); // not a function
    EXPECT_EQ(gHookCalls, 1);

    EXPECT_EQ(Ks<SetPropertyProc>(kSetProperty)(o, Str("m"), Str("x")), 1);
    EXPECT_TRUE(Run("if (o.m !== 'x') throw 1;").ok);

    // Enumeration walks the own properties; a getter that throws ends it.
    ASSERT_TRUE(Run("var e = { a: 1, b: 'x', c: true };").ok);
    TarvKsObject eo = Ks<ToObjectProc>(kToObject)(Read("e"), 1);
    std::vector<std::string> seen;
    Ks<EnumerateProc>(kEnumerate)(
        eo,
        [](TarvKsObject, const char* name, TarvKsVal v, void* client) -> int32_t {
            // The string belongs to the callback, so it is copied into the vector before it is
            // freed. Returning 1 asks for the next property.
            char* s = Ks<ToStringProc>(kToString)(v, 0);
            static_cast<std::vector<std::string>*>(client)->push_back(std::string(name) + "=" + s);
            Ks<FreeBufferProc>(kFreeBuffer)(gContext, s, 0);
            return 1;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=x", "c=true"}));
    seen.clear();
    Ks<EnumerateProc>(kEnumerate)(
        o,
        [](TarvKsObject, const char* name, TarvKsVal, void* client) -> int32_t {
            static_cast<std::vector<std::string>*>(client)->push_back(name);
            return 1;
        },
        &seen);
    // The callback isn't called even once, since the value is read before the name is handed over.
    // The count goes from 1 to 2, which shows that the failure was announced.
    EXPECT_EQ(seen, std::vector<std::string>{}); // "bad" is first and throws
    EXPECT_EQ(gHookCalls, 2);
    // Needed because o was taken from its value with 0, while eo was taken with 1 and isn't
    // released.
    Ks<ObjectProc>(kReleaseObject)(o);
}

// Script objects that throw wherever they are read: the entries answer, nothing unwinds
// through native code.
TEST_F(ScriptEngine, HostileScriptObjectsAreReadWithoutUnwindingNativeCode) {
    ASSERT_TRUE(Run("var p = new Proxy({}, { ownKeys: function () { throw new Error('keys'); },"
                    " get: function () { throw new Error('get'); } });"
                    "var g = { get x() { throw new Error('x'); }, y: [1, 2] };"
                    "Object.defineProperty(g.y, '1', { get: function () { throw 2; } });")
                    .ok);
    // The proxy throws both when its keys are listed and when a property is read. The other object
    // has one throwing getter and an array whose second element throws.
    TarvKsObject proxy = Ks<ToObjectProc>(kToObject)(Read("p"), 1);
    TarvKsObject getters = Ks<ToObjectProc>(kToObject)(Read("g"), 1);
    // Listing that fails counts as no keys, and a property that can't be read has the type
    // kTarvKsNone.
    EXPECT_EQ(Ks<ValueKeyCountProc>(kValueKeyCount)(proxy), 0);
    EXPECT_EQ(Ks<ValueTypeProc>(kValueType)(proxy, "a"), kTarvKsNone);
    EXPECT_EQ(Ks<ValueTypeProc>(kValueType)(getters, "x"), kTarvKsNone);
    TarvKsValue list = Ks<ValueGetProc>(kValueGet)(getters, "y");
    // A throwing getter beside it must not spoil the property y, which is still found.
    ASSERT_NE(list, nullptr);
    char buf[32];
    Ks<ValueStringProc>(kValueString)(getters, "y", buf, sizeof buf);
    EXPECT_STREQ(buf, "1,"); // the element that throws reads as nothing
    // The reads above may leave an exception pending, so it is cleared before the next script
    // runs.
    Ks<ContextCallProc>(kClearException)(gContext);

    // An uncaught error whose code and message throw when read.
    auto out = Run("throw { get code() { throw 1; }, get message() { throw 2; },"
                   " toString: function () { return 'odd'; } };");
    // The run must still give an outcome: code 0 because the code can't be read, and the text from
    // toString because the message can't be read either.
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, 0u);
    EXPECT_EQ(out.text, "odd");
}

int gFinalized = 0;
// Runs once for each object that carries it. The test follows the running total from 1 to 3 across
// three ways for an object to die.
void Finalize(TarvKsObject) {
    ++gFinalized;
}

TEST_F(ScriptEngine, ObjectsCarryClassPrivateDataAndAreFinalizedOnce) {
    gFinalized = 0;
    TarvKsObject a = Ks<NewObjectProc>(kNewObject)(gContext, 0, "Thing", nullptr);
    EXPECT_STREQ(Ks<ClassNameProc>(kClassName)(a), "Thing");
    int data = 0;
    // Private data is a bare pointer kept under a name. Another name answers null, and setting
    // null takes the entry away.
    Ks<SetPrivateProc>(kSetPrivate)(a, "Dead", &data);
    EXPECT_EQ(Ks<GetPrivateProc>(kGetPrivate)(a, "Dead"), &data);
    EXPECT_EQ(Ks<GetPrivateProc>(kGetPrivate)(a, "Other"), nullptr);
    Ks<SetPrivateProc>(kSetPrivate)(a, "Dead", nullptr);
    EXPECT_EQ(Ks<GetPrivateProc>(kGetPrivate)(a, "Dead"), nullptr);
    Ks<SetFinalizerProc>(kSetFinalizer)(a, &Finalize);
    Ks<ObjectProc>(kReleaseObject)(a); // the last reference
    EXPECT_EQ(gFinalized, 1);

    // One the script holds dies when the script lets it go.
    TarvKsObject b = Ks<NewObjectProc>(kNewObject)(gContext, 0, nullptr, nullptr);
    // Without a class name the object counts as a plain "Object".
    EXPECT_STREQ(Ks<ClassNameProc>(kClassName)(b), "Object");
    Ks<SetFinalizerProc>(kSetFinalizer)(b, &Finalize);
    Hold("held", b);
    Ks<ObjectProc>(kReleaseObject)(b);
    // The count hasn't moved although the native reference is gone, because the global's property
    // held still refers to the object.
    EXPECT_EQ(gFinalized, 1);
    // Clearing the property drops the last reference, and the explicit collection makes sure the
    // object is gone before the count is read.
    EXPECT_TRUE(Run("held = null; Duktape.gc();").ok);
    EXPECT_EQ(gFinalized, 2);

    TarvKsObject arr = Ks<NewObjectProc>(kNewObject)(gContext, 0, "Array", nullptr);
    EXPECT_EQ(Ks<IsArrayProc>(kIsArray)(arr), 1);
    EXPECT_STREQ(Ks<ClassNameProc>(kClassName)(arr), "Array");
    // This retain is paired with the kReleaseProperty call after it. The reference from the
    // array's making is never given back, so the array is still alive when the layer stops.
    Ks<ObjectProc>(kRetainObject)(arr);
    Ks<ObjectProc>(kReleaseProperty)(arr);
    Ks<SetFinalizerProc>(kSetFinalizer)(arr, &Finalize);
    // Objects alive when the layer stops are finalized then.
    script::StopScripting();
    EXPECT_EQ(gFinalized, 3);
}

// Adds one getter, so a script can tell from security.extended whether the extender has run.
void DefineTwice(TarvKsObject o, void*) {
    Ks<DefineGetterProc>(kDefineGetter)(o, "extended", &Answer);
}

TEST_F(ScriptEngine, ExtendersRunOnObjectsOfTheirClassWhenTheClassIsRecorded) {
    Ks<AddExtenderProc>(kAddExtender)(&DefineTwice, "Security", nullptr);
    TarvKsObject sec = Ks<NewObjectProc>(kNewObject)(gContext, 0, "Security", nullptr);
    Write("security", Ks<NewObjectValueProc>(kNewObjectValue)(gContext, 1, sec));
    // Making an object with the class name isn't enough to run the extender, so the getter must
    // not exist yet.
    EXPECT_TRUE(Run("if (security.extended !== undefined) throw 1;").ok);
    // Recording the class on the object is the step that runs the extender, even though the object
    // is already in the script's hands.
    Ks<SetClassNameProc>(kSetClassName)(gContext, sec, "Security");
    EXPECT_TRUE(Run("console.println(security.extended);").ok);
    EXPECT_EQ(lines, std::vector<std::string>{"42"});
    Ks<ObjectProc>(kReleaseObject)(sec);
}

int gDocExtended = 0;
void CountDoc(TarvKsObject, void*) {
    ++gDocExtended;
}

TEST_F(ScriptEngine, ADocumentsObjectIsOneDocObjectExtendedOnce) {
    gDocExtended = 0;
    Ks<AddExtenderProc>(kAddExtender)(&CountDoc, "Doc", nullptr);
    TarvPDDoc pd =
        tarv::testing::pdf::Entry<TarvPDModel::NewDocProc>("PDModel", TarvPDModel::kNewDoc)();
    TarvKsObject doc = Ks<DocObjectProc>(kDocObject)(pd);
    // The second request must give the very same object back, and the count of 1 shows that the
    // extender didn't run again for it.
    EXPECT_EQ(Ks<DocObjectProc>(kDocObject)(pd), doc);
    EXPECT_EQ(gDocExtended, 1);
    EXPECT_STREQ(Ks<ClassNameProc>(kClassName)(doc), "Doc");
    EXPECT_EQ(Ks<GetPrivateProc>(kGetPrivate)(doc, "PDDoc"), pd);
    // The document passed to the run is what this means in the script. A new document has no such
    // field, so the first call answers null; the second lacks its argument and ends the run with
    // the argument's name as the text.
    auto out = script::RunScript("console.println(this.getField('Signature1') === null);"
                                 "this.getField();",
                                 "doc.js", pd, "Console", "Exec");
    EXPECT_EQ(lines, std::vector<std::string>{"true"});
    EXPECT_EQ(out.code, kTarvKsScriptMissingArg);
    EXPECT_EQ(out.text, "cName");
    EXPECT_EQ(RaisedBy([&] { Ks<DocObjectProc>(kDocObject)(nullptr); }), kTarvKsErrParameter);
    // The document's object keeps pd as private data, so the layer stops and drops the object
    // while the document is still open.
    script::StopScripting();
    tarv::testing::pdf::Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd);
}

// The atoms are read in pairs of event type and event name, and a pair of null atoms ends the
// list. When the current event matches none of them, the member raises the not-allowed error and
// leaves result alone.
TarvKsBool16 Restricted(TarvKsObject o, const char* name, TarvKsObject args, TarvKsVal result) {
    auto& h = tarv::host::Host::Get();
    const TarvAtom pairs[] = {h.Atom("Batch"), h.Atom("Exec"), h.Atom("Console"), h.Atom("Exec"),
                              h.Atom("App"),   h.Atom("Init"), kTarvNullAtom,     kTarvNullAtom};
    if (!Ks<CheckEventProc>(kCheckEvent)(gContext, pairs, 1))
        return Ks<RaiseErrorProc>(kRaiseError)(o, name, args, kTarvKsScriptNotAllowed, nullptr);
    Ks<SetBoolProc>(kSetBool)(result, 1);
    return 1;
}

TEST_F(ScriptEngine, TheCurrentEventDecidesWhatARestrictedMemberMayDo) {
    TarvKsObject o = Ks<NewObjectProc>(kNewObject)(gContext, 1, nullptr, nullptr);
    Ks<DefineMethodProc>(kDefineMethod)(o, "restricted", &Restricted);
    Write("r", Ks<NewObjectValueProc>(kNewObjectValue)(gContext, 1, o));
    // The last row has a listed type with a name that isn't listed, so matching the type alone
    // must not be enough.
    struct Case {
        const char* type;
        const char* name;
        bool allowed;
    } cases[] = {{"Console", "Exec", true},
                 {"Batch", "Exec", true},
                 {"App", "Init", true},
                 {"Page", "Open", false},
                 {"Console", "Open", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ":" + c.name);
        auto out = Run("r.restricted();", c.type, c.name);
        // Allowed runs must also report code 0, so a leftover code from an earlier refusal would
        // be noticed.
        EXPECT_EQ(out.ok, c.allowed);
        EXPECT_EQ(out.code, c.allowed ? 0u : kTarvKsScriptNotAllowed);
    }

    // An event the plug-in makes is current until it ends it.
    TarvKsObject ev = Ks<NewEventProc>(kNewEvent)(gContext, 0);
    // A new event keeps its data in a cabinet stored as private data under "Event". The test
    // writes the type and name straight into it, as atoms.
    auto* cab = static_cast<TarvCab>(Ks<GetPrivateProc>(kGetPrivate)(ev, "Event"));
    ASSERT_NE(cab, nullptr);
    for (auto [key, value] : {std::pair{"asType", "Console"}, std::pair{"asName", "Exec"}}) {
        tarv::host::cab::Value v;
        v.type = kTarvCabAtom;
        v.atom = Atom(value);
        tarv::host::cab::Put(tarv::host::cab::Resolve(cab), key, v);
    }
    const TarvAtom console[] = {Atom("Console"), Atom("Exec"), kTarvNullAtom, kTarvNullAtom};
    // The event is complete here but not yet pushed, so it must have no effect on the check.
    EXPECT_EQ(Ks<CheckEventProc>(kCheckEvent)(gContext, console, 0), 0);
    Ks<PushEventProc>(kPushEvent)(ev);
    EXPECT_EQ(Ks<CheckEventProc>(kCheckEvent)(gContext, console, 0), 1);
    Ks<PopEventProc>(kPopEvent)();
    EXPECT_EQ(Ks<CheckEventProc>(kCheckEvent)(gContext, console, 0), 0);
    // With the one pushed event gone, another pop has nothing to take and raises an error. It also
    // shows that the runs above left no event behind.
    EXPECT_EQ(RaisedBy([&] { Ks<PopEventProc>(kPopEvent)(); }), kTarvKsErrParameter);
}

TEST_F(ScriptEngine, DatesReadTheTextFormAndIsoAlike) {
    // 1704067199000 is one second before 2024 begins, which is 1704067200000. The 1970 row is the
    // moment 0, a valid answer that must stay distinct from no date at all.
    struct Case {
        const char* text;
        double ms; // NaN: not a date of that form
    } cases[] = {
        {"31 December 2023 23:59:59 GMT", 1704067199000.0},
        {"1 January 1970 00:00:00 GMT", 0},
        {"29 February 2024 12:00:00 GMT", 1709208000000.0},
        {"29 February 2023 12:00:00 GMT", NAN},
        {"1 $$$ 2023 00:00:00 GMT", NAN},
        {"1 Janvier 2023 00:00:00 GMT", NAN},
        {"1 January 2023 24:00:00 GMT", NAN},
        {"1 January 2023 00:00:00 UTC", NAN},
        {"1 January 2023 00:00:00 GMT trailing", NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto ms = script::ParseDateText(c.text);
        EXPECT_EQ(ms.has_value(), !std::isnan(c.ms));
        if (ms) {
            EXPECT_EQ(*ms, c.ms);
        }
        // Text of another form must still construct a Date, only one whose time is NaN, as scripts
        // expect from an invalid date.
        ASSERT_TRUE(Run(std::string("var d = new Date('") + c.text +
                        "');"
                        "console.println(d instanceof Date);"
                        "console.println(isNaN(d.getTime()) ? 'NaN' : String(d.getTime()));")
                        .ok);
        // Zero decimals give the same digits the script prints for a whole number. The NaN rows
        // don't use this buffer, because the C library's spelling of NaN may differ from the
        // script's.
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.0f", c.ms);
        EXPECT_EQ(lines, (std::vector<std::string>{"true", std::isnan(c.ms) ? "NaN" : expected}));
    }
    // The other uses of Date must keep working beside the text form. The date built from parts is
    // checked only for its type, since its milliseconds depend on the local time zone.
    auto out = Run("console.println(new Date('2023-12-31T23:59:59Z').getTime());"
                   "console.println(new Date(2023, 11, 31) instanceof Date);"
                   "console.println(Date.parse('31 December 2023 23:59:59 GMT'));"
                   "console.println(typeof Date());");
    EXPECT_TRUE(out.ok) << out.text;
    EXPECT_EQ(lines,
              (std::vector<std::string>{"1704067199000", "true", "1704067199000", "string"}));
}

TEST_F(ScriptEngine, PathExtensionsAreTheLastNamesEnding) {
    // Case is ignored, so x.CER has the extension cer. A name that is only a dot and an ending has
    // none, nor does a file inside a directory named d.cer, and in x.cer.txt only the last ending
    // counts.
    struct Case {
        const char* path;
        const char* ext;
        bool has;
    } cases[] = {{"/tmp/x.cer", "cer", true},      {"/tmp/x.CER", "cer", true},
                 {"/tmp/xcer", "cer", false},      {"/tmp/.cer", "cer", false},
                 {"/tmp/x.cer.txt", "cer", false}, {"/tmp/d.cer/x", "cer", false},
                 {"/tmp/x.p12", "p12", true},      {"/tmp/x.fdf", "cer", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each path is made for its row and released within it, after the check.
        TarvPath p = tarv::host::fs::NewPath(nullptr, c.path);
        EXPECT_EQ(Ks<HasExtensionProc>(kHasExtension)(p, nullptr, c.ext), c.has ? 1 : 0);
        tarv::host::fs::ReleasePath(p);
    }
}

} // namespace
