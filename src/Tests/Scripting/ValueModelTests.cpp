// The value model, its errors and the structures over script values, against the real
// scripting layer: values a test script leaves in the global scope are read from C++.
#include "Errors.h"
#include "HandlerRecords.h"
#include "HostFrame.h"
#include "KsErrors.h"
#include "KsStructure.h"
#include "KsValues.h"
#include "ScriptTestSupport.h"
#include "ScriptValues.h"

#include "HxUtil/ConstMem.h"

#include <TarvTelvorHFT.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

using CKs::Context;
using CKs::Property;
using CKs::Val;

// Checks the C++ side of the script bridge in a live context: reading and assigning values,
// turning cabinets into objects and back, building and parsing structures, and mapping C++
// failures to script error codes. Most tests run a script through Define to leave values in the
// global scope, read them back with Global, and hand them to the code under test; others build
// values in C++ and look at them from a script. Both ways depend on Ctx, which finds the context
// through the security object captured by ScriptHost and runs an empty script first when there is
// none yet.
class ValueModel : public scripting::ScriptHost {
protected:
    // The context (made by a first script when none ran yet).
    Context Ctx() {
        if (!scripting::SecurityHandle()) Js("");
        return Context::OfObject(scripting::SecurityHandle());
    }
    Val Global(const char* name) { return Property(Val::Global(Ctx()), name).Read(); }
    // A failed ASSERT returns from this helper only; the test continues, and Global then reads
    // variables that the script may not have set.
    void Define(const std::string& script) {
        auto outcome = Js(script);
        ASSERT_TRUE(outcome.ok) << outcome.text;
    }
};

// The values are positions and not the keys: {"1", "0"} stores 0 under "1" and 1 under "0".
// Insertion order is part of what the callers test.
CHxCab CabWithKeys(std::initializer_list<const char*> keys) {
    CHxCab cab;
    int32_t n = 0;
    for (const char* k : keys) cab.PutInt(k, n++);
    return cab;
}

TEST_F(ValueModel, CabinetsBecomeArraysOnlyWhenTheirKeysCountUp) {
    // The keys must be "0", "1", "2" and so on in stored order. {"0", "2"} fails for its gap, and
    // {"1", "0"} fails although it holds the right keys, because they are in the wrong order.
    struct Case {
        std::initializer_list<const char*> keys;
        bool array;
    } cases[] = {{{"0", "1", "2"}, true}, {{"0", "2"}, false}, {{"a", "0"}, false},
                 {{"1", "0"}, false},     {{"0"}, true}};
    for (const Case& c : cases) {
        Val v = KsCabToObject(Ctx(), CabWithKeys(c.keys), nullptr);
        EXPECT_EQ(v.IsArray(), c.array) << *c.keys.begin() << " " << c.keys.size();
        if (c.array) {EXPECT_EQ(v.Length(), c.keys.size());}
    }
    CHxCab top;
    CHxCab ocsp = CabWithKeys({"x"});
    // Handover gives the nested cabinet to top, so ocsp must not be used as its owner afterwards.
    top.PutCab("OCSP", ocsp.Handover());
    top.PutText("t", KsText("caf\xC3\xA9").Text());
    top.PutBool("b", true);
    Val v = KsCabToObject(Ctx(), top, nullptr);
    CKs::Object nested(Property(v, "OCSP").Read());
    // A nested cabinet that becomes an object takes its key as the class name.
    EXPECT_STREQ(nested.ClassName(), "OCSP");
    EXPECT_EQ(Property(v, "t").Read().String(), "caf\xC3\xA9");
    EXPECT_TRUE(Property(v, "b").Read().Bool());
}

