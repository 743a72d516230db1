// Script code that plug-ins run through the scripting table: the current context, evaluation in
// an event object, documents' methods, the whole event chain of a restricted check, and the
// objects of a document that closed.
#include "ScriptTestSupport.h"
#include "ScopedProfile.h"

#include "cab/Cabinets.h"
#include "core/Host.h"
#include "fs/FileSystem.h"
#include "script/Scripting.h"

#include <TarvKsHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvRizOreHFT.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <iostream>
#include <string>
#include <vector>

using namespace tarv::testing::pdf;
namespace script = tarv::host::script;
using namespace TarvKs;

namespace {

// Opens an empty document through the table entry, as a plug-in would. The test that calls this
// owns the document and has to end it with CloseDoc.
TarvPDDoc NewDoc() {
    return tarv::testing::pdf::Entry<TarvPDModel::NewDocProc>("PDModel", TarvPDModel::kNewDoc)();
}
void CloseDoc(TarvPDDoc doc) {
    tarv::testing::pdf::Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(doc);
}

// Runs each test against a started scripting layer, with console output collected in memory and
// the script context at hand for the table's entries.
class ScriptRuns : public HostTest {
protected:
    // A profile of the fixture's own, set while the test object lives.
    tarv::testing::TempDir profileFolder_;
    // Declared after profileFolder_ because members are built in declaration order: the folder
    // must exist before its path is taken, and it outlives the profile, since destruction runs in
    // reverse.
    ScopedProfile profile_{profileFolder_.Path().string()};
    // The order matters. The host comes up first, then the layer, then the sink. Asking for the
    // current context comes last and is the layer's first use, so the engine is already running
    // when a test body starts.
    void SetUp() override {
        HostTest::SetUp();
        script::StartScripting();
        script::SetConsoleSink([this](const std::string& s) { lines.push_back(s); });
        context = Ks<CurrentContextProc>(kCurrentContext)();
    }
    // Replaces the sink because the one set in SetUp holds this fixture's address; console output
    // arriving after the test object is gone would otherwise write to a dead vector.
    void TearDown() override {
        script::StopScripting();
        script::SetConsoleSink([](const std::string& s) { std::cout << s << std::endl; });
    }
    // Empties lines first, so that afterwards they hold the output of this one script. Without
    // further arguments the script runs in a Console:Exec event and with no document.
    script::ScriptOutcome Run(const std::string& js, TarvPDDoc doc = nullptr,
                              const char* type = "Console", const char* name = "Exec") {
        lines.clear();
        return script::RunScript(js, "test.js", doc, type, name);
    }
    TarvKsVal Cell() { return Ks<NewValueProc>(kNewValue)(context, 1); }
    // The text comes back in a buffer that must be returned through the table, so it is copied
    // before FreeBuffer ends it. A null answer becomes "<null>", which keeps std::string from
    // being built from a null pointer and shows up clearly in a failed comparison.
    std::string String(TarvKsVal v) {
        char* s = Ks<ToStringProc>(kToString)(v, 0);
        std::string out = s ? s : "<null>";
        Ks<FreeBufferProc>(kFreeBuffer)(context, s, 0);
        return out;
    }
    // An event object naming type:name.
    TarvKsObject Event(const char* type, const char* name) {
        // The new event carries no type or name of its own choosing here; both are written into
        // the cabinet kept as the object's private "Event" data.
        TarvKsObject ev = Ks<NewEventProc>(kNewEvent)(context, 0);
        auto* c = static_cast<TarvCab>(Ks<GetPrivateProc>(kGetPrivate)(ev, "Event"));
        for (auto [key, value] : {std::pair{"asType", type}, std::pair{"asName", name}}) {
            tarv::host::cab::Value v;
            // The type tag and the union-like member set next to it must agree: the names are
            // stored as atoms, not as strings, which is also how the event check receives its
            // pairs.
            v.type = kTarvCabAtom;
            v.atom = Atom(value);
            tarv::host::cab::Put(tarv::host::cab::Resolve(c), key, v);
        }
        return ev;
    }
    // Makes an object reachable by name from scripts, by setting it as a property of the context's
    // global object.
    void Global(const char* name, TarvKsObject o) {
        TarvKsObject global = Ks<GlobalObjectProc>(kGlobalObject)(context);
        Ks<SetPropertyProc>(kSetProperty)(global, Ks<NewStringProc>(kNewString)(context, 1, name),
                                          Ks<NewObjectValueProc>(kNewObjectValue)(context, 1, o));
    }

