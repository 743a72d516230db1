// The security and SecurityHandler script objects, driven by real JavaScript.
#include "CPDDoc.h"
#include "CSubPluginPrefs.h"
#include "HandlerRecords.h"
#include "KsSecurity.h"
#include "KsSecurityHandler.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using scripting::ScriptHost;

// Runs JavaScript against the plug-in's security and handler objects and judges them by error
// codes, console output, engine counts and the calls that reach an engine. The fixtures derive
// from ScriptHost, so a test starts with the plug-in loaded and scripting started, and its scripts
// share one context in which globals outlive the script that made them. Tables of scripts go
// through RunTable. Later tests use ExposeHandler to put a hand-built handler record behind the
// global h, whose callbacks write to vectors at namespace scope. Those logs outlive a test, so
// they are cleared just before the step being measured.
class SecurityObject : public ScriptHost {};

// One script with its expected result. A refused row is compared by code only, and an accepted one
// by output only; a null output on an accepted row means the printed text is not looked at.
struct Expect {
    const char* script;
    bool ok;
    uint32_t code;      // when not ok
    const char* output; // what console.println printed, when ok
};

// Declared ahead of the tests because its body comes after them. The default arguments stand here
// alone, since C++ does not let the definition repeat them.
void RunTable(SecurityObject& t, const std::vector<Expect>& cases, const char* type = "Console",
              const char* name = "Exec");

// The context is made lazily by the first script, and the extender that captures the security
// object runs with it. Code that needs SecurityHandle() must therefore have run some script first,
// as ExposeHandler does with an empty one.
TEST_F(SecurityObject, ThePluginsStartMakesNoEngineUntilAScriptRuns) {
    EXPECT_FALSE(tarv::host::script::ContextRunning());
    EXPECT_EQ(scripting::SecurityHandle(), nullptr);
    auto first = Js("console.println(typeof security.getHandler)");
    ASSERT_TRUE(first.ok) << first.text;
    EXPECT_EQ(printed_, "function\n");
    EXPECT_TRUE(tarv::host::script::ContextRunning());
    EXPECT_NE(scripting::SecurityHandle(), nullptr);
}

// Covers distinct answers to getHandler: a handler that may not be had raises 11, an unknown name
// gives null without an error, and a missing argument raises 3.
TEST_F(SecurityObject, ConsoleScriptsSeeHandlersConstantsAndHandlerObjects) {
    std::vector<Expect> cases = {
        {"console.println(security.handlers.indexOf('Orvane.Qvkline') >= 0)", true, 0, "true"},
        {"security.getHandler('Orvane.Standard')", false, 11, nullptr},
        {"console.println(security.getHandler('No.Such.Handler') === null)", true, 0, "true"},
        {"security.getHandler()", false, 3, nullptr},
        {"console.println(security.DigestSHA256)", true, 0, "SHA256"},
        {"console.println(security.QvklineHandler)", true, 0, "Orvane.Qvkline"},
        {"console.println([security.EncryptTargetDocument, security.EncryptTargetAttachments,"
         " security.StandardHandler, security.KvtHandler, security.DigestSHA1,"
         " security.DigestSHA384, security.DigestSHA512, security.DigestRIPEMD160].join())",
         true, 0, "document,attachments,Orvane.Standard,Orvane.Kvt,SHA1,SHA384,SHA512,RIPEMD160"},
        // The extender defines the three methods first, then the constants in table order.
        {"console.println(Object.getOwnPropertyNames(security).filter(function(n) {"
         " return /^(choose|getSecurityPolicies$|Encrypt|Digest|[A-Z][a-z]+Handler$)/.test(n);"
         " }).join())",
         true, 0,
         "chooseRecipientsDialog,getSecurityPolicies,chooseSecurityPolicy,EncryptTargetDocument,"
         "EncryptTargetAttachments,StandardHandler,QvklineHandler,KvtHandler,DigestSHA1,"
         "DigestSHA256,DigestSHA384,DigestSHA512,DigestRIPEMD160"},
        {"console.println(security.getHandler('Orvane.Qvkline').toString())", true, 0,
         "[Object SecurityHandler = Orvane.Qvkline]"},
        {"console.println(security.getHandler('Orvane.Qvkline', true).name)", true, 0,
         "Orvane.Qvkline"},
        // The bridge's own engine refuses the operation the directory handlers are read in.
        {"security.getHandler('Orvane.Qvkline').directoryHandlers", false, 14, nullptr},
    };
    RunTable(*this, cases);
}