TEST_F(ValueModel, ObjectsBecomeCabinetsAndCyclesOrDeepNestingAreRefused) {
    // cyc reaches itself through a.back, so following it would never end. deep nests 40 levels and
    // is refused while fine nests 30 and is accepted, so the limit lies between the two.
    Define("var plain = {n: 2.5, s: 'x', b: false, u: undefined, z: null, f: function() {},"
           " o: {k: 'v'}};"
           "var cyc = {a: {}}; cyc.a.back = cyc;"
           "var deep = {}; var d = deep; for (var i = 0; i < 40; i++) { d.x = {}; d = d.x; }"
           "var fine = {}; d = fine; for (var i = 0; i < 30; i++) { d.x = {}; d = d.x; }");
    CHxCab cab = KsObjectToCab(Global("plain").ObjectHandle());
    EXPECT_EQ(cab.GetDouble("n", 0), 2.5);
    EXPECT_EQ(cab.GetType("s"), kTarvCabText);
    // An undefined property is kept as a null entry, not dropped, so its key still shows that the
    // script named it; only the function below loses its key.
    EXPECT_EQ(cab.GetType("u"), kTarvCabNull);
    EXPECT_TRUE(cab.HasKey("z"));
    EXPECT_FALSE(cab.HasKey("f")); // functions are left out
    EXPECT_EQ(cab.GetType("o"), kTarvCabCab);
    for (const char* name : {"cyc", "deep"}) {
        try {
            KsObjectToCab(Global(name).ObjectHandle());
            // Reached only when the conversion did not throw; it names the value, since both share
            // this code.
            ADD_FAILURE() << name;
        } catch (const KsErrorException& e) {
            EXPECT_EQ(e.Code(), kTarvKsScriptGeneral);
        }
    }
    EXPECT_NO_THROW(KsObjectToCab(Global("fine").ObjectHandle()));
    // A null handle is accepted and gives an empty cabinet.
    EXPECT_TRUE(KsObjectToCab(nullptr).NumKeys() == 0);
    // The signing options' conversion refuses the same values, and puts nothing.
    for (const char* name : {"cyc", "deep"}) {
        CHxCab out;
        try {
            ScriptValueIntoCab(Global(name).ObjectHandle(), out);
            ADD_FAILURE() << name;
        } catch (const KsErrorException& e) {
            EXPECT_EQ(e.Code(), kTarvKsScriptGeneral);
        }
        // The fault in these values lies below the first level, so an entry stored before the
        // refusal would show up here. The caller's cabinet has to stay untouched.
        EXPECT_EQ(out.NumKeys(), 0) << name;
    }
    CHxCab fine;
    ScriptValueIntoCab(Global("fine").ObjectHandle(), fine);
    EXPECT_TRUE(fine.HasKey("x"));
}

TEST_F(ValueModel, AssignmentsReadsAndThrowingGetters) {
    Val v(Ctx(), 5);
    // Assigning a value to itself must not release the handle before taking it again, or v would
    // be left with nothing to read.
    v = v; // the same handle: unchanged
    EXPECT_EQ(v.Int(), 5);
    // The cast picks the string overload. A null pointer becomes an empty string, not a script
    // null, as the type check shows.
    v = static_cast<const char*>(nullptr);
    EXPECT_EQ(v.Type(), kTarvKsTypeString);
    EXPECT_EQ(v.String(), "");
    Val copy(v);
    copy = 7;
    EXPECT_EQ(v.String(), ""); // copies are values of their own
    Define("var g = {get bad() { throw new Error('boom'); }, good: 2};");
    Val g = Global("g");
    try {
        // The getter's exception comes out of Read as a C++ error that IsKsScriptException
        // recognises. It must also be cleared in the engine, or the next read on g would fail for
        // it.
        Property(g, "bad").Read();
        ADD_FAILURE() << "no throw";
    } catch (const HxUtil::CErr& e) {
        EXPECT_TRUE(IsKsScriptException(e));
    }
    EXPECT_EQ(Property(g, "good").Read().Int(), 2); // the next read starts clean
    EXPECT_FALSE(Property(g, "missing").Has());
    EXPECT_TRUE(Property(g, "good").Has());
    // A call with no arguments passes no arguments array.
    uint64_t arrays = tarv::host::Host::Get().CallCount("KsHFT", TarvKs::kNewArray);
    Define("var o = {f: function() { return arguments.length; }};");
    EXPECT_EQ(Property(Global("o"), "f").Call().Int(), 0);
    EXPECT_EQ(tarv::host::Host::Get().CallCount("KsHFT", TarvKs::kNewArray), arrays);
    EXPECT_EQ(Property(Global("o"), "f").Call(Val(Ctx(), 1), Val(Ctx(), 2)).Int(), 2);
}

TEST_F(ValueModel, EnumerationOfObjectsArraysAndPlainValues) {
    Define("var e = {a: 1, b: 'two'}; var arr = [10, 20, 30];");
    Val e = Global("e"), arr = Global("arr"), n(Ctx(), 3);
    std::vector<std::string> keys;
    // The second constructor argument selects the end position; the pair compares equal once the
    // walk has passed the last property.
    for (CKs::PropertyIterator it(e, false), end(e, true); !(it == end); ++it)
        keys.push_back((*it).first.String());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
    int32_t sum = 0;
    for (CKs::PropertyIterator it(arr, false), end(arr, true); !(it == end); ++it)
        sum += (*it).second.Int();
    EXPECT_EQ(sum, 60);
    // A plain number has nothing to enumerate, yet its begin differs from its end and the error
    // comes on dereferencing. A loop over such a value therefore fails loudly instead of passing
    // for an empty one.
    CKs::PropertyIterator begin(n, false), end(n, true);
    EXPECT_FALSE(begin == end);
    try {
        *begin;
        ADD_FAILURE() << "no throw";
    } catch (const HxUtil::CErr& err) {
        EXPECT_TRUE(IsKsScriptError(err));
    }
}