    // Fetched in SetUp and used by the helpers below it in each call that needs a context.
    TarvKsContext context = nullptr;
    // Console lines in the order printed, one element for each call of the sink. Code that calls a
    // document's method directly must clear it itself, as only Run does so on its own.
    std::vector<std::string> lines;
};

// Allowed is a plain function pointer and cannot capture the fixture, so its inputs are globals. A
// test sets gContext before any script calls the method.
TarvKsContext gContext = nullptr;
// The type and name that Allowed asks about. The values outlast a test, so a test that relies on
// them sets the type again.
const char* gPairs[2] = {"Console", "Exec"};
// With 0 the check looks at the current event; with 1 it asks the events beneath it as well.
int32_t gFlag = 0;

// Answers whether the current event passes the check of gPairs with gFlag.
TarvKsBool16 Allowed(TarvKsObject, const char*, TarvKsObject, TarvKsVal result) {
    auto& h = tarv::host::Host::Get();
    // The list is made of type and name pairs and is closed by a pair of null atoms.
    const TarvAtom pairs[] = {h.Atom(gPairs[0]), h.Atom(gPairs[1]), kTarvNullAtom, kTarvNullAtom};
    Ks<SetBoolProc>(kSetBool)(result, Ks<CheckEventProc>(kCheckEvent)(gContext, pairs, gFlag));
    // Says that the method ran, not what it found: a refused event still returns 1 here, and the
    // script reads false from result.
    return 1;
}

TEST_F(ScriptRuns, EvaluationRunsInTheEventOfItsObjectAndAnswersTheCompletionValue) {
    EXPECT_TRUE(script::ContextRunning());
    EXPECT_EQ(Ks<CurrentContextProc>(kCurrentContext)(), context);
    gContext = context;
    TarvKsObject probe = Ks<NewObjectProc>(kNewObject)(context, 0, nullptr, nullptr);
    // Gives scripts a way to report which event they run in: the native method makes the check
    // from inside the running evaluation.
    Ks<DefineMethodProc>(kDefineMethod)(probe, "allowed", &Allowed);
    Global("probe", probe);
    auto evaluate = Ks<EvaluateProc>(kEvaluate);
    // An event type other than the Console:Exec used by Run, so a pass can only come from the
    // event object handed to the evaluation.
    TarvKsObject internal = Event("Internal", "Exec");
    gPairs[0] = "Internal";
    gFlag = 0;

    TarvKsVal v = Cell();
    EXPECT_EQ(evaluate(context, internal, "new Date(\"31 December 2023 23:59:59 GMT\")", v), 1);
    // One second before 2024 began in UTC: 1704067200 seconds less 1, in milliseconds.
    EXPECT_EQ(Ks<ToDoubleProc>(kToDouble)(v), 1704067199000.0);
    // The object is taken out of the cell before the next call, which uses the same cell for its
    // result and overwrites the date.
    TarvKsObject date = Ks<ToObjectProc>(kToObject)(v, 1);
    EXPECT_EQ(Ks<CallMethodProc>(kCallMethod)(date, "getUTCFullYear", nullptr, v), 1);
    EXPECT_EQ(Ks<ToDoubleProc>(kToDouble)(v), 2023);
    // The event object's event is current while it runs, and only then.
    EXPECT_EQ(evaluate(context, internal, "probe.allowed()", v), 1);
    EXPECT_EQ(String(v), "true");
    // The same pair that passed inside the script now fails from host code, which shows that the
    // event was taken down again. The temporary array lives until the end of the full expression,
    // long enough for the call to read it.
    EXPECT_EQ(Ks<CheckEventProc>(kCheckEvent)(context, std::array{Atom("Internal"), Atom("Exec"),
                                                                  kTarvNullAtom, kTarvNullAtom}
                                                            .data(),
                                              0),
              0);
    // An object without an event runs in the current one (none here); this is the object.
    TarvKsObject plain = Ks<NewObjectProc>(kNewObject)(context, 0, nullptr, nullptr);
    EXPECT_EQ(evaluate(context, plain, "probe.allowed()", v), 1);
    EXPECT_EQ(String(v), "false");
    // The cell receives the value of the last expression statement, 5 * 2 = 10, and the property
    // is set on the object passed as this.
    EXPECT_EQ(evaluate(context, plain, "this.k = 5; this.k * 2", v), 1);
    EXPECT_EQ(Ks<ToDoubleProc>(kToDouble)(v), 10);
    // A var statement has no completion value, so the cell must turn undefined and not keep the 10
    // from the evaluation before.
    EXPECT_EQ(evaluate(context, plain, "var x = 1;", v), 1);
    EXPECT_EQ(Ks<TypeOfProc>(kTypeOf)(v), kTarvKsTypeUndefined);

    // A throw and a syntax error answer 0 with the pending exception.
    for (const char* bad : {"throw new Error('no date')", "new Date(("}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(evaluate(context, internal, bad, v), 0);
        TarvKsVal e = Cell();
        EXPECT_EQ(Ks<GetExceptionProc>(kGetException)(context, e), 1);
        EXPECT_NE(String(e).find("Error"), std::string::npos) << String(e);
        // The exception stays pending until it is cleared; left in place, it could be mistaken for
        // the result of the next case.
        Ks<ContextCallProc>(kClearException)(context);
    }
    // A null script or context is a caller's mistake and is raised as an error, unlike a failing
    // script, which answers 0.
    EXPECT_EQ(RaisedBy([&] { evaluate(context, plain, nullptr, v); }), kTarvKsErrParameter);
    EXPECT_EQ(RaisedBy([&] { evaluate(nullptr, plain, "1", v); }), kTarvKsErrParameter);
    for (TarvKsObject o : {internal, plain, probe})
        Ks<ObjectProc>(kReleaseObject)(o);
}

TEST_F(ScriptRuns, TheFlaggedCheckAsksEveryEventOfTheChain) {
    gContext = context;
    TarvKsObject probe = Ks<NewObjectProc>(kNewObject)(context, 0, nullptr, nullptr);
    Ks<DefineMethodProc>(kDefineMethod)(probe, "allowed", &Allowed);
    Global("probe", probe);
    // The property on the global object keeps the probe alive for the scripts below, so the test's
    // own reference can go at once.
    Ks<ObjectProc>(kReleaseObject)(probe);
    // Set again because another test leaves "Internal" in this global.
    gPairs[0] = "Console";
    // The script itself runs in Console:Exec, so the current event passes in each row. With Page
    // outside, flag 0 stops at that event and answers true, while flag 1 goes on to Page:Open,
    // finds no match and answers false.
    struct Case {
        const char* outer; // an event the plug-in made current before the script, or none
        int32_t flag;
        const char* answer;
    } cases[] = {
        {nullptr, 0, "true"},     {nullptr, 1, "true"},      {"Console", 1, "true"},
        {"Page", 0, "true"},      {"Page", 1, "false"},      {"Doc", 1, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outer ? c.outer : "none") + " flag " + std::to_string(c.flag));
        gFlag = c.flag;
        // The name follows from the type's first letter: Console is paired with Exec, Page and Doc
        // with Open.
        if (c.outer) Ks<PushEventProc>(kPushEvent)(Event(c.outer, c.outer[0] == 'C' ? "Exec" : "Open"));
        auto out = Run("console.println(probe.allowed())");
        // Popped before the checks, so each push is matched and the next row starts without an
        // outer event.
        if (c.outer) Ks<PopEventProc>(kPopEvent)();
        EXPECT_TRUE(out.ok) << out.text;
        EXPECT_EQ(lines, std::vector<std::string>{c.answer});
    }
}

