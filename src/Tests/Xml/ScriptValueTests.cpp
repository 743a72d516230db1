// Script values through the plug-in's wrapper over "KsHFT" entries 140 to 154, and their
// conversion into cabinets (the signing options the signature layer reads).
#include "CHxCab.h"
#include "HostFrame.h"
#include "HostTestRecords.h"
#include "HostTestScript.h"
#include "ScriptValues.h"
#include "TestHost.h"

#include <TarvCabHFT.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace script = tarv::host::script;

class ScriptValueWrapper : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    static std::u16string TextOf(const CHxCab& cab, const char* key) {
        TarvText t = cab.GetTextRef(key);
        return t ? tarv::host::text::Units(t) : u"(none)";
    }
};

TEST_F(ScriptValueWrapper, WritesAndReadsBackThroughTheHost) {
    script::OwnedValue root = script::OwnedValue::Object();
    CKsValue v(root.get());
    v.PutString("reason", "I agree \xE2\x9C\x93");
    v.PutNumber("n", 2.5);
    v.PutBool("b", true);
    CKsValue list = v.PutArray("list");
    list.PutString("1", "x");
    CKsValue inner = v.PutObject("inner");
    inner.PutNumber("k", 1);
    v.Remove("b");

    EXPECT_EQ(v.Keys(), (std::vector<std::string>{"reason", "n", "list", "inner"}));
    EXPECT_EQ(v.String("reason"), "I agree \xE2\x9C\x93");
    EXPECT_EQ(v.Number("n"), 2.5);
    EXPECT_EQ(v.Type("b"), kTarvKsNone);
    EXPECT_EQ(v.Get("list").Length(), 2);
    EXPECT_EQ(v.Get("list").String("1"), "x");
    EXPECT_EQ(v.Get("inner").Value(), inner.Value());
    EXPECT_EQ(v.Get("reason").Value(), nullptr);
    EXPECT_TRUE(v.Get("inner").Bool("k"));
}

TEST_F(ScriptValueWrapper, AValueThatIsGoneThrowsTheHostsCode) {
    script::OwnedValue root = script::OwnedValue::Object();
    CKsValue v(root.get());
    CKsValue sub = v.PutObject("sub");
    v.Remove("sub");
    try {
        sub.Keys();
        FAIL() << "a removed value was read";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), kTarvKsErrParameter);
    }
    CHxCab out;
    EXPECT_THROW(ScriptValueIntoCab(sub.Value(), out), asraise_error);
}

TEST_F(ScriptValueWrapper, ConvertsEveryKindIntoCabinetEntries) {
    script::OwnedValue root = script::OwnedValue::Object();
    TarvKsValue v = root.get();
    script::PutString(v, "password", "pa\xC3\x9F");
    script::PutString(v, "subFilter", "orvq.pkcs7.detached");
    script::PutNumber(v, "whole", 3);
    script::PutNumber(v, "negative", -7);
    script::PutNumber(v, "real", 0.25);
    script::PutNumber(v, "large", 4294967296.0); // whole, but past 32 bits
    script::PutNumber(v, "nan", NAN);
    script::PutBool(v, "flag", false);
    TarvKsValue nested = script::PutObject(v, "nested");
    script::PutString(nested, "inner", "yes");
    TarvKsValue list = script::PutArray(v, "list");
    script::PutNumber(list, "0", 10);
    script::PutBool(list, "2", true); // element 1 is absent

    CHxCab out;
    ScriptValueIntoCab(v, out);
    struct Case {
        const char* key;
        int32_t type;
    } types[] = {{"password", kTarvCabText}, {"subFilter", kTarvCabText}, {"whole", kTarvCabInt},
                 {"negative", kTarvCabInt},  {"real", kTarvCabDouble},    {"large", kTarvCabDouble},
                 {"nan", kTarvCabDouble},    {"flag", kTarvCabBool},      {"nested", kTarvCabCab},
                 {"list", kTarvCabCab}};
    EXPECT_EQ(out.NumKeys(), static_cast<int32_t>(std::size(types)));
    for (const Case& c : types) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(out.GetType(c.key), c.type);
    }
    EXPECT_EQ(TextOf(out, "password"), u"pa\u00DF");
    EXPECT_EQ(TextOf(out, "subFilter"), u"orvq.pkcs7.detached");
    EXPECT_EQ(out.GetInt("whole", 0), 3);
    EXPECT_EQ(out.GetInt("negative", 0), -7);
    EXPECT_EQ(out.GetDouble("real", 0), 0.25);
    EXPECT_EQ(out.GetDouble("large", 0), 4294967296.0);
    EXPECT_TRUE(std::isnan(out.GetDouble("nan", 0)));
    EXPECT_FALSE(out.GetBool("flag", true));
    CHxCab n = out.GetCab("nested");
    EXPECT_EQ(TextOf(n, "inner"), u"yes");
    CHxCab l = out.GetCab("list");
    EXPECT_EQ(l.NumKeys(), 2);
    EXPECT_EQ(l.GetInt("0", 0), 10);
    EXPECT_FALSE(l.HasKey("1"));
    EXPECT_TRUE(l.GetBool("2", false));

    // A null value puts nothing; the cabinet's earlier entries stay.
    ScriptValueIntoCab(nullptr, out);
    EXPECT_EQ(out.NumKeys(), static_cast<int32_t>(std::size(types)));
}

} // namespace