// A script method that fails as its first argument says.
extern "C" TarvKsBool16 Fail(TarvKsObject object, const char* name, TarvKsObject args,
                             TarvKsVal) {
    // KsMember runs the body and turns whatever leaves it into a script error, so no C++ exception
    // passes through the engine that called this function.
    return KsMember(object, name, args, [&]() -> TarvKsBool16 {
        int32_t how = CKs::ObjectRef(args)[0].Read().Int();
        if (how == 1) throw KsErrorException(5);
        if (how == 2) throw KsErrorException(6, "x");
        if (how == 3) {
            general_error e(CHxText("outer", TextEncoding::PDFText), "test", 1);
            // The attached cause is what separates this case from the next: both throw a
            // general_error, but the test expects 12 with a cause and 14 without.
            e.SetCause(asraise_error(0x40000001, "test", 2));
            throw e;
        }
        if (how == 4)
            throw general_error(CHxText("plain failure", TextEncoding::PDFText), "test", 3);
        // Not an exception class, so only a catch-all handler can stop it. Any number other than 1
        // to 4 ends here; the test uses 5.
        throw 42;
    });
}

// The plain-data operations (what the signature layer's option values use) beside the
// converting read and the typed walk, on the same objects.
TEST_F(ValueModel, PlainDataReadsAndWritesBesideTheConvertingOnes) {
    CKs::Object o(Ctx(), "Object");
    o.PutPlain("b", 1.0);
    // Holds digits as a string, so that StrictNumber("a") below has to turn "12" into 12.
    o.PutPlain("a", std::string("12"));
    Property(o, "c") = Val(Ctx(), 2);
    Val none(Ctx());
    none.SetNull();
    Property(o, "z") = none;
    // Replaces the number stored first with a boolean. OwnKeys must still list b ahead of a, and
    // Kind must report the new type.
    o.PutPlain("b", true); // a rewrite keeps its place
    EXPECT_EQ(o.OwnKeys(), (std::vector<std::string>{"b", "a", "c", "z"}));
    EXPECT_EQ(o.StrictNumber("a"), 12);
    EXPECT_EQ(o.StrictNumber("c"), 2);
    // null is no number as it is held, and 0 converted.
    EXPECT_TRUE(std::isnan(o.StrictNumber("z")));
    EXPECT_EQ(Property(o, "z").Read().Double(), 0);
    EXPECT_EQ(CKs::Plain::Kind(o.Handle(), "b"), kTarvKsBool);
    EXPECT_EQ(CKsValue(o.Handle()).Keys(), o.OwnKeys()); // the signature layer's view

    Val list = Val::NewOf(Ctx(), "Array");
    TarvKsObject array = list.ObjectHandle();
    // Writing the keys "0" and "1" makes real array elements, so the length below becomes 2
    // without being set.
    CKs::Plain::PutString(array, "0", "x");
    CKs::Plain::PutNumber(array, "1", 5);
    EXPECT_EQ(CKs::Plain::OwnKeys(array), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(CKs::Plain::Length(array), 2);
    CKs::PropertyIterator it(list, false);
    auto [key, value] = *it; // the typed walk: an index and the element
    // Walking an array gives its index as a number, unlike the object walk in the enumeration
    // test, whose keys are read as names.
    EXPECT_EQ(key.Type(), kTarvKsTypeNumber);
    EXPECT_EQ(value.String(), "x");
    // Element 1 was stored as the number 5, so the text read converts it.
    EXPECT_EQ(CKs::Plain::Utf8(array, "1"), "5");
}

TEST_F(ValueModel, FailuresBecomeScriptErrorsWithTheirCodes) {
    CKs::Object tester(Ctx(), "Object");
    // Gives a script-visible object the native Fail method, so the errors take the whole way from
    // a C++ throw to a script's outcome.
    tester.DefineMethod("fail", &Fail);
    Property(Val::Global(Ctx()), "tester") = Val(tester);
    // The code passes through only for the first case, thrown with 5 and no text. The second is
    // thrown with 6 and a message and arrives as 14, with the message kept. A null text means that
    // only the code is compared.
    struct Case {
        int how;
        uint32_t code;
        const char* text;
    } cases[] = {{1, 5, nullptr}, {2, 14, "x"}, {3, 12, "outer"}, {4, 14, "plain failure"},
                 {5, 14, nullptr}};
    for (const Case& c : cases) {
        auto outcome = Js("tester.fail(" + std::to_string(c.how) + ")");
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.code, c.code) << c.how << ": " << outcome.text;
        if (c.text) {EXPECT_NE(outcome.text.find(c.text), std::string::npos) << outcome.text;}
    }
}