TEST_F(ScriptRuns, DocumentMethodsRunWithTheirArgumentsAsValues) {
    TarvPDDoc pd = NewDoc();
    // Running with the document makes it this, so the functions become properties of its object
    // and stay there for the calls that follow.
    auto out = Run("this.greet = function (a, b) { console.println(a + '|' + b); };"
                   "this.fail = function () { throw new Error('no'); };"
                   "this.notMethod = 3;",
                   pd);
    ASSERT_TRUE(out.ok) << out.text;
    auto call = Ks<CallDocMethodProc>(kCallDocMethod);
    // The first argument contains a quote and script text. If arguments were pasted into source,
    // it would print a second line; passed as a value, it comes back unchanged in the one line
    // expected.
    const char* hostile[] = {"x\"); console.println(\"pwned", "y"};
    // These calls do not go through Run, so the earlier output is cleared here.
    lines.clear();
    EXPECT_EQ(call(pd, "greet", 2, hostile), 1u);
    EXPECT_EQ(call(pd, "greet", 0, nullptr), 1u);
    EXPECT_EQ(lines, (std::vector<std::string>{"x\"); console.println(\"pwned|y",
                                               "undefined|undefined"}));
    // A method that throws leaves its exception pending; one that is not there ran nothing.
    EXPECT_EQ(call(pd, "fail", 0, nullptr), 0u);
    TarvKsVal e = Cell();
    EXPECT_EQ(Ks<GetExceptionProc>(kGetException)(context, e), 1);
    EXPECT_EQ(String(e), "Error: no");
    Ks<ContextCallProc>(kClearException)(context);
    EXPECT_EQ(call(pd, "missing", 0, nullptr), 0u);
    // A property that exists but is not a function answers 0, just like a missing one.
    EXPECT_EQ(call(pd, "notMethod", 0, nullptr), 0u);
    // The host's own data-object import checks its two arguments and embeds the file.
    TempDir tmp;
    WriteFile(tmp.Path() / "a.txt", "imported bytes");
    const std::string file = (tmp.Path() / "a.txt").string();
    const char* data[] = {"a.txt", file.c_str()};
    EXPECT_EQ(call(pd, "importDataObject", 2, data), 1u);
    // One argument is too few and leaves an exception, which is cleared so that later steps start
    // clean.
    EXPECT_EQ(call(pd, "importDataObject", 1, data), 0u);
    Ks<ContextCallProc>(kClearException)(context);
    {
        TarvFileSys afs = nullptr;
        TarvPath base = nullptr;
        ASSERT_EQ(TarvEntry<TarvAttachedFiles::OpenProc>(tarv::host::Host::Get().Find("CoreTool")->Hft(), TarvAttachedFiles::kOpen)(
                      pd, &afs, &base), 0);
        // Reads the embedded copy from the folder behind the returned path, in binary so that no
        // line end is changed.
        std::ifstream in(tarv::host::fs::PathRec(base).path + "/a.txt", std::ios::binary);
        std::ostringstream got;
        got << in.rdbuf();
        EXPECT_EQ(got.str(), "imported bytes");
        tarv::host::fs::ReleasePath(base);
    }

    const auto& calls = script::MethodCalls();
    // Two greet calls, then fail, missing, notMethod and two imports make 7: a call is recorded
    // even when it ran nothing or failed.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].document, pd);
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{hostile[0], hostile[1]}));
    EXPECT_EQ(calls[6].method, "importDataObject");
    EXPECT_EQ(RaisedBy([&] { call(pd, nullptr, 0, nullptr); }), kTarvKsErrParameter);
    EXPECT_EQ(RaisedBy([&] { call(pd, "greet", 1, nullptr); }), kTarvKsErrParameter);
    // The address of a vector stands for a pointer that is no open document; it gets the document
    // error, not the parameter error.
    EXPECT_EQ(RaisedBy([&] { call(&lines, "greet", 0, nullptr); }), kTarvPDErrBadDoc);
    CloseDoc(pd);
}

