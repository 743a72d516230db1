// Script values through "KsHFT" entries 140 to 154, built by host code and read and written as
// a plug-in does.
#include "ScriptTestSupport.h"

#include "script/Values.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvKsHFT.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace tarv::testing::pdf;
namespace script = tarv::host::script;
using namespace TarvKs;

namespace {

// Answers the kind of the named member; a name that is not there gives kTarvKsNone and raises
// nothing.
int32_t Type(TarvKsValue v, const char* name) {
    return Ks<ValueTypeProc>(kValueType)(v, name);
}
// Asks twice: a null buffer of size 0 yields the length, then a buffer one byte larger takes the
// text and its terminator. For "abcdef" that is 6, then 7 bytes, and the resize drops the
// terminator again. Going by the length keeps zero bytes inside the text. Members of other kinds
// come back converted to text.
std::string String(TarvKsValue v, const char* name) {
    int32_t n = Ks<ValueStringProc>(kValueString)(v, name, nullptr, 0);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    EXPECT_EQ(Ks<ValueStringProc>(kValueString)(v, name, s.data(), n + 1), n);
    s.resize(static_cast<size_t>(n));
    return s;
}
// Collects the names in the order the value reports them, and checks on each use that the
// positions just outside the range, n and -1, answer null.
std::vector<std::string> Keys(TarvKsValue v) {
    std::vector<std::string> keys;
    int32_t n = Ks<ValueKeyCountProc>(kValueKeyCount)(v);
    for (int32_t i = 0; i < n; ++i)
        keys.push_back(Ks<ValueKeyProc>(kValueKey)(v, i));
    EXPECT_EQ(Ks<ValueKeyProc>(kValueKey)(v, n), nullptr);
    EXPECT_EQ(Ks<ValueKeyProc>(kValueKey)(v, -1), nullptr);
    return keys;
}

class ScriptValues : public HostTest {};

// Each kind read through every reading entry: the kind, its truth, its number and its text.
TEST_F(ScriptValues, EveryKindReadsAsEachKind) {
    // The owner releases the root at the end of the scope; the handles taken from it below are
    // borrowed and end with it.
    script::OwnedValue root = script::OwnedValue::Object();
    TarvKsValue v = root.get();
    script::PutBool(v, "yes", true);
    script::PutBool(v, "no", false);
    script::PutNumber(v, "int", 3);
    script::PutNumber(v, "half", -0.5);
    script::PutNumber(v, "zero", 0);
    script::PutNumber(v, "nan", NAN);
    script::PutString(v, "text", "12");
    script::PutString(v, "padded", " 7.5 ");
    script::PutString(v, "word", "r\xC3\xA9sum\xC3\xA9");
    script::PutString(v, "empty", "");
    script::PutObject(v, "object");
    TarvKsValue list = script::PutArray(v, "list");
    // Elements 0 and 2 are put and 1 is left out, so the joined text has an empty place: "1,,b".
    script::PutNumber(list, "0", 1);
    script::PutString(list, "2", "b");

    // The expected values follow JavaScript's conversions. The empty string is false and counts as
    // 0, " 7.5 " counts as 7.5 but keeps its spaces as text, and a missing member reads like
    // undefined.
    struct Case {
        const char* name;
        int32_t kind;
        bool truth;
        double number; // NaN: not a number
        std::string text;
    } cases[] = {
        {"yes", kTarvKsBool, true, 1, "true"},
        {"no", kTarvKsBool, false, 0, "false"},
        {"int", kTarvKsNumber, true, 3, "3"},
        {"half", kTarvKsNumber, true, -0.5, "-0.5"},
        {"zero", kTarvKsNumber, false, 0, "0"},
        {"nan", kTarvKsNumber, false, NAN, "NaN"},
        {"text", kTarvKsString, true, 12, "12"},
        {"padded", kTarvKsString, true, 7.5, " 7.5 "},
        {"word", kTarvKsString, true, NAN, "r\xC3\xA9sum\xC3\xA9"},
        {"empty", kTarvKsString, false, 0, ""},
        {"object", kTarvKsObject, true, NAN, "[object Object]"},
        {"list", kTarvKsArray, true, NAN, "1,,b"},
        {"absent", kTarvKsNone, false, NAN, "undefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Type(v, c.name), c.kind);
        EXPECT_EQ(Ks<ValueBoolProc>(kValueBool)(v, c.name), c.truth ? 1u : 0u);
        double n = Ks<ValueNumberProc>(kValueNumber)(v, c.name);
        // NaN is unequal to itself, so an equality check would fail even on the right answer.
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(n)) << n;
        else
            EXPECT_EQ(n, c.number);
        EXPECT_EQ(String(v, c.name), c.text);
        TarvText t = Ks<ValueTextProc>(kValueText)(v, c.name);
        EXPECT_EQ(tarv::host::text::ToUTF8(tarv::host::text::Units(t)), c.text);
        // The text entry hands over a text object that the caller must destroy.
        tarv::host::text::DestroyText(t);
        bool container = c.kind == kTarvKsObject || c.kind == kTarvKsArray;
        // Only objects and arrays have a handle to give; a simple or missing member answers null,
        // and its content is read through the typed entries.
        EXPECT_EQ(Ks<ValueGetProc>(kValueGet)(v, c.name) != nullptr, container);
    }
}

TEST_F(ScriptValues, StringsAreCutToTheBufferAndTheirLengthAnswered) {
    script::OwnedValue root = script::OwnedValue::Object();
    script::PutString(root.get(), "s", "abcdef");
    auto get = Ks<ValueStringProc>(kValueString);
    // Filled with x so that a missing terminator would show in the comparison.
    char buf[4] = {'x', 'x', 'x', 'x'};
    // Four bytes hold "abc" and the terminator, yet the answer is the full length 6. A caller sees
    // the cut by comparing the answer with its buffer size.
    EXPECT_EQ(get(root.get(), "s", buf, 4), 6);
    EXPECT_STREQ(buf, "abc");
    // Size 1 leaves room for the terminator alone.
    EXPECT_EQ(get(root.get(), "s", buf, 1), 6);
    EXPECT_STREQ(buf, "");
    // A string with a zero byte inside keeps it.
    Ks<ValuePutStringProc>(kValuePutString)(root.get(), "z", "a\0b", 3);
    EXPECT_EQ(get(root.get(), "z", nullptr, 0), 3);
    EXPECT_EQ(String(root.get(), "z"), std::string("a\0b", 3));
}

TEST_F(ScriptValues, ObjectsKeepTheOrderPutAndArraysTheirIndexOrder) {
    script::OwnedValue root = script::OwnedValue::Object();
    TarvKsValue v = root.get();
    Ks<ValuePutStringProc>(kValuePutString)(v, "reason", "ok", 2);
    // A name that looks like an index gets no special place in an object: "2" stays between
    // "reason" and "a", whereas a script engine's own objects would list it first.
    Ks<ValuePutNumberProc>(kValuePutNumber)(v, "2", 1);
    Ks<ValuePutBoolProc>(kValuePutBool)(v, "a", 1);
    Ks<ValuePutNumberProc>(kValuePutNumber)(v, "reason", 5); // replaced where it stood
    EXPECT_EQ(Keys(v), (std::vector<std::string>{"reason", "2", "a"}));
    EXPECT_EQ(Type(v, "reason"), kTarvKsNumber);
    // An object has no length, and asking for it answers 0 without raising an error.
    EXPECT_EQ(Ks<ValueLengthProc>(kValueLength)(v), 0);

    TarvKsValue a = Ks<ValuePutArrayProc>(kValuePutArray)(v, "list");
    // Getting the member answers the same handle that putting it returned, so either may be kept.
    EXPECT_EQ(Ks<ValueGetProc>(kValueGet)(v, "list"), a);
    Ks<ValuePutNumberProc>(kValuePutNumber)(a, "10", 1);
    Ks<ValuePutNumberProc>(kValuePutNumber)(a, "2", 1);
    Ks<ValuePutNumberProc>(kValuePutNumber)(a, "02", 1); // a name, not an index
    Ks<ValuePutNumberProc>(kValuePutNumber)(a, "0", 1);
    // Indices are sorted as numbers, so 2 comes before 10 although "10" is smaller as text; other
    // names follow them.
    EXPECT_EQ(Keys(a), (std::vector<std::string>{"0", "2", "10", "02"}));
    // The length is the highest index plus one, 10 + 1 = 11, although only three indices are
    // filled. "02" does not count towards it.
    EXPECT_EQ(Ks<ValueLengthProc>(kValueLength)(a), 11);
    // The length can be read like a member but is not listed among the keys.
    EXPECT_EQ(Type(a, "length"), kTarvKsNumber);
    EXPECT_EQ(Ks<ValueNumberProc>(kValueNumber)(a, "length"), 11);
    // Removing an element leaves the length as it was.
    Ks<ValueRemoveProc>(kValueRemove)(a, "10");
    // Removing a name that is not there does nothing and raises no error.
    Ks<ValueRemoveProc>(kValueRemove)(a, "absent");
    EXPECT_EQ(Keys(a), (std::vector<std::string>{"0", "2", "02"}));
    EXPECT_EQ(Ks<ValueLengthProc>(kValueLength)(a), 11);

    TarvKsValue o = Ks<ValuePutObjectProc>(kValuePutObject)(a, "1");
    Ks<ValuePutStringProc>(kValuePutString)(o, "x", "y", 1);
    EXPECT_EQ(String(Ks<ValueGetProc>(kValueGet)(a, "1"), "x"), "y");
}

// Values that are gone, or never were, and null names are refused by every entry.
TEST_F(ScriptValues, EveryEntryRefusesAValueThatIsNotLiveAndANullName) {
    script::OwnedValue root = script::OwnedValue::Object();
    // Taken while the member is live, then left behind by the removal below; inner shows that the
    // end of a value reaches what is nested in it.
    TarvKsValue removed = script::PutObject(root.get(), "sub");
    TarvKsValue inner = script::PutArray(removed, "inner");
    Ks<ValueRemoveProc>(kValueRemove)(root.get(), "sub");
    TarvKsValue replaced = script::PutObject(root.get(), "other");
    // Putting a simple value over an object ends the object just as a removal does, so the old
    // handle is no longer valid.
    script::PutBool(root.get(), "other", true);
    TarvKsValue released = script::NewObject();
    script::Release(released);
    int local = 0;
    // The address of a local variable was never a handle, so an entry has to recognise its values
    // before using one.
    TarvKsValue stray = reinterpret_cast<TarvKsValue>(&local);
    char buf[8];

    using Call = std::function<void(TarvKsValue v, const char* name)>;
    const std::pair<const char*, Call> entries[] = {
        {"type", [](TarvKsValue v, const char* n) { Type(v, n); }},
        {"bool", [](TarvKsValue v, const char* n) { Ks<ValueBoolProc>(kValueBool)(v, n); }},
        {"number", [](TarvKsValue v, const char* n) { Ks<ValueNumberProc>(kValueNumber)(v, n); }},
        {"string",
         [&](TarvKsValue v, const char* n) { Ks<ValueStringProc>(kValueString)(v, n, buf, 8); }},
        {"text", [](TarvKsValue v, const char* n) { Ks<ValueTextProc>(kValueText)(v, n); }},
        {"get", [](TarvKsValue v, const char* n) { Ks<ValueGetProc>(kValueGet)(v, n); }},
        {"remove", [](TarvKsValue v, const char* n) { Ks<ValueRemoveProc>(kValueRemove)(v, n); }},
        {"put bool",
         [](TarvKsValue v, const char* n) { Ks<ValuePutBoolProc>(kValuePutBool)(v, n, 1); }},
        {"put number",
         [](TarvKsValue v, const char* n) { Ks<ValuePutNumberProc>(kValuePutNumber)(v, n, 1); }},
        {"put string",
         [](TarvKsValue v, const char* n) {
             Ks<ValuePutStringProc>(kValuePutString)(v, n, "a", 1);
         }},
        {"put object",
         [](TarvKsValue v, const char* n) { Ks<ValuePutObjectProc>(kValuePutObject)(v, n); }},
        {"put array",
         [](TarvKsValue v, const char* n) { Ks<ValuePutArrayProc>(kValuePutArray)(v, n); }},
        {"length", [](TarvKsValue v, const char*) { Ks<ValueLengthProc>(kValueLength)(v); }},
        {"key count", [](TarvKsValue v, const char*) { Ks<ValueKeyCountProc>(kValueKeyCount)(v); }},
        {"key", [](TarvKsValue v, const char*) { Ks<ValueKeyProc>(kValueKey)(v, 0); }},
    };
    // Six ways for a handle not to be live, tried on fifteen entries: 90 refusals in all.
    const std::pair<const char*, TarvKsValue> bad[] = {
        {"null", nullptr},      {"removed", removed},   {"under a removed one", inner},
        {"replaced", replaced}, {"released", released}, {"not a value", stray}};
    for (const auto& [entry, call] : entries) {
        SCOPED_TRACE(entry);
        for (const auto& [what, v] : bad) {
            SCOPED_TRACE(what);
            // The name is valid here, so the handle is the only possible cause of the error.
            EXPECT_EQ(RaisedBy([&] { call(v, "x"); }), kTarvKsErrParameter);
        }
        // These three entries take no name; with the live root they would succeed, so the
        // null-name check leaves them out.
        bool named = std::string(entry) != "length" && std::string(entry) != "key count" &&
                     std::string(entry) != "key";
        if (named) {
            EXPECT_EQ(RaisedBy([&] { call(root.get(), nullptr); }), kTarvKsErrParameter);
        }
    }
    // The refused puts stored nothing: the root holds just the member that replaced the object.
    EXPECT_EQ(Keys(root.get()), (std::vector<std::string>{"other"}));
}

TEST_F(ScriptValues, BadCountsBuffersAndArrayLengthsAreRefused) {
    script::OwnedValue root = script::OwnedValue::Array();
    TarvKsValue a = root.get();
    auto put = Ks<ValuePutStringProc>(kValuePutString);
    auto get = Ks<ValueStringProc>(kValueString);
    // Each case breaks a single rule on an otherwise valid array. In the last one the put succeeds
    // and the release is refused, because a nested value belongs to its root and ends with it.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"negative count", [&] { put(a, "0", "a", -1); }},
        {"null bytes with a count", [&] { put(a, "0", nullptr, 2); }},
        {"negative size", [&] { get(a, "0", nullptr, -1); }},
        {"null buffer with a size", [&] { get(a, "0", nullptr, 4); }},
        {"an array's length put", [&] { Ks<ValuePutNumberProc>(kValuePutNumber)(a, "length", 1); }},
        {"an array's length removed", [&] { Ks<ValueRemoveProc>(kValueRemove)(a, "length"); }},
        {"a value that is not a root released",
         [&] { script::Release(script::PutObject(a, "1")); }},
    };
    for (const auto& [what, call] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(RaisedBy(call), kTarvKsErrParameter);
    }
    // The counterpart of the refused null bytes: with count 0 there is nothing to read, so a null
    // pointer is accepted and an empty string is stored.
    put(a, "0", nullptr, 0);
    EXPECT_EQ(Type(a, "0"), kTarvKsString);
}

TEST_F(ScriptValues, ReleasingARootEndsEveryValueUnderIt) {
    // Compared as a difference, so values that were live before the test do not disturb the count.
    size_t before = script::LiveValues();
    {
        script::OwnedValue root = script::OwnedValue::Object();
        script::PutString(root.get(), "password", "secret");
        script::PutObject(script::PutArray(root.get(), "a"), "0");
        // The root, the array and the object in it make 3; the string is a member's content and
        // has no handle of its own to count.
        EXPECT_EQ(script::LiveValues(), before + 3);
    }
    // The owner went out of scope with the block, and the count falls back by all three: the
    // nested handles need no release of their own.
    EXPECT_EQ(script::LiveValues(), before);
}

} // namespace