TEST_F(ValueModel, StructuresOverScriptValues) {
    // Bytes as hexadecimal: written upper case, read back leniently.
    KsStructure::Builder builder(Ctx());
    StructureBuilder::Map* map = builder.NewMap();
    const uint8_t bytes[] = {0x00, 0xAB};
    map->PutBinary("b", HxUtil::CConstMem(bytes, 2));
    // The sequence stands alone until PutConstructed below attaches it to the map under "s"; it is
    // filled before that.
    StructureBuilder::Sequence* seq = builder.NewSequence();
    for (int32_t i : {7, 8, 9}) seq->AppendInt(i);
    map->PutConstructed("s", seq);
    // Turns the finished map into a script value, so everything must have been put in before this
    // call.
    Val top = KsStructure::TakeValue(Ctx(), map);
    EXPECT_EQ(Property(top, "b").Read().String(), "00AB");
    Val s = Property(top, "s").Read();
    ASSERT_EQ(s.Length(), 3u);
    EXPECT_EQ(Property(s, 2).Read().Int(), 9);

    // The property d has an odd number of digits, and holes has an undefined element before its
    // last one; both are edge cases of the parser read below.
    Define("var hex = {a: '01AB', b: '01ab', c: '01 AB', d: 'ABC', two: 2, zero: 0,"
           " plain: {binary: '00'}}; var holes = [1, 2, undefined, 4];");
    Val hex = Global("hex");
    KsStructure::Parser parser(hex);
    StructureParser::CMap in(parser);
    // Lower case and spaces are accepted. An odd last digit counts as the high half of a byte, so
    // "ABC" reads as AB C0.
    std::vector<std::vector<uint8_t>> want = {{1, 0xAB}, {1, 0xAB}, {1, 0xAB}, {0xAB, 0xC0}};
    const char* keys[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
        HxUtil::CMemBlob got;
        in.GetBinary(keys[i], got);
        EXPECT_EQ(std::vector<uint8_t>(got.Data(), got.Data() + got.Size()), want[i]) << keys[i];
    }
    bool truth = false;
    // The return value is the truth of the property and not whether it exists: both keys are
    // present, 2 gives true and 0 gives false.
    EXPECT_TRUE(in.GetBool("two", truth));
    EXPECT_FALSE(in.GetBool("zero", truth));
    HxCrypt::CCert none;
    EXPECT_NO_THROW(in.GetCert("plain", none)); // not a Certificate object: no certificate
    std::vector<std::string> names;
    for (std::string k; in.NextKey(k);) names.push_back(k);
    // The keys a, b, c, d, two, zero and plain make seven, so the reads by name above did not move
    // the key walk on.
    EXPECT_EQ(names.size(), 7u);
    Val holes = Global("holes");
    for (int round = 0; round < 2; ++round) { // a second parser starts again at 0
        KsStructure::Parser p(holes);
        StructureParser::CSequence list(p);
        std::vector<int32_t> got;
        // An undefined element ends the sequence: of [1, 2, undefined, 4] only 1 and 2 are read,
        // and the 4 behind the gap is never reached.
        while (list.HasMore()) {
            int32_t x = 0;
            got.push_back(list.GetInt(x));
        }
        EXPECT_EQ(got, (std::vector<int32_t>{1, 2}));
    }
}

} // namespace

