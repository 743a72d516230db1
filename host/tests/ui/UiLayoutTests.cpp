// Layout texts: the language's errors, parameters written in front of a text, the frames the
// toolkit writes, and items loaded into tabs or moved between dialogs.
#include "UiTestSupport.h"

#include "os/ResourceManager.h"
#include "ui/layout/Layout.h"
#include "ui/script/Runner.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

using namespace uitest;
namespace ui = tarv::host::ui;
using ui::ItemRef;

namespace {

// Errors come out in two ways. Those of the grammar are thrown by ParseLayout; those of meaning
// appear when the dialog is built and are recorded as failures. Each case passes if either way
// gives the expected line and words.
TEST(UiLayout, ErrorsNameTheirLine) {
    struct Case {
        std::string text;
        int line;
        const char* what;
    } cases[] = {
        {"", 1, "expected an element at the end of the text"},
        {"dialog(", 1, "expected an attribute at the end of the text"},
        {"dialog(){ buton(); }", 1, "no element \"buton\""},
        {"dialog()\n{\n view(width: gNope);\n}", 3, "variable \"gNope\" has no value"},
        {"dialog(){ view(colour: 3); }", 1, "\"view\" has no attribute \"colour\""},
        {"dialog(){ static_text(item_id: 'abc'); }", 1, "needs a number or four characters"},
        {"view(){}", 1, "a layout text holds one \"dialog\" element"},
        {"dialog(){} dialog(){}", 1, "text after the dialog's element"},
        {"dialog(){ entry(name: 'x'); }", 1, "cannot stand inside \"dialog\""},
        {"dialog(){ tab_group(){ view(){} } }", 1, "cannot stand inside \"tab_group\""},
        {"dialog(){ button(){ gap(); } }", 1, "cannot stand inside \"button\""},
        {"dialog(width: 'wide'){}", 1, "attribute \"width\" needs a number"},
        {"dialog(){ view(width: 1/0); }", 1, "division by zero"},
        {"dialog(){ view(alignment: align_sideways); }", 1, "needs an alignment"},
        {"dialog(){ view(width: 1, width: 2); }", 1, "given twice"},
        {"x='no end;\ndialog(){}", 1, "string without an end"},
        {"dialog() /* never closed", 1, "comment without an end"},
        {"dialog(){ view(){ }", 1, "without '}'"},
        {"dialog(width: " + std::string(100, '(') + "1" + std::string(100, ')') + "){}", 1,
         "nested too deep"},
    };
    for (auto& c : cases) {
        // The case does not say which way it takes: an exception leads to the catch block, and a
        // text that parses goes on to be built.
        try {
            ui::ParseLayout(c.text);
            // Errors of meaning show when items are built.
            Suites s = Boot();
            s.AddText(200001, c.text);
            // An empty handler replaces the usual reaction to a failure, so that this expected one
            // is only collected. It must be put back to null, or later tests would swallow their
            // failures.
            ui::FailureHandler() = [](const std::string&) {};
            EXPECT_EQ(s.Create(200001), nullptr) << c.text;
            ASSERT_EQ(ui::Failures().size(), 1u) << c.text;
            EXPECT_NE(ui::Failures()[0].find("line " + std::to_string(c.line) + ": "),
                      std::string::npos)
                << ui::Failures()[0];
            EXPECT_NE(ui::Failures()[0].find(c.what), std::string::npos) << ui::Failures()[0];
            ui::FailureHandler() = nullptr;
        } catch (const ui::LayoutError& e) {
            // The exception carries the line as a number, so it is compared directly instead of
            // being searched for in the message.
            EXPECT_EQ(e.Line(), c.line) << c.text;
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
    // A text nested without end stays within its limit.
    std::string deep = "dialog(){";
    for (int i = 0; i < 100; ++i)
        deep += "view(){";
    EXPECT_THROW(ui::ParseLayout(deep), ui::LayoutError);
}

TEST(UiLayout, ParametersWrittenInFrontOfATextAreItsVariables) {
    // As the toolkit writes them: integers, booleans, and strings without any escaping.
    const std::string text =
        "gPanelWidth=420;gPanelHeight=300;gSmall=false;gNote='it's here';"
        "dialog(margin_width: 0, margin_height: 0){"
        "view(item_id: 'root', width: gPanelWidth, height: gPanelHeight - 2 * 10)"
        "{ static_text(item_id: 'note', name: gNote, hidden: gSmall); }}";
    ui::LayoutText parsed = ui::ParseLayout(text);
    // The apostrophe inside the value does not end the string, although the same character
    // encloses it.
    EXPECT_EQ(parsed.variables.at("gNote").text, "it's here");
    // A variable the text never sets, yet it is present in the result with the value 8.
    EXPECT_EQ(parsed.variables.at("gGap").number, 8); // predefined
    Suites s = Boot();
    s.AddText(200002, text);
    TarvRtkDialog d = s.Create(200002);
    ASSERT_NE(d, nullptr);
    // Height is 300 - 2 * 10 = 280, so multiplication binds tighter than subtraction. Both margins
    // are zero, which puts the view at the dialog's corner.
    EXPECT_EQ(s.Bounds(s.ItemById(d, TarvFourCC("root"))), (TarvRtkRect{0, 0, 280, 420}));
    EXPECT_EQ(s.Text(s.ItemById(d, TarvFourCC("note"))), u"it's here");
    s.Destroy(d);
}

// The functions measure as the layout rules do: 7 pixels a character; a name of a string
// resource measures its text.
TEST(UiLayout, FunctionsMeasureTextsAndTakeTheLarger) {
    // The object itself is not used; Boot() is called for the host state it sets up.
    [[maybe_unused]] Suites s = Boot();
    // Must be set before the loop, because one case measures a text that comes from the plug-in's
    // string table.
    tarv::host::os::ResourceManager::Get().SetPluginBundle(
        (std::filesystem::path(TARV_SOURCE_ROOT) / "bundle")
            .string());
    struct Case {
        const char* expr;
        int64_t width;
    } cases[] = {{"max_char_width()", 7},
                 {"zstring_width(zstring: 'abcd')", 28},
                 {"zstring_width(zstring: '$$$IDS_BED_Less') + 2", 7 * 7 + 2},
                 {"max(3, max_char_width() * 2)", 14},
                 {"max(10 - 1, 4)", 9},
                 {"max(zstring_width(zstring: ''), -5)", 0}};
    // The resource case shows the rule: IDS_BED_Less stands for "<< Less", 7 characters of 7
    // pixels, so 49 + 2 = 51. The name itself would be wider.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        // The expression goes into a variable, so its value can be read from the parsed text
        // without building a dialog.
        ui::LayoutText parsed =
            ui::ParseLayout(std::string("w = ") + c.expr + "; dialog(){ view(width: w); }");
        EXPECT_EQ(parsed.variables.at("w").number, c.width);
    }
    // These are an unknown function, a missing argument, a text in place of a number, a text
    // without its parameter name, a number in place of a text, and an argument for a function that
    // takes none.
    for (const char* bad : {"maximum(1, 2)", "max(1)", "max('a', 2)", "zstring_width('a')",
                            "zstring_width(zstring: 3)", "max_char_width(1)"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ui::ParseLayout(std::string("dialog(){ view(width: ") + bad + "); }"),
                     ui::LayoutError);
    }
}

// An edit text with PopupEdit is a text-edit pop-up: typed text and a list of entries.
TEST(UiLayout, AnEditTextWithAPopUpListIsATextEditPopUp) {
    Suites s = Boot();
    // An item ID in quotes needs exactly four characters, so 'url ' keeps its blank, and the
    // lookups below must have it too.
    s.AddText(200009, "dialog(){ edit_text(item_id: 'url ', PopupEdit: true, width: 140);"
                      " edit_text(item_id: 'name', PopupEdit: false); }");
    TarvRtkDialog d = s.Create(200009);
    ASSERT_NE(d, nullptr);
    // TarvFourCC wants an array of five characters, so the pointer is cast back to one. The code
    // passed in must therefore be a literal of four letters plus its terminator.
    auto type = [&](const char* code) {
        return std::string(SuiteEntry<TarvRtkItemSuite::GetTypeNameProc>(
            s.item, TarvRtkItemSuite::kGetTypeName)(
            s.ItemById(d, TarvFourCC(*reinterpret_cast<const char(*)[5]>(code)))));
    };
    EXPECT_EQ(type("url "), TarvItemType::kTextEditPopup);
    EXPECT_EQ(type("name"), TarvItemType::kTextEdit);
    // The pop-up kind has a list behind it although the text names no entries.
    EXPECT_NE(SuiteEntry<TarvRtkItemSuite::GetListProc>(s.item, TarvRtkItemSuite::kGetList)(
                  s.ItemById(d, TarvFourCC("url "))),
              nullptr);
    s.Destroy(d);
    // The attribute belongs to edit texts only.
    s.AddText(200010, "dialog(){ static_text(PopupEdit: true); }");
    ui::FailureHandler() = [](const std::string&) {};
    EXPECT_EQ(s.Create(200010), nullptr);
    // Exactly one failure: building the first dialog must have left none behind.
    ASSERT_EQ(ui::Failures().size(), 1u);
    EXPECT_NE(ui::Failures()[0].find("has no attribute \"PopupEdit\""), std::string::npos);
    ui::FailureHandler() = nullptr;
}

TEST(UiLayout, NamesOfStringResourcesShowTheirTexts) {
    Suites s = Boot();
    tarv::host::os::ResourceManager::Get().SetPluginBundle(
        (std::filesystem::path(TARV_SOURCE_ROOT) / "bundle")
            .string());
    // The names are resolved in three ways: from the plug-in's string table, from the host's own
    // texts, and, when neither answers, to the name itself without its "$$$".
    s.AddText(200008, "dialog(){ button(item_id: 'dtls', name: '$$$IDS_BED_Less');"
                      " static_text(item_id: 'note', name: '$$$/Dialogs/Authenticate/Password');"
                      " static_text(item_id: 'none', name: '$$$IDS_NoSuchString'); }");
    TarvRtkDialog d = s.Create(200008);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(s.Text(s.ItemById(d, TarvFourCC("dtls"))), u"<< Less"); // the plug-in's string table
    EXPECT_EQ(s.Text(s.ItemById(d, TarvFourCC("note"))), u"Password:");        // the host's own
    EXPECT_EQ(s.Text(s.ItemById(d, TarvFourCC("none"))), u"IDS_NoSuchString"); // nothing answers
    s.Destroy(d);
}

// The wizard frame with a step list, as the toolkit writes it (2 steps 200 wide, a panel area
// of 400 by 300, buttons 64 wide).
const char* const kWizard =
    "dialog()\n{\n\tview(align_children: align_top)\n\t{\n"
    "\t\tcluster(item_id: 'wzTC', dwidth: 200, height: 320)\n\t\t{\n\t\t\tgap(height: gGap);\n"
    "view(align_children: align_row, alignment: align_fill)\n{\n\tpicture(item_id: 'wzI0', dwidth: "
    "12, dheight: 12);\n"
    "\tstatic_text(item_id: 'wzT0', alignment: align_fill);\n}\n"
    "view(align_children: align_row, alignment: align_fill)\n{\n\tpicture(item_id: 'wzI1', dwidth: "
    "12, dheight: 12);\n"
    "\tstatic_text(item_id: 'wzT1', alignment: align_fill);\n}\n"
    "\t\t}\n\t\tview(align_children: align_left, alignment: align_fill)\n\t\t{\n"
    "\t\t\tcluster(item_id: 'wzPC', alignment: align_fill)\n\t\t\t{\n"
    "view(item_id: 'wzPN', width: 400, height: 300)\n{\n}\n\t\t\t}\n"
    "view(alignment: align_fill, align_children: align_row)\n{\n\tview(alignment: "
    "align_fill)\n\t{\n"
    "\t\tbutton(item_id: 'wzCN', width: 64);\n\t}\n\tview(alignment: align_right, align_children: "
    "align_row)\n\t{\n"
    "\t\tbutton(item_id: 'wzBK', width: 64);\n\t\tbutton(item_id: 'wzNX', width: 64);\n\t}\n}\n"
    "\t\t}\n\t}\n}\n";

TEST(UiLayout, TheWizardFrameFollowsTheRulesOfRowsAndColumns) {
    Suites s = Boot();
    s.AddText(200003, kWizard);
    TarvRtkDialog d = s.Create(200003);
    ASSERT_NE(d, nullptr);
    // Gives the bounds of an item by its four letters; the cast needs a literal of exactly that
    // length.
    auto b = [&](const char* id) {
        return s.Bounds(s.ItemById(d, TarvFourCC(*reinterpret_cast<const char(*)[5]>(id))));
    };
    TarvRtkRect tc = b("wzTC"), pc = b("wzPC"), pn = b("wzPN"), cn = b("wzCN"), bk = b("wzBK"),
                nx = b("wzNX");
    // The cluster is 320 high and 200 wide, so from the margin of 10 it reaches down to 330 and
    // across to 210.
    EXPECT_EQ(tc, (TarvRtkRect{10, 10, 330, 210})); // the dialog's margin, its own size
    EXPECT_EQ(pc.left, tc.right + 8);               // the row's spacing
    EXPECT_EQ(pc.top, tc.top);                      // aligned at the top
    // The panel lies 8 inside its cluster on each side: 8 + 300 = 308 and 8 + 400 = 408 from the
    // cluster's corner. The casts are needed because braces do not allow narrowing from int.
    EXPECT_EQ(
        pn, (TarvRtkRect{static_cast<int16_t>(pc.top + 8), static_cast<int16_t>(pc.left + 8),
                         static_cast<int16_t>(pc.top + 308), static_cast<int16_t>(pc.left + 408)}));
    EXPECT_EQ(cn.top, pc.bottom + 8); // below, in the column
    EXPECT_EQ(cn.left, pc.left);      // Cancel on the left ...
    EXPECT_EQ(nx.right, pc.right);    // ... Back and Next on the right
    EXPECT_EQ(bk.right + 8, nx.left);
    EXPECT_EQ(b("wzT0").left, b("wzI0").right + 8); // the step text fills its row
    // The text stretches to the inner edge of the cluster, 8 before its right side, because it is
    // aligned to fill.
    EXPECT_EQ(b("wzT0").right, tc.right - 8);
    EXPECT_EQ(b("wzI1").top, b("wzI0").top + 16 + 8); // rows of 16, spaced 8
    TarvRtkRect dialog = s.DialogBounds(d);
    // The dialog closes around its content with the same margin of 10 that stands at the top left.
    EXPECT_EQ(dialog.right, pc.right + 10);
    EXPECT_EQ(dialog.bottom, cn.bottom + 10);
    s.Destroy(d);
}

TEST(UiLayout, EveryCutOfATextIsRefusedCleanlyOrBuilds) {
    Suites s = Boot();
    ui::FailureHandler() = [](const std::string&) {};
    // The assignment in front makes the early cuts fall into a variable as well as into the
    // elements.
    const std::string text = std::string("gW=3;") + kWizard;
    int built = 0;
    // The same resource number is given a new text twice in each round: once cut off after n
    // bytes, once with only byte n left out. Either text may build or be refused, but neither may
    // crash.
    for (size_t n = 0; n <= text.size(); n += 3) {
        s.AddText(200010, text.substr(0, n));
        if (TarvRtkDialog d = s.Create(200010)) {
            // Only the cut texts are counted; a text with one byte missing may build too, and is
            // then just destroyed.
            ++built;
            s.Destroy(d);
        }
        // A byte dropped from the middle.
        s.AddText(200010, text.substr(0, n) + (n + 1 < text.size() ? text.substr(n + 1) : ""));
        if (TarvRtkDialog d = s.Create(200010)) s.Destroy(d);
    }
    ui::FailureHandler() = nullptr;
    EXPECT_GE(built, 1); // the whole text (a final blank may be cut)
    // A refused text must leave no partly built dialog behind.
    EXPECT_TRUE(ui::Ui::Get().dialogs.empty());
}

TEST(UiLayout, MovingAGroupMovesWhatItHoldsOnlyInAConvertedDialog) {
    // One script entry has to answer both runs below.
    Suites s = Boot(ui::Script().Dialog("#200011", true).Press(ItemRef::Id(1)));
    s.AddText(200011, "dialog(){ cluster(item_id: 'clus', name: 'Box'){ check_box(item_id: 'chk1', "
                      "name: 'X'); } ok(); }");
    // Filled by the init lambda, which cannot capture. The first index is the run, chosen by
    // round, and the second is the cluster or the check box.
    static TarvRtkRect moved[2][2];
    static int round;
    auto init = [](TarvRtkDialog d) -> int32_t {
        // The lambda fetches its own suites, since it cannot reach s without a capture.
        Suites t = Suites::Acquire();
        TarvRtkItem clus = t.ItemById(d, TarvFourCC("clus")),
                    chk = t.ItemById(d, TarvFourCC("chk1"));
        TarvRtkRect r = t.Bounds(clus);
        r.top += 30;
        r.bottom += 30;
        SuiteEntry<TarvRtkItemSuite::SetBoundsProc>(t.item, TarvRtkItemSuite::kSetBounds)(clus, &r);
        // Both bounds are read straight after the move, before the dialog runs on, so they show
        // the effect of that one call.
        moved[round][0] = t.Bounds(clus);
        moved[round][1] = t.Bounds(chk);
        return 0;
    };
    round = 0;
    // The last argument decides whether the dialog is converted: false in this run, true in the
    // next. Everything else stays the same.
    EXPECT_EQ(s.Run(200011, +init, nullptr, false), 1);
    round = 1;
    EXPECT_EQ(s.Run(200011, +init, nullptr, true), 1);
    // The cluster started at {10, 10, 58, 53}, and 30 is added to its top and bottom. It moves the
    // same way in both runs; only the check box differs.
    EXPECT_EQ(moved[0][0], (TarvRtkRect{40, 10, 88, 53}));
    EXPECT_EQ(moved[0][1], (TarvRtkRect{34, 18, 50, 45})); // stays
    EXPECT_EQ(moved[1][0], moved[0][0]);
    EXPECT_EQ(moved[1][1], (TarvRtkRect{64, 18, 80, 45})); // moves with its cluster
}

TEST(UiLayout, TheSinglePanelFrameAsTheToolkitWritesIt) {
    const std::string text = "dialog()\n{\n    view(alignment: align_fill)\n    {\n"
                             "view(item_id: 'wzPN', width: 400, height: 250)\n{\n}\n"
                             "        ok_cancel();    }\n}\n";
    Suites s = Boot();
    s.AddText(200004, text);
    TarvRtkDialog d = s.Create(200004);
    ASSERT_NE(d, nullptr);
    // From the margin of 10, a view 250 high and 400 wide ends at 260 and 410.
    EXPECT_EQ(s.Bounds(s.ItemById(d, TarvFourCC("wzPN"))), (TarvRtkRect{10, 10, 260, 410}));
    // Item 2 is Cancel. It starts at 260 + 8 = 268 and ends at the panel's right edge, 410, so
    // with a width of 64 its left side is 346.
    EXPECT_EQ(s.Bounds(s.ItemById(d, 2)), (TarvRtkRect{268, 346, 288, 410}));
    // The margin of 10 is added to the button's bottom and right: 288 + 10 = 298 and 410 + 10 =
    // 420.
    EXPECT_EQ(s.DialogBounds(d), (TarvRtkRect{0, 0, 298, 420}));
    s.Destroy(d);
}

TEST(UiLayout, APanelsRootMovesIntoTheFrameAndOutlivesItsDialog) {
    Suites s = Boot();
    s.AddText(200004, "dialog(){ view(item_id: 'wzPN', width: 300, height: 200){} ok_cancel(); }");
    s.AddText(200006,
              "dialog(){ view(item_id: 'root'){ static_text(item_id: 'name', name: 'Name:');"
              " edit_text(item_id: 'fld1'); } }");
    TarvRtkDialog frame = s.Create(200004);
    TarvRtkDialog panel = s.Create(200006);
    ASSERT_TRUE(frame && panel);
    TarvRtkItem area = s.ItemById(frame, TarvFourCC("wzPN")),
                root = s.ItemById(panel, TarvFourCC("root"));
    TarvRtkRect r = s.Bounds(area);
    // The area's size, moved to a zero origin. The root gets these bounds while it still belongs
    // to its own dialog.
    TarvRtkRect origin{0, 0, static_cast<int16_t>(r.bottom - r.top),
                       static_cast<int16_t>(r.right - r.left)};
    SuiteEntry<TarvRtkItemSuite::SetBoundsProc>(s.item, TarvRtkItemSuite::kSetBounds)(root,
                                                                                      &origin);
    EXPECT_EQ(SuiteEntry<TarvNukItemSuite::ReparentProc>(s.nukItem, TarvNukItemSuite::kReparent)(
                  s.Nuk(root), s.Nuk(area)),
              0);
    // The panel is destroyed only after its root has moved out. The root and its items must
    // survive, which the checks below show with the same handle.
    s.Destroy(panel);
    // The root and its items belong to the frame now, at the frame's panel area.
    EXPECT_EQ(s.ItemById(frame, TarvFourCC("root")), root);
    // The zero origin now counts from the panel area, so the root covers exactly that area in the
    // frame's coordinates.
    EXPECT_EQ(s.Bounds(root), r);
    // The field comes below the name: 10 for the area, 16 for the text and 8 of spacing make 34.
    EXPECT_EQ(s.Bounds(s.ItemById(frame, TarvFourCC("fld1"))), (TarvRtkRect{34, 10, 56, 160}));
    EXPECT_EQ(
        SuiteEntry<TarvRtkItemSuite::GetDialogProc>(s.item, TarvRtkItemSuite::kGetDialog)(root),
        frame);
    // This destroys the moved items as well, since they belong to the frame by now.
    s.Destroy(frame);
}

TEST(UiLayout, APageLoadsIntoItsTabAndTheTabGroupGrowsToHoldItPushingWhatLiesBelow) {
    Suites s = Boot();
    s.AddText(200007, "dialog(){ tab_group(item_id: 'Tabs', width: 100, height: 80){} ok(); }");
    // The page is registered under its own number because the window loads it by that number later
    // on.
    ui::AddDialogResource(20201, "dialog(){ edit_text(item_id: 'url ', width: 200); "
                                 "check_box(item_id: 'keep', name: 'Keep'); }");
    TarvRtkDialog d = s.Create(200007);
    ASSERT_NE(d, nullptr);
    TarvNukItem tabs = s.Nuk(s.ItemById(d, TarvFourCC("Tabs")));
    TarvNukTabGroup group = nullptr;
    SuiteEntry<TarvNukTabGroupSuite::TabGroupOfProc>(s.tabGroup, TarvNukTabGroupSuite::kTabGroupOf)(
        tabs, &group);
    TarvNukTab tab = nullptr;
    ASSERT_EQ(SuiteEntry<TarvNukTabSuite::CreateProc>(s.tab, TarvNukTabSuite::kCreate)(group, &tab),
              0);
    // A tab is not an item. The way to one leads from the tab to its pane and from the pane to the
    // pane's item, which receives the page.
    TarvNukItem tabItem =
        SuiteEntry<TarvNukPaneSuite::GetItemProc>(s.pane, TarvNukPaneSuite::kGetItem)(
            SuiteEntry<TarvNukTabSuite::GetPaneProc>(s.tab, TarvNukTabSuite::kGetPane)(tab));
    // The conversion suite's window handle is of another type than the one the window suite takes,
    // hence the cast in the load call below.
    auto window = SuiteEntry<TarvRtkConversionSuite::GetNukWindowProc>(
        s.conversion, TarvRtkConversionSuite::kGetNukWindow)(d);
    EXPECT_EQ(SuiteEntry<TarvNukWindowSuite::LoadResourceProc>(s.window,
                                                               TarvNukWindowSuite::kLoadResource)(
                  reinterpret_cast<TarvNukWindow>(window), s.ref, tabItem, "", 20201, 0),
              0);
    // The loaded item is looked up through the window, which proves that it became part of this
    // dialog and not just of the tab.
    TarvRtkItem url = SuiteEntry<TarvRtkConversionSuite::ItemInWindowProc>(
        s.conversion, TarvRtkConversionSuite::kItemInWindow)(window, TarvFourCC("url "));
    ASSERT_NE(url, nullptr);
    // In the tab (below its strip of 24, inside its margin of 8) of the group at (10, 10).
    EXPECT_EQ(s.Bounds(url), (TarvRtkRect{42, 18, 64, 218}));
    TarvRtkRect grown = s.Bounds(s.ItemById(d, TarvFourCC("Tabs")));
    // The text asked for a width of 100 and a height of 80, but the page needs more in both
    // directions, so the group takes the page's size.
    EXPECT_EQ(grown.right - grown.left, 216);     // 200 + 2 * 8
    EXPECT_EQ(grown.bottom - grown.top, 24 + 62); // the strip, then 8 + 22 + 8 + 16 + 8
    EXPECT_GE(s.DialogBounds(d).right, grown.right);
    // What lies below the group moves down by what it grew, and the window holds it.
    const TarvRtkRect ok = s.Bounds(s.ItemById(d, 1));
    // OK was placed below a group of the requested size; if it stayed there, the grown group would
    // cover it.
    EXPECT_GE(ok.top, grown.bottom);
    EXPECT_GE(s.DialogBounds(d).bottom, ok.bottom);
    s.Destroy(d);
}

} // namespace