// The same script, security.getHandler(), raises 3 in the console table above but 11 here, which
// shows that the event is checked before the missing argument is noticed.
TEST_F(SecurityObject, RestrictedMethodsRefusePageEventsBeforeReadingArguments) {
    // Arguments that would fail to parse show the event check comes first.
    std::vector<Expect> cases = {
        {"security.getHandler()", false, 11, nullptr},
        {"security.importFromFile()", false, 11, nullptr},
        {"security.exportToFile()", false, 11, nullptr},
        {"security.getHandler", true, 0, nullptr}, // reading the member itself is fine
    };
    RunTable(*this, cases, "Page", "Open");
    // A handler object made in the console keeps its checks in a page event.
    auto made = Js("var h = security.getHandler('Orvane.Qvkline');");
    // Stops the test here if h was not made; otherwise the rows below would fail for lack of a
    // variable and say nothing about the event check.
    ASSERT_TRUE(made.ok) << made.text;
    // The last row passes complete arguments, so its 11 can only come from the event, while the
    // rows without arguments show again that the check runs before parsing.
    std::vector<Expect> methods = {
        {"h.login()", false, 11, nullptr},
        {"h.newUser()", false, 11, nullptr},
        {"h.setPasswordTimeout()", false, 11, nullptr},
        {"h.setPasswordTimeout('x', 5)", false, 11, nullptr},
    };
    RunTable(*this, methods, "Page", "Open");
}

// The getter throws while native code is reading the argument. The script must see one error of
// the plug-in's own, with code 14 and without the getter's text, and nothing may stay pending: the
// println after the catch block still has to run and print SHA1.
TEST_F(SecurityObject, AGetterThrowingInScriptGivesErrorFourteenOnce) {
    auto out = Js("try { security.exportToFile({get binary() { throw new Error('boom'); }},"
                  " '/nowhere/x.cer'); } catch (e) { console.println(e.code); "
                  "console.println(String(e.message).indexOf('boom') < 0); }"
                  "console.println(security.DigestSHA1);");
    ASSERT_TRUE(out.ok) << out.text;
    EXPECT_EQ(printed_, "14\ntrue\nSHA1\n");
}

TEST_F(SecurityObject, ANameWithoutACommonNameAnswersAnEmptyCn) {
    // The wrapping function binds subjectDN to n, so the certificate is imported once for both
    // reads. The strict comparison tells an empty string from undefined, and join() gives "true,No
    // Name Co".
    EXPECT_EQ(Print("(function(n) { return [n.cn === '', n.o].join(); })(security.importFromFile("
                    "'Certificate', '" + scripting::DataDir() + "/nocn.cer').subjectDN)"),
              "true,No Name Co");
}

void RunTable(SecurityObject& t, const std::vector<Expect>& cases, const char* type,
              const char* name) {
    for (const Expect& c : cases) {
        // Adds the script's text to a failure reported inside this pass, since the line number is
        // the same for the whole table.
        SCOPED_TRACE(c.script);
        auto outcome = t.Js(c.script, type, name);
        EXPECT_EQ(outcome.ok, c.ok) << outcome.code << " " << outcome.text;
        if (!c.ok) {EXPECT_EQ(outcome.code, c.code) << outcome.text;}
        if (c.ok && c.output) {
            std::string printed = t.printed_;
            // The sink adds one newline for each println, so just one is removed; a script that
            // printed two lines would keep the newline between them.
            if (!printed.empty() && printed.back() == '\n') printed.pop_back();
            EXPECT_EQ(printed, c.output);
        }
    }
}