TEST_F(ScriptRuns, TheObjectsOfAClosedDocumentAreDead) {
    TarvPDDoc pd = OpenPD(DataDir() / "../../../RizOre/core/Tests/testdata/form.pdf");
    ASSERT_NE(pd, nullptr);
    TarvKsObject doc = Ks<DocObjectProc>(kDocObject)(pd);
    // The two var names become globals of the context, so the later scripts, run without a
    // document, can still reach the closed document's object and its field.
    auto kept = Run("var d = this; var f = this.getField('Sig1');"
                    "console.println(f.name + ' ' + (d.getField('None') === null));",
                    pd);
    ASSERT_TRUE(kept.ok) << kept.text;
    EXPECT_EQ(lines, std::vector<std::string>{"Sig1 true"});
    EXPECT_EQ(Ks<GetPrivateProc>(kGetPrivate)(doc, "Dead"), nullptr);
    // Keeps the object past the closing, so that its private data can still be read and its
    // address cannot be given to the new document's object before the two are compared.
    Ks<ObjectProc>(kRetainObject)(doc);

    CloseDoc(pd);
    EXPECT_NE(Ks<GetPrivateProc>(kGetPrivate)(doc, "Dead"), nullptr);
    // Closing sets the "Dead" mark and drops the link to the document, so nothing reached through
    // the object leads to the closed one.
    EXPECT_EQ(Ks<GetPrivateProc>(kGetPrivate)(doc, "PDDoc"), nullptr);
    // Covers both the document object and a field taken from it earlier: each must fail with the
    // dead-object code.
    for (const char* js : {"d.getField('Sig1')", "d.importDataObject('a', 'b')",
                           "f.signatureValidate()", "f.signatureInfo()"}) {
        SCOPED_TRACE(js);
        auto out = Run(js);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.code, kTarvKsScriptDead);
    }
    // A document opened later has an object of its own.
    TarvPDDoc other = NewDoc();
    TarvKsObject fresh = Ks<DocObjectProc>(kDocObject)(other);
    EXPECT_NE(fresh, doc);
    EXPECT_EQ(Ks<GetPrivateProc>(kGetPrivate)(fresh, "Dead"), nullptr);
    Ks<ObjectProc>(kReleaseObject)(doc);
    CloseDoc(other);
}