namespace {

TEST_F(ValueModel, TheSignaturePlugInGetsALiveHandlerObject) {
    TarvTelvorHandlerRec* telvor = QvkHandlerRecord().telvor;
    ASSERT_NE(telvor, nullptr);
    using Proc = TarvKsObject (*)(TarvKsContext, TarvAtom, int32_t, void*);
    auto make = TarvCallbackProc<Proc>(telvor->newScriptHandler);
    // A null context and, below, an unknown handler name are both answered with a null object, so
    // the caller has to test the result before using it.
    EXPECT_EQ(make(nullptr, HostAtom("Orvane.Qvkline"), 0, nullptr), nullptr);
    EXPECT_EQ(make(Ctx().Handle(), HostAtom("No.Such"), 0, nullptr), nullptr);
    TarvKsObject handle = make(Ctx().Handle(), HostAtom("Orvane.Qvkline"), 1, nullptr);
    ASSERT_NE(handle, nullptr);
    CKs::Object handler(handle, false); // takes over the reference handed out
    EXPECT_STREQ(handler.ClassName(), "SecurityHandler");
    // Calling a method and reading a property from C++ shows that the object handed out is bound
    // to its handler and not just labelled with the class name.
    EXPECT_EQ(handler["toString"].Call().String(), "[Object SecurityHandler = Orvane.Qvkline]");
    EXPECT_EQ(handler["name"].Read().String(), "Orvane.Qvkline");
}

} // namespace

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces stand for the end-of-stream iterator. A file that cannot be opened gives an
    // empty string and no error here.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ValueModel, SignatureInformationMembers) {
    // A "SigInfo" object as the host makes them: the extender adds the three getters.
    CKs::Object bare(Ctx(), "SigInfo");
    bare.SetClassName("SigInfo");
    Property(Val::Global(Ctx()), "bare") = Val(bare);
    // This object has no "signatureInfo" private data, so the getters exist but have nothing to
    // read and raise 6 instead of returning undefined.
    for (const char* p : {"certificates", "sigValue", "revInfo"}) {
        auto outcome = Js(std::string("bare.") + p);
        EXPECT_FALSE(outcome.ok) << p;
        EXPECT_EQ(outcome.code, 6u) << p << ": " << outcome.text;
    }

    std::string der = FileBytes(scripting::DataDir() + "/signer.cer");
    CHxCab info, certs, rev, ocsp, debug;
    certs.PutBinary(int32_t{0}, HxUtil::CConstMem(der.data(), static_cast<uint32_t>(der.size())));
    const uint8_t value[] = {0x30, 0x03, 0x02, 0x01, 0xFF};
    info.PutBinary("sigValue", value, 5);
    const uint8_t response[] = {0x30, 0x00};
    ocsp.PutBinary(int32_t{0}, HxUtil::CConstMem(response, 2));
    // The gap after "1" breaks the count, so this cabinet must become an object and not an array,
    // while certificates and OCSP, whose only key is 0, become arrays.
    for (const char* key : {"0", "1", "3"}) debug.PutText(key, KsText(key).Text());
    // Hands the nested cabinet to its new owner. The calls below go from the inside out: rev
    // receives its own parts before it is itself handed to info.
    auto put = [](CHxCab& to, const char* key, CHxCab& sub) { to.PutCab(key, sub.Handover()); };
    put(rev, "OCSP", ocsp);
    put(rev, "revDebugInfo", debug);
    put(info, "certificates", certs);
    put(info, "revInfo", rev);
    CKs::Object signed_(Ctx(), "SigInfo");
    // Stores the bare cabinet pointer while info remains the owner, so the object may read it only
    // as long as this test's local lives.
    signed_.SetPrivate("signatureInfo", info.Cab());
    signed_.SetClassName("SigInfo");
    Property(Val::Global(Ctx()), "sig") = Val(signed_);
    EXPECT_EQ(Print("sig.sigValue"), "30030201FF");
    EXPECT_EQ(Print("sig.certificates.length + ' ' + sig.certificates[0].subjectCN"),
              "1 Script Signer");
    EXPECT_EQ(Print("sig.certificates[0].binary"),
              KsHex(HxUtil::CConstMem(der.data(), static_cast<uint32_t>(der.size()))));
    EXPECT_EQ(Print("Object.keys(sig.revInfo).join()"), "OCSP,revDebugInfo");
    // One response of the bytes 30 00 gives an array with one element, and join() prints it as
    // "3000".
    EXPECT_EQ(Print("sig.revInfo.OCSP.join()"), "3000");
    EXPECT_EQ(Print("Array.isArray(sig.revInfo.revDebugInfo)"), "false"); // keys 0, 1, 3
    EXPECT_EQ(Print("Object.keys(sig.revInfo.revDebugInfo).length"), "3");
    // The script global sig can outlive this function, so the pointer is cleared before info is
    // destroyed and leaves nothing dangling behind.
    signed_.SetPrivate("signatureInfo", nullptr); // the cabinet is this test's
}

} // namespace