// Engines of the default handler that count how many are alive.
int gEnginesAlive = 0;
// Counts constructions and destructions in gEnginesAlive, so a test can see from the number alone
// whether the plug-in has deleted an engine.
class CountedEngine : public CQvkHandlerBasicEngine {
public:
    CountedEngine() : CQvkHandlerBasicEngine(1) { ++gEnginesAlive; }
    ~CountedEngine() override { --gEnginesAlive; }
};
// Matches the signature the factory hook takes and ignores the argument. The engine passes to the
// caller, and the counter falls only when that side deletes it.
CQvkHandlerEngine* NewCountedEngine(int32_t) {
    return new CountedEngine;
}

class EngineLifetime : public ScriptHost {
protected:
    void SetUp() override {
        gEnginesAlive = 0;
        // The factory has to be in place before ScriptHost::SetUp, because starting the plug-in
        // already makes the shared engine. Set later, that engine would not be counted and the
        // baseline would be 0.
        SetQvkHandlerEngineFactory(&NewCountedEngine);
        ScriptHost::SetUp();
    }
    void TearDown() override {
        // Unloads the plug-in while the factory is still set, and only then removes it, so tests
        // that run afterwards in this process get no counted engines.
        ScriptHost::TearDown();
        SetQvkHandlerEngineFactory(nullptr);
    }
    // A failed ASSERT returns from this helper only, so the calling test goes on to its next count
    // even when a script failed.
    void Run(const char* script) {
        auto outcome = Js(script);
        ASSERT_TRUE(outcome.ok) << script << ": " << outcome.text;
    }
};

// An engine made for a handler object goes with the object's last reference, a directory object
// made from it being one, although the handler's engines all report a user interface: kept, one
// engine would stay for every handler object a script ever made.  The shared engine stays.
TEST_F(EngineLifetime, AnEngineMadeForAHandlerObjectGoesWithItsLastReference) {
    // The counts below are relative to this baseline of 1: one live handler object makes it 2, and
    // dropping that object brings it back to 1.
    const int shared = gEnginesAlive;
    ASSERT_EQ(shared, 1) << "the handler's registration makes the shared engine";
    Run("var h = security.getHandler('Orvane.Qvkline'); h.name;");
    EXPECT_EQ(gEnginesAlive, shared + 1);
    // Overwriting the global drops the last script reference. The count is read as soon as the
    // script returns, so the engine must be gone by then and not at some later collection or at
    // shutdown.
    Run("h = undefined;");
    EXPECT_EQ(gEnginesAlive, shared) << "a dropped handler object deletes its engine";

    // The directory object is made before h is dropped, so at the end of this script d alone keeps
    // the engine alive and the count stays at 2.
    Run("var h = security.getHandler('Orvane.Qvkline'); var d = h.newDirectory(); h = undefined;");
    EXPECT_EQ(gEnginesAlive, shared + 1) << "the directory object still holds the engine";
    Run("d = undefined;");
    EXPECT_EQ(gEnginesAlive, shared);

    // With true as the second argument the object uses the shared engine, so the count stays at 1
    // throughout. Were the engine deleted with the object, it would fall to 0.
    Run("var s = security.getHandler('Orvane.Qvkline', true); s.name; s = undefined;");
    EXPECT_EQ(gEnginesAlive, shared) << "the shared engine is never deleted by a script object";
}

class DeadSecurity : public ScriptHost {
protected:
    void SetUp() override {
        // Must be set before the first script runs, because the capture callback reads the flag
        // when the security object is made and marks the object then. ScriptHost::TearDown clears
        // it again, so other fixtures get a live object.
        scripting::MarkSecurityDead() = true;
        ScriptHost::SetUp();
    }
};

