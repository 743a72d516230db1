// The scripting layer's values as the signature layer sees them once the hooks are installed:
// signing options into the options cabinet, and a field's seed value imported from and exported
// onto values the host owns.
#include "RizOre/SigDict/CSigData.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/Fields/KsScriptValues.h"
#include "RizOre/Fields/ScriptValue.h"

#include "SigTestSupport.h"

#include "HostTestRecords.h"
#include "HostTestScript.h"
#include "HostTestViewer.h"

#include <cmath>

namespace {

using namespace sigtest;
namespace hs = tarv::host::sig;
namespace script = tarv::host::script;

class KsScriptValues : public SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        InstallScriptValueHooks();
        doc_ = Open(Copy("form.pdf", "doc.pdf"));
        field_ = hs::FieldByName(doc_.Doc(), "Sig1", &widget_);
    }
    void TearDown() override {
        SetScriptValueToCab(nullptr);
        SetScriptValueAccess(nullptr);
        SigTest::TearDown();
    }
    CPDDoc doc_;
    TarvQelObj field_{}, widget_{};
};

TEST_F(KsScriptValues, SigningOptionsBecomeTheOptionsCabinet) {
    script::OwnedValue options = script::OwnedValue::Object();
    script::PutString(options.get(), "password", "secret");
    script::PutString(options.get(), "subFilter", "orvq.pkcs7.detached");
    CHxCab out;
    ScriptValueToCab(options.get(), out);
    EXPECT_EQ(out.NumKeys(), 2);
    ASSERT_EQ(out.GetType("password"), kTarvCabText);
    EXPECT_EQ(tarv::host::text::Units(out.GetTextRef("password")), u"secret");
    // No value: an empty cabinet.
    CHxCab none;
    ScriptValueToCab(nullptr, none);
    EXPECT_EQ(none.NumKeys(), 0);
}

TEST_F(KsScriptValues, ASeedValueIsImportedFromAndExportedOntoHostValues) {
    script::OwnedValue args = script::OwnedValue::Array();
    TarvKsValue first = script::PutObject(args.get(), "0");
    TarvKsValue stamp = script::PutObject(first, "timeStampspec");
    script::PutString(stamp, "url", "http://ts.example/");
    script::PutNumber(stamp, "flags", 1);
    script::PutBool(first, "shouldAddRevInfo", true);
    script::OwnedValue self = script::OwnedValue::Object();
    EXPECT_EQ(CSign_ImportSeedValue(doc_.Doc(), field_, widget_, self.get(), args.get()), 1);

    // Exported onto an object that holds the raw entries: they give way to the script forms.
    script::OwnedValue object = script::OwnedValue::Object();
    script::PutNumber(object.get(), "TimeStamp", 2);
    script::PutNumber(object.get(), "Other", 4);
    EXPECT_EQ(CSign_ExportSeedValue(doc_.Doc(), field_, widget_, object.get(), nullptr), 1);
    std::unique_ptr<IScriptValue> v = AccessScriptValue(object.get());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Type("TimeStamp"), IScriptValue::kNone);
    EXPECT_EQ(v->Number("Other"), 4);
    EXPECT_TRUE(v->Bool("shouldAddRevInfo"));
    ASSERT_EQ(v->Type("timeStampspec"), IScriptValue::kObject);
    std::unique_ptr<IScriptValue> t = v->Get("timeStampspec");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->String("url"), "http://ts.example/");
    EXPECT_EQ(t->Number("flags"), 1);
    EXPECT_EQ(v->Get("Other"), nullptr);
    EXPECT_EQ(AccessScriptValue(nullptr), nullptr);
}

} // namespace
