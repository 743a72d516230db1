// The multi-column list's further entries: several selected rows in the order selected, the
// rows' image set and cell images, the row height, and how the scripted user selects and
// double-clicks rows and what the pictures show of them.
#include "UiTestSupport.h"

#include "core/Host.h"
#include "ui/views/ListViewsShown.h"
#include "ui/script/ScriptedUser.h"
#include "ui/Ui.h"

#include <TarvUiViewer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace uitest;
namespace ui = tarv::host::ui;
using namespace TarvNukListViewSuite;

namespace {

struct Rows {
    Suites& g;
    TarvNukListView view = nullptr;
    uint32_t column = 0;
    std::vector<uint32_t> rows;

    Rows(Suites& suites, TarvRtkItem item, int n) : g(suites) {
        SuiteEntry<ListViewOfProc>(g.listView, kListViewOf)(g.Nuk(item), &view);
        std::u16string title = u"Name";
        SuiteEntry<AddColumnProc>(g.listView, kAddColumn)(view, 0, Units(title), 0, 200, 400, 30,
                                                           3, &column);
        for (int i = 0; i < n; ++i) {
            uint32_t row = 0;
            SuiteEntry<AddRowProc>(g.listView, kAddRow)(view, &row);
            const std::string text = "Row " + std::to_string(i + 1);
            SuiteEntry<SetCellTextProc>(g.listView, kSetCellText)(view, column, row, text.c_str());
            rows.push_back(row);
        }
    }
    std::vector<uint32_t> Selected() const {
        int32_t n = -1;
        EXPECT_EQ(SuiteEntry<SelectedCountProc>(g.listView, kSelectedCount)(view, &n), 0);
        std::vector<uint32_t> out;
        for (int32_t i = 0; i < n; ++i) {
            uint32_t row = 0;
            EXPECT_EQ(SuiteEntry<SelectedRowAtProc>(g.listView, kSelectedRowAt)(view, i, &row), 0);
            out.push_back(row);
        }
        uint32_t beyond = 0;
        EXPECT_NE(SuiteEntry<SelectedRowAtProc>(g.listView, kSelectedRowAt)(view, n, &beyond), 0);
        return out;
    }
};

TarvRtkIcon Icon(const char* name) {
    TarvHFT hft = tarv::host::Host::Get().Find("TarvViewUserInterface")->Hft();
    return TarvEntry<TarvUiUserInterface::IconByNameProc>(hft, TarvUiUserInterface::kIconByName)(
        name);
}

TEST(UiListViewRows, SelectionImagesAndRowHeightThroughTheSuite) {
    Suites g = Boot();
    g.AddText(200001, "dialog(){ mclv(item_id: 'mclv'); ok(); }");
    TarvRtkDialog d = g.Create(200001);
    ASSERT_NE(d, nullptr);
    Rows r(g, g.ItemById(d, TarvFourCC("mclv")), 3);

    EXPECT_TRUE(r.Selected().empty());
    SuiteEntry<SelectRowProc>(g.listView, kSelectRow)(r.view, r.rows[2]);
    EXPECT_EQ(r.Selected(), std::vector<uint32_t>{r.rows[2]});
    SuiteEntry<RemoveRowProc>(g.listView, kRemoveRow)(r.view, r.rows[2]);
    EXPECT_TRUE(r.Selected().empty()) << "a removed row leaves the selection";
    EXPECT_NE(SuiteEntry<SelectRowProc>(g.listView, kSelectRow)(r.view, 999), 0);

    // Images join once the set is prepared; an unknown image is refused in a cell.
    auto add = SuiteEntry<AddImageProc>(g.listView, kAddImage);
    EXPECT_NE(add(r.view, 100, Icon("A_Sign_Sm_N.png")), 0) << "no image set yet";
    EXPECT_NE(SuiteEntry<SetImageSizeProc>(g.listView, kSetImageSize)(r.view, 0, 16), 0);
    EXPECT_EQ(SuiteEntry<SetImageSizeProc>(g.listView, kSetImageSize)(r.view, 16, 16), 0);
    EXPECT_EQ(add(r.view, 100, Icon("A_Sign_Sm_N.png")), 0);
    EXPECT_NE(add(r.view, 101, nullptr), 0);
    auto cell = SuiteEntry<SetCellImageProc>(g.listView, kSetCellImage);
    EXPECT_EQ(cell(r.view, r.column, r.rows[0], 100), 0);
    EXPECT_NE(cell(r.view, r.column, r.rows[1], 101), 0);

    int32_t height = 0;
    EXPECT_EQ(SuiteEntry<GetRowHeightProc>(g.listView, kGetRowHeight)(r.view, &height), 0);
    EXPECT_EQ(height, 16);
    EXPECT_NE(SuiteEntry<SetRowHeightProc>(g.listView, kSetRowHeight)(r.view, 0), 0);
    EXPECT_EQ(SuiteEntry<SetRowHeightProc>(g.listView, kSetRowHeight)(r.view, 17), 0);
    g.Destroy(d);
}

TEST(UiListViewRows, ColumnsComeAndGoAndTakeTheirCellsAlong) {
    Suites g = Boot();
    g.AddText(200001, "dialog(){ mclv(item_id: 'mclv'); ok(); }");
    TarvRtkDialog d = g.Create(200001);
    ASSERT_NE(d, nullptr);
    TarvRtkItem item = g.ItemById(d, TarvFourCC("mclv"));
    Rows r(g, item, 2);
    uint32_t issuer = 0;
    std::u16string title = u"Issuer";
    SuiteEntry<AddColumnProc>(g.listView, kAddColumn)(r.view, 1, Units(title), 0, 90, 400, 30, 1,
                                                       &issuer);
    SuiteEntry<SetCellTextProc>(g.listView, kSetCellText)(r.view, issuer, r.rows[0], "CA");
    EXPECT_EQ(ui::ListViewOf(item).rows[0], (std::vector<std::string>{"Row 1", "CA"}));
    EXPECT_EQ(SuiteEntry<SetColumnWidthProc>(g.listView, kSetColumnWidth)(r.view, r.column, 77), 0);
    EXPECT_NE(SuiteEntry<SetColumnWidthProc>(g.listView, kSetColumnWidth)(r.view, 999, 77), 0);
    EXPECT_EQ(SuiteEntry<RemoveColumnProc>(g.listView, kRemoveColumn)(r.view, issuer), 0);
    EXPECT_NE(SuiteEntry<RemoveColumnProc>(g.listView, kRemoveColumn)(r.view, issuer), 0);
    const ui::ListViewShown shown = ui::ListViewOf(item);
    ASSERT_EQ(shown.columns.size(), 1u);
    EXPECT_EQ(shown.columns[0].width, 77);
    EXPECT_EQ(shown.rows[0], std::vector<std::string>{"Row 1"});
    // A column added again starts with empty cells.
    SuiteEntry<AddColumnProc>(g.listView, kAddColumn)(r.view, 1, Units(title), 0, 90, 400, 30, 1,
                                                       &issuer);
    EXPECT_EQ(ui::ListViewOf(item).rows[0], (std::vector<std::string>{"Row 1", ""}));
    g.Destroy(d);
}

// Columns that take more than their list are shown fitting it: the resizable ones give up width,
// the last first, down to their minimum; a column that cannot be resized keeps its width.
TEST(UiListViewRows, ColumnsThatTakeMoreThanTheListFitIt) {
    struct Column {
        int32_t width, minimum, resizable;
    };
    struct Case {
        const char* what;
        int listWidth;
        std::vector<Column> columns;
        std::vector<int32_t> widths;
        int32_t firstSetTo = 0; // the first column's width set once all were added
    };
    const Case cases[] = {
        {"the policy manager's four columns", 560,
         {{40, 40, 1}, {180, 30, 1}, {180, 30, 1}, {177, 30, 1}}, {40, 180, 180, 160}},
        {"the last stops at its minimum", 200, {{100, 30, 1}, {150, 120, 1}}, {80, 120}},
        {"a fixed column keeps its width", 200, {{100, 30, 1}, {150, 30, 0}}, {50, 150}},
        {"columns that fit keep their widths", 300, {{100, 30, 1}, {150, 30, 1}}, {100, 150}},
        // The trusted identities' list: the name first at the list's width, then narrowed once
        // the issuer and the expiry joined it.
        {"a column narrowed after the others joined", 420,
         {{420, 30, 1}, {100, 30, 1}, {100, 30, 1}}, {200, 100, 100}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Suites g = Boot();
        g.AddText(200001, "dialog(){ mclv(item_id: 'mclv', width: " +
                              std::to_string(c.listWidth) + "); ok(); }");
        TarvRtkDialog d = g.Create(200001);
        ASSERT_NE(d, nullptr);
        TarvRtkItem item = g.ItemById(d, TarvFourCC("mclv"));
        TarvNukListView view = nullptr;
        SuiteEntry<ListViewOfProc>(g.listView, kListViewOf)(g.Nuk(item), &view);
        std::u16string title = u"Col";
        for (const Column& k : c.columns) {
            uint32_t id = 0;
            SuiteEntry<AddColumnProc>(g.listView, kAddColumn)(view, -1, Units(title), 0, k.width,
                                                               400, k.minimum, k.resizable, &id);
        }
        if (c.firstSetTo)
            SuiteEntry<SetColumnWidthProc>(g.listView, kSetColumnWidth)(view, 1, c.firstSetTo);
        const ui::Item& list = ui::ItemOf(item);
        EXPECT_EQ(ui::ShownColumnWidths(*list.rows, list.frame.Width()), c.widths);
        // What the plug-in gave stays as it gave it.
        EXPECT_EQ(ui::ListViewOf(item).columns.back().width, c.columns.back().width);
        g.Destroy(d);
    }
}

// Handlers of kinds 20 and 22, counting; the list's set-up when the dialog opens.
int gSelected = 0, gDoubleClicked = 0;
std::function<void(TarvRtkDialog)> gOnInit;
int32_t OnInit(TarvRtkDialog d) {
    gOnInit(d);
    return 0;
}
void OnSelected(TarvNukEvent) {
    ++gSelected;
}
void OnDoubleClicked(TarvNukEvent) {
    ++gDoubleClicked;
}

TEST(UiListViewRows, TheScriptedUserSelectsRowsAndThePictureMarksThem) {
    const ui::Script threeThenOne = ui::Script()
                                        .Dialog("#200001")
                                        .Select(ui::ItemRef::Code("mclv"), "Row 3")
                                        .AlsoSelect(ui::ItemRef::Code("mclv"), "Row 1")
                                        .Snapshot()
                                        .Press(ui::ItemRef::Default());
    struct Case {
        const char* what;
        bool multiple;
        ui::Script script;
        std::vector<int> selected; // indexes into the rows
        int selections, doubleClicks;
    } cases[] = {
        {"select, then also-select two", true, threeThenOne, {2, 0}, 2, 0},
        {"also-select in a list of one row at a time", false, threeThenOne, {0}, 2, 0},
        {"two selected, one taken out again, then one not selected",
         true,
         ui::Script()
             .Dialog("#200001")
             .Select(ui::ItemRef::Code("mclv"), "Row 3")
             .AlsoSelect(ui::ItemRef::Code("mclv"), "Row 1")
             .Deselect(ui::ItemRef::Code("mclv"), "Row 3")
             .Deselect(ui::ItemRef::Code("mclv"), "Row 2")
             .Snapshot()
             .Press(ui::ItemRef::Default()),
         {0},
         3,
         0},
        {"a double click",
         true,
         ui::Script()
             .Dialog("#200001")
             .Select(ui::ItemRef::Code("mclv"), "Row 1")
             .DoubleClick(ui::ItemRef::Code("mclv"), "Row 2")
             .Snapshot()
             .Press(ui::ItemRef::Default()),
         {1},
         2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Suites g = Boot(c.script);
        g.AddText(200001, "dialog(){ mclv(item_id: 'mclv'); ok(); }");
        gSelected = gDoubleClicked = 0;
        std::vector<uint32_t> rowIds;
        gOnInit = [&](TarvRtkDialog d) {
            TarvRtkItem item = g.ItemById(d, TarvFourCC("mclv"));
            Rows r(g, item, 3);
            rowIds = r.rows;
            SuiteEntry<SetMultipleProc>(g.listView, kSetMultiple)(r.view, c.multiple ? 1 : 0);
            SuiteEntry<SetImageSizeProc>(g.listView, kSetImageSize)(r.view, 16, 16);
            SuiteEntry<AddImageProc>(g.listView, kAddImage)(r.view, 103, Icon("A_Alert2_Sm_N.png"));
            SuiteEntry<SetCellImageProc>(g.listView, kSetCellImage)(r.view, r.column, r.rows[1], 103);
            g.AddHandler(g.Nuk(item), kTarvNukEventRowsSelected, &OnSelected, nullptr);
            g.AddHandler(g.Nuk(item), kTarvNukEventDoubleClick, &OnDoubleClicked, nullptr);
        };
        EXPECT_EQ(g.Run(200001, &OnInit, nullptr, true), 1);
        EXPECT_TRUE(ui::Failures().empty()) << (ui::Failures().empty() ? "" : ui::Failures()[0]);
        EXPECT_EQ(gSelected, c.selections);
        EXPECT_EQ(gDoubleClicked, c.doubleClicks);
        ASSERT_EQ(ui::Snapshots().size(), 1u);
        const std::string& svg = ui::Snapshots()[0].svg;
        for (size_t i = 0; i < rowIds.size(); ++i) {
            const std::string tag = "data-row=\"" + std::to_string(rowIds[i]) + "\"";
            const bool on = std::find(c.selected.begin(), c.selected.end(), static_cast<int>(i)) !=
                            c.selected.end();
            EXPECT_EQ(svg.find(tag + " data-selected=\"1\"") != std::string::npos, on) << i;
        }
        EXPECT_NE(svg.find("data-image=\"103\""), std::string::npos);
        EXPECT_NE(svg.find("data-name=\"A_Alert2_Sm_N.png\""), std::string::npos);
    }
}

TEST(UiListViewRows, TheFileFormKnowsDoubleClickAndDeselect) {
    ui::Script s = ui::ParseScript(
        "dialog \"Chooser\"\n  double-click 'cred' \"Alice\"\n  deselect 'cred' \"Bob\"\n");
    ASSERT_EQ(s.dialogs.size(), 1u);
    ASSERT_EQ(s.dialogs[0].actions.size(), 2u);
    EXPECT_EQ(s.dialogs[0].actions[0].kind, ui::UserAction::Kind::DoubleClick);
    EXPECT_EQ(s.dialogs[0].actions[0].text, "Alice");
    EXPECT_EQ(s.dialogs[0].actions[1].kind, ui::UserAction::Kind::Deselect);
    EXPECT_EQ(s.dialogs[0].actions[1].text, "Bob");
}

} // namespace