TEST_F(DeadSecurity, MethodsOfADeadObjectRaiseThirteen) {
    // The calls carry complete arguments and run in the console, where the methods are otherwise
    // allowed, so the 13 comes from the mark on the object.
    for (const char* script : {"security.getHandler('Orvane.Qvkline')",
                               "security.importFromFile('Certificate', '/x.cer')",
                               "security.exportToFile({binary: '00'}, '/x.cer')"}) {
        auto outcome = Js(script);
        EXPECT_FALSE(outcome.ok) << script;
        EXPECT_EQ(outcome.code, 13u) << script << ": " << outcome.text;
    }
}

} // namespace

namespace {

// Opens a document in a folder of its own and passes it to scripts as their this object, which
// importSettings needs to find the folder that names are resolved against.
class SettingsImport : public ScriptHost {
protected:
    void SetUp() override {
        ScriptHost::SetUp();
        // The record of imports outlives a test, so it is emptied here for the size checks to
        // hold.
        KsRecordedSettingsImports().clear();
        // A folder below profile_, so that "../settings.xml" names a place that exists but lies
        // outside the document's folder.
        folder_ = profile_ + "/docs";
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(lifecycle::TestsDir() + "/testdata/nulls/null-key.pdf",
                                   folder_ + "/doc.pdf");
        doc_.Open(CHxPathName((folder_ + "/doc.pdf").c_str(), true), 0, nullptr);
    }
    void TearDown() override {
        // Closes the document while the plug-in is still loaded; the base TearDown unloads it.
        doc_.Close();
        ScriptHost::TearDown();
    }
    // Calls RunScript itself because Js passes no document. It hides the base's Import() without
    // arguments, which ScriptHost::SetUp still reaches from its own scope. The name goes into a
    // single-quoted script literal unescaped, so it must hold no quote or backslash.
    tarv::host::script::ScriptOutcome Import(const std::string& name,
                                             const std::string& type = "Console",
                                             const std::string& event = "Exec") {
        printed_.clear();
        return tarv::host::script::RunScript(
            "console.println(security.importSettings(this, '" + name + "'));", "t.js", doc_.Doc(),
            type, event);
    }
    std::string folder_;
    CPDDoc doc_;
};

TEST_F(SettingsImport, NamesInsideTheDocumentsFolderReachTheImporter) {
    // The two sides of the length limit: 254 characters are accepted, 255 are refused with 14 in
    // the table below.
    std::string longest(254, 'n'), tooLong(255, 'n');
    auto ok = Import(longest);
    ASSERT_TRUE(ok.ok) << ok.code << " " << ok.text;
    EXPECT_EQ(printed_, "0\n");
    // The printed 0 does not prove that the importer ran, as a call without a document prints 0
    // too. The recorded path does, and it shows the name joined to the document's folder.
    ASSERT_EQ(KsRecordedSettingsImports().size(), 1u);
    EXPECT_EQ(KsRecordedSettingsImports()[0], folder_ + "/" + longest);
    // A subfolder is allowed, and so is this field event, whereas the last row of the table below
    // is refused for its page event although its name is fine.
    ASSERT_TRUE(Import("sub/settings.xml", "Field", "Mouse Up").ok);
    EXPECT_EQ(KsRecordedSettingsImports().back(), folder_ + "/sub/settings.xml");

    // A name that leaves the folder is refused with 11 even when it starts inside: "a/../../b.xml"
    // enters a, returns to the folder, then climbs one level above it. Looking only at the start
    // of the name would let it through.
    struct Case {
        std::string name, type, event;
        uint32_t code;
    } refused[] = {
        {tooLong, "Console", "Exec", 14},      {"/etc/settings.xml", "Console", "Exec", 11},
        {"../settings.xml", "Console", "Exec", 11}, {"a/../../b.xml", "Batch", "Exec", 11},
        {"settings.xml", "Page", "Open", 11},
    };
    for (const Case& c : refused) {
        auto outcome = Import(c.name, c.type, c.event);
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.code, c.code) << c.name << ": " << outcome.text;
    }
    // The accepted imports above left two entries, so a third would mean that a refused name had
    // reached the importer before the check.
    EXPECT_EQ(KsRecordedSettingsImports().size(), 2u); // the importer was not asked again
    auto plain = Js("console.println(security.importSettings({}, 'x.xml'))");
    ASSERT_TRUE(plain.ok) << plain.text; // an object without a document answers 0
    EXPECT_EQ(printed_, "0\n");
}

} // namespace

