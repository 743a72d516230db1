// Reading a multi-column list item back as tests do: columns with titles and widths in the
// host's order, cells by column, the selected row, and items of other kinds refused.
#include "UiTestSupport.h"

#include "ui/views/ListViewsShown.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace uitest;
namespace ui = tarv::host::ui;

namespace {

TEST(UiListViewsShown, ColumnsCellsAndSelectionAsTheSuiteLeftThem) {
    Suites g = Boot();
    g.AddText(200001, "dialog(){ mclv(item_id: 'mclv'); button(item_id: 'bttn'); ok(); }");
    TarvRtkDialog d = g.Create(200001);
    ASSERT_NE(d, nullptr);
    TarvRtkItem item = g.ItemById(d, TarvFourCC("mclv"));
    TarvNukListView view = nullptr;
    using namespace TarvNukListViewSuite;
    SuiteEntry<ListViewOfProc>(g.listView, kListViewOf)(g.Nuk(item), &view);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(ui::ListViewOf(item).columns.empty());

    std::u16string a = u"Name", b = u"Issuer \u00e9";
    uint32_t first = 0, second = 0, row1 = 0, row2 = 0;
    auto add = SuiteEntry<AddColumnProc>(g.listView, kAddColumn);
    add(view, 0, Units(a), 0, 40, 400, 30, 1, &first);
    add(view, 0, Units(b), 0, 25, 400, 30, 1, &second); // in front of the first
    SuiteEntry<AddRowProc>(g.listView, kAddRow)(view, &row1);
    SuiteEntry<AddRowProc>(g.listView, kAddRow)(view, &row2);
    auto cell = SuiteEntry<SetCellTextProc>(g.listView, kSetCellText);
    cell(view, first, row1, "Alice");
    cell(view, second, row2, "CA");
    SuiteEntry<SelectRowProc>(g.listView, kSelectRow)(view, row2);

    ui::ListViewShown shown = ui::ListViewOf(item);
    ASSERT_EQ(shown.columns.size(), 2u);
    EXPECT_EQ(shown.columns[0].title, "Issuer \xC3\xA9");
    EXPECT_EQ(shown.columns[0].width, 25);
    EXPECT_EQ(shown.columns[1].title, "Name");
    EXPECT_EQ(shown.rowIds, (std::vector<uint32_t>{row1, row2}));
    EXPECT_EQ(shown.rows, (std::vector<std::vector<std::string>>{{"", "Alice"}, {"CA", ""}}));
    EXPECT_EQ(shown.selected, row2);

    EXPECT_THROW(ui::ListViewOf(g.ItemById(d, TarvFourCC("bttn"))), std::invalid_argument);
    g.Destroy(d);
}

} // namespace
