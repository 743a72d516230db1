// Dialog descriptions registered at run time, with parameters written in front.
#include "CHxCab.h"
#include "DialogTestSupport.h"
#include "TempResource.h"

#include "HostTestUser.h"
#include "HxUtil/Exception.h"

#include <TarvDialogResources.h>

using namespace dlgtest;

namespace {

struct TempResource : DialogTest {};

// gNote stands without quotes, so it is a name that the assignment written in front has to define
// before the layout uses it.
constexpr const char* kText = "dialog(name: 'Temp') { static_text(name: gNote); ok(); }";

TEST_F(TempResource, FreshIdsAreConsecutiveAndParametersComeFirst) {
    CHxCab params;
    params.PutInt("gPanelWidth", 420);
    params.PutInt("gPanelHeight", -3);
    params.PutBool("gShown", true);
    params.PutString("gNote", "a note");
    auto a = CRtkTempResource::Create(kText, params.Cab());
    auto b = CRtkTempResource::Create(kText, nullptr);
    EXPECT_EQ(b->ID(), a->ID() + 1);
    EXPECT_GT(a->ID(), 200000);
    // Parameters appear in the order they were put: numbers and booleans bare, strings in single
    // quotes, each ended by a semicolon.
    EXPECT_EQ(a->Text(),
              std::string("gPanelWidth=420;gPanelHeight=-3;gShown=true;gNote='a note';") + kText);
    // The host builds the dialog from it.
    TarvRtkDialog d = CRtkTempResource::CreateDialogFromText(kText, params.Cab());
    ASSERT_NE(d, nullptr) << Failures();
    EXPECT_EQ(Failures(), "");
    auto destroy = SuiteEntry<TarvRtkDialogSuite::DestroyProc>(GetRtkDialogSuite(),
                                                               TarvRtkDialogSuite::kDestroy);
    destroy(d);
}

bool Registered(int32_t id) {
    // The key is a tuple with the resource type first and the id third; both must match.
    for (auto& [key, text] : tarv::host::ui::Ui::Get().registered)
        if (std::get<2>(key) == id && std::get<0>(key) == kTarvExpressViewResource) return true;
    return false;
}

TEST_F(TempResource, ReleasingUnregistersAndANullTextRegistersNothing) {
    int32_t id;
    {
        auto r = CRtkTempResource::Create(kText, nullptr);
        id = r->ID();
        EXPECT_TRUE(Registered(id));
    }
    // The registration lasts as long as the object, which went away at the end of the block above.
    EXPECT_FALSE(Registered(id));
    auto none = CRtkTempResource::Create(nullptr, nullptr);
    // A null text still uses up an id, although nothing is registered under it.
    EXPECT_EQ(none->ID(), id + 1);
    EXPECT_FALSE(Registered(none->ID()));
}

// A value that would end the quoted assignment early, or a key that is not a name, is refused
// rather than written into the layout text.
TEST_F(TempResource, UnsafeOrUnknownParametersAreRefused) {
    // A quote would end the string early, and a line break of either kind is refused as well. The
    // last value would add a second dialog to the layout.
    const char* values[] = {"it's", "two\nlines", "cr\r", "x';dialog(name: 'Evil'){}"};
    for (const char* v : values) {
        CHxCab params;
        params.PutString("gNote", v);
        EXPECT_THROW(CRtkTempResource::Create(kText, params.Cab()), HxUtil::CErr) << v;
    }
    CHxCab badKey;
    // Keys are written without quotes, so one containing "=" or ";" would change the assignments
    // themselves.
    badKey.PutInt("g=1;x", 1);
    EXPECT_THROW(CRtkTempResource::Create(kText, badKey.Cab()), HxUtil::CErr);
    CHxCab other;
    // The key is a proper name here; it is the unsigned type that is refused, unlike the integers,
    // booleans and strings above.
    other.PutUns("gCount", 3);
    EXPECT_THROW(CRtkTempResource::Create(kText, other.Cab()), HxUtil::CErr);
}

TEST_F(TempResource, AShippedResourceIsConvertedAndRegisteredUnderItsId) {
    ui::AddDialogResource(7100, "dialog(name: 'Shipped') { static_text(name: gNote); ok(); }");
    CHxCab params;
    params.PutString("gNote", "hello");
    auto r = CRtkTempResource::CreateFromDialogResource(7100, params.Cab());
    // The resource keeps its own number instead of taking a fresh id above 200000, and the
    // parameters are still written in front.
    EXPECT_EQ(r->ID(), 7100);
    EXPECT_EQ(r->Text(),
              "gNote='hello';dialog(name: 'Shipped') { static_text(name: gNote); ok(); }");
}

} // namespace