namespace {

// A handler record whose engine has the saved appearances it is given, and that logs the
// operation brackets it is asked for.
std::vector<std::string> gAppearances;
// The bracket calls in the order they came, so a missing, doubled or reversed end shows up in one
// comparison.
std::vector<std::string> gBrackets;
// Only its address matters: it gives the record an engine pointer that is not null, and the
// callbacks here never look at it.
int gEngine = 0;
extern "C" int32_t AppearanceCount(void*, const char* name, int32_t def) {
    // Answers only for "appearances" and hands any other property its default back, so unrelated
    // queries see an engine that has nothing set.
    return std::string(name) == "appearances" ? static_cast<int32_t>(gAppearances.size()) : def;
}
extern "C" const char* AppearanceName(void*, const char* name, int32_t i) {
    if (std::string(name) != "appearances" || i < 0 || i >= int32_t(gAppearances.size()))
        return nullptr;
    // The pointer refers to the string inside gAppearances, so it is good only until that vector
    // is next assigned; the test does that between scripts.
    return gAppearances[static_cast<size_t>(i)].c_str();
}
extern "C" int32_t Begin(void*, void*, int32_t code, uintptr_t, uintptr_t, uint16_t) {
    gBrackets.push_back("begin " + std::to_string(code));
    return 1;
}
extern "C" void End(void*, int32_t code) {
    gBrackets.push_back("end " + std::to_string(code));
}

// A record whose engine brackets its operations (Begin, End).
TarvSecurityHandlerRec BracketedRecord() {
    // Starts with everything zero, so an entry that a test does not fill in is a null callback.
    // Tests add just the entries they need to the returned copy.
    TarvSecurityHandlerRec record{};
    record.size = sizeof record;
    record.engine = &gEngine;
    // The slots hold a generic callback type, so the compiler no longer checks the signature;
    // Begin and End must match exactly what the plug-in calls through these two slots.
    record.selectCredential = reinterpret_cast<TarvCallback>(&Begin);
    record.performOperation = reinterpret_cast<TarvCallback>(&End);
    return record;
}

// The scripts' context, whose global h is a SecurityHandler object over the record.
CKs::Context ExposeHandler(SecurityObject& t, TarvSecurityHandlerRec* record) {
    // The empty script makes the context and, with it, the captured security object from which the
    // next line gets that context.
    EXPECT_TRUE(t.Js("").ok);
    CKs::Context ctx = CKs::Context::OfObject(scripting::SecurityHandle());
    // The object works on the caller's record, not on one owned here, so the record must outlive
    // h. The tests keep it on their stack and set h to undefined before they return.
    CKs::Property(CKs::Val::Global(ctx), "h") =
        CKs::Val(MakeKsSecurityHandlerObject(ctx, record, false));
    return ctx;
}

TEST_F(SecurityObject, AppearancesAreTheEnginesSavedAppearancesInOrder) {
    TarvSecurityHandlerRec record = BracketedRecord();
    record.getInt32Property = reinterpret_cast<TarvCallback>(&AppearanceCount);
    record.getTextProperty = reinterpret_cast<TarvCallback>(&AppearanceName);
    CKs::Context ctx = ExposeHandler(*this, &record);
    // In the last case an empty name in the middle keeps its place and a comma inside a name does
    // not split it: three entries joined with bars give "Logo||Name, date".
    struct Case {
        std::vector<std::string> saved;
        const char* printed;
    } cases[] = {{{}, "0 \n"}, {{"Plain"}, "1 Plain\n"}, {{"Logo", "", "Name, date"}, "3 Logo||Name, date\n"}};
    for (const Case& c : cases) {
        gAppearances = c.saved;
        gBrackets.clear();
        auto out = Js("var a = h.appearances; console.println(a.length + ' ' + a.join('|'));");
        ASSERT_TRUE(out.ok) << out.text;
        EXPECT_EQ(printed_, c.printed);
        // One read of the property makes one matched pair of brackets, even when there are no
        // appearances to list. The script keeps the array in a, so it reads the property once.
        EXPECT_EQ(gBrackets, (std::vector<std::string>{"begin 10", "end 10"}));
    }
    // Without an engine it is unavailable.
    TarvSecurityHandlerRec noEngine = record;
    // The callbacks are still set in this copy, so only the null engine can explain the refusal,
    // and the empty log afterwards shows that no operation was begun.
    noEngine.engine = nullptr;
    CKs::Property(CKs::Val::Global(ctx), "h") =
        CKs::Val(MakeKsSecurityHandlerObject(ctx, &noEngine, false));
    gBrackets.clear();
    auto none = Js("h.appearances");
    EXPECT_EQ(none.code, kTarvKsScriptUnavailable) << none.text;
    EXPECT_TRUE(gBrackets.empty());
    // Releases the object while noEngine, a local of this test, still exists.
    ASSERT_TRUE(Js("h = undefined;").ok);
}

} // namespace