// importDataObject embeds the file it names, byte for byte, under the name (qpdf reads it back
// from the saved document); a plug-in's call outside any event and the console may name a file,
// a page's script may not; a missing file or an empty name embeds nothing.
TEST_F(ScriptRuns, ImportDataObjectEmbedsTheFileItNames) {
    TempDir tmp;
    const std::string base = (tmp.Path() / "base.pdf").string();
    ASSERT_EQ(Shell("qpdf --empty " + base).status, 0);
    std::string bytes = "data\0\x01\xFF\r\n";
    // Steps of 7 share no factor with 256, so the low byte passes through all 256 values in every
    // 256 steps, zero bytes and line ends included. Any text conversion on the way would change
    // the data.
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7);
    WriteFile(tmp.Path() / "in.bin", bytes);
    WriteFile(tmp.Path() / "second.xml", "<B/>");
    const std::string in = (tmp.Path() / "in.bin").string();
    TarvPDDoc pd = OpenPD(base);
    ASSERT_NE(pd, nullptr);
    auto call = Ks<CallDocMethodProc>(kCallDocMethod);
    const char* byPlugin[] = {"from-plugin.bin", in.c_str()};
    EXPECT_EQ(call(pd, "importDataObject", 2, byPlugin), 1u);
    const std::string second = (tmp.Path() / "second.xml").string();
    auto console = Run("this.importDataObject('b.xml', '" + second + "')", pd);
    EXPECT_TRUE(console.ok) << console.text;
    // In the first and last rows the file exists, so the refusal comes from the event or the name
    // and not from the path.
    const struct {
        const char* what;
        std::string js;
        const char* type;
        uint32_t code;
    } refused[] = {
        {"a page's script", "this.importDataObject('page.bin', '" + in + "')", "Page", kTarvKsScriptNotAllowed},
        {"a missing file", "this.importDataObject('none.bin', '" + in + ".none')", "Console",
         kTarvKsScriptBadParameter},
        {"a folder", "this.importDataObject('dir.bin', '" + tmp.Path().string() + "')", "Console",
         kTarvKsScriptBadParameter},
        {"an empty name", "this.importDataObject('', '" + in + "')", "Console", kTarvKsScriptBadParameter},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        auto out = Run(r.js, pd, r.type, r.type[0] == 'P' ? "Open" : "Exec");
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.code, r.code) << out.text;
    }
    const std::string out = (tmp.Path() / "out.pdf").string();
    TarvPath p = PathOf(out);
    // Saved in full to a new path, so that qpdf judges what was really written and not the state
    // in memory.
    tarv::testing::pdf::Entry<TarvPDSave::SaveProc>("CoreTool", TarvPDSave::kSave)(
        pd, kTarvPDSaveFull, p, nullptr, nullptr, nullptr);
    ReleasePath(p);
    CloseDoc(pd);
    EXPECT_EQ(Shell("qpdf --check " + out).status, 0);
    const std::string list = Shell("qpdf --list-attachments " + out).out;
    EXPECT_NE(list.find("from-plugin.bin"), std::string::npos) << list;
    EXPECT_NE(list.find("b.xml"), std::string::npos) << list;
    // A refused import must leave no trace, not even an entry without data.
    for (const char* none : {"page.bin", "none.bin", "dir.bin"})
        EXPECT_EQ(list.find(none), std::string::npos) << none;
    EXPECT_EQ(Shell("qpdf --show-attachment=from-plugin.bin " + out).out, bytes);
    EXPECT_EQ(Shell("qpdf --show-attachment=b.xml " + out).out, "<B/>");
}

} // namespace
