// Secondary texts of items (index 0: the tip): kept per index, copied in and out through the
// item suite, an unset index empty, a negative one refused, and the tip shown in pictures.
#include "UiTestSupport.h"

#include "ui/layout/Svg.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

using namespace uitest;
namespace ui = tarv::host::ui;

namespace {

template <class F> F ItemE(Suites& g, unsigned n) {
    return SuiteEntry<F>(g.item, n);
}

TEST(UiItemTips, SecondaryTextsAreKeptPerIndexAndTheTipShowsInPictures) {
    Suites g = Boot();
    g.AddText(200002, "dialog(){ picture(item_id: 'card'); ok(); }");
    TarvRtkDialog d = g.Create(200002);
    ASSERT_NE(d, nullptr);
    TarvRtkItem card = g.ItemById(d, TarvFourCC("card"));
    auto set = ItemE<TarvRtkItemSuite::SetSecondaryTextProc>(g, TarvRtkItemSuite::kSetSecondaryText);
    auto get = ItemE<TarvRtkItemSuite::GetSecondaryTextProc>(g, TarvRtkItemSuite::kGetSecondaryText);
    const std::u16string tip = u"ID <details>";
    set(card, 0, reinterpret_cast<const uint16_t*>(tip.c_str()));
    set(card, 2, reinterpret_cast<const uint16_t*>(u"other"));
    uint16_t buffer[32] = {};
    EXPECT_EQ(get(card, 0, buffer, 32), static_cast<int32_t>(tip.size()));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), tip);
    EXPECT_EQ(get(card, 1, buffer, 32), 0) << "an unset index is empty";
    EXPECT_EQ(get(card, 2, buffer, 3), 2) << "cut to the capacity with its terminator";
    EXPECT_EQ(RaisedBy([&] { set(card, -1, nullptr); }), kTarvUiErrParameter);
    const std::string svg = ui::RenderSvg(*ui::Ui::Get().dialogs.front());
    EXPECT_NE(svg.find("data-tip=\"ID &lt;details&gt;\""), std::string::npos) << svg;
    g.Destroy(d);
}

} // namespace