namespace {

// A handler record whose engine logs the login operations it is asked for and is never logged
// in.
std::vector<int32_t> gLogins;
// Records the operation argument and reports success, so an empty gLogins means that the plug-in
// never called the engine's login.
extern "C" int32_t LoggedLogin(void*, int32_t operation, TarvCab, int32_t) {
    gLogins.push_back(operation);
    return 1;
}
// Answers no to every question and ignores the default passed in, which is what makes logout find
// nobody logged in.
extern "C" TarvBool32 NeverLoggedIn(void*, const char*, TarvBool32) { return 0; }

// The engine is asked only when a method may run: not for a logout with nobody logged in, not
// for a refused setPasswordTimeout or newUser.
TEST_F(SecurityObject, TheEngineIsAskedOnlyWhenTheMethodMayRun) {
    TarvSecurityHandlerRec record = BracketedRecord();
    record.login = reinterpret_cast<TarvCallback>(&LoggedLogin);
    record.getBoolProperty = reinterpret_cast<TarvCallback>(&NeverLoggedIn);
    ExposeHandler(*this, &record);
    gLogins.clear();

    auto out = Js("console.println(h.logout());");
    ASSERT_TRUE(out.ok) << out.text;
    EXPECT_EQ(printed_, "false\n");
    // The same call is made twice, first in a page event and then in the console. Only the second
    // reaches the engine, so the event decides and not the arguments.
    auto page = Js("h.setPasswordTimeout('secret', 5);", "Page", "Open");
    EXPECT_EQ(page.code, kTarvKsScriptNotAllowed) << page.text;
    EXPECT_TRUE(gLogins.empty());
    ASSERT_TRUE(Js("h.setPasswordTimeout('secret', 5);").ok);
    // This 5 is the operation LoggedLogin was called with, not the timeout in the script, which
    // happens to be the same number.
    EXPECT_EQ(gLogins, std::vector<int32_t>{5});

    gLogins.clear();
    // With this preference off, newUser is refused even in the console, where the event would
    // allow it. It is turned on again right after the call, ahead of the checks, so later tests do
    // not inherit the change.
    CRizOrePrefs().PutBool("RizOre:SelfSignCertGen", false);
    const std::string p12 = profile_ + "/new.p12";
    auto made = Js("h.newUser({cPassword: 'pw', cDIPath: '" + p12 + "', oRDN: {cn: 'X'}});");
    CRizOrePrefs().PutBool("RizOre:SelfSignCertGen", true);
    EXPECT_EQ(made.code, kTarvKsScriptNotAllowed) << made.text;
    EXPECT_TRUE(gLogins.empty());
    // The refusal must come before any work: no login was asked for and no file was left at the
    // path given.
    EXPECT_FALSE(std::filesystem::exists(p12));
    ASSERT_TRUE(Js("h = undefined;").ok);
}

} // namespace
