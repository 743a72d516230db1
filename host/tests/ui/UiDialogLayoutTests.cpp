// The layout check (ui/LayoutCheck.h): every dialog the bundle ships, in both toolkits' form
// and on each of its tabs, lays out without a fault; and each rule of the check finds the fault
// it names, in dialogs and in a console-like tree of views.
#include "UiTestSupport.h"

#include "os/ResourceManager.h"
#include "text/HostTexts.h"
#include "ui/layout/Build.h"
#include "ui/layout/LayoutCheck.h"
#include "ui/layout/TextMetrics.h"
#include "ui/script/Runner.h"
#include "ui/Ui.h"
#include "ui/views/Views.h"

#include <TarvViewClassesHFT.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace uitest;
namespace ui = tarv::host::ui;
namespace views = tarv::host::ui::views;
namespace fs = std::filesystem;

namespace {

// The bundle in the source tree, located through a path that the build defines, so the tests do
// not depend on the working directory.
fs::path SourceBundle() {
    return fs::path(TARV_SOURCE_ROOT) / "bundle";
}

// Puts each fault on an indented line of its own for a failure message. An empty list gives an
// empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += "\n  " + l;
    return out;
}

// Keeps the faults that contain the given text, in their order. Tests use it to count faults of
// one kind while ignoring others that the same change may cause.
std::vector<std::string> Matching(const std::vector<std::string>& faults, const char* what) {
    std::vector<std::string> out;
    for (const std::string& f : faults)
        if (f.find(what) != std::string::npos) out.push_back(f);
    return out;
}

// The faults of the dialog on each of its tab groups' tabs (the first tab when it has none).
std::vector<std::string> FaultsOnEachTab(ui::Dialog& d) {
    std::vector<ui::Item*> groups;
    ui::PreOrder(*d.root, [&](ui::Item& i) {
        if (i.kind == ui::Kind::TabGroup) groups.push_back(&i);
    });
    // This check covers the tab each group starts on, so the loop below skips that tab.
    std::vector<std::string> out = ui::CheckDialogLayout(d);
    // One group is varied at a time while the others stay on their starting tab. Two groups with 3
    // and 2 visible tabs need 1 + 2 + 1 = 4 checks, not the 6 of all combinations.
    for (ui::Item* g : groups) {
        ui::Item* first = g->selectedTab;
        for (auto& t : g->children) {
            // A hidden tab is skipped because the user cannot choose it, and a child that is not a
            // tab has no page to show.
            if (t->kind != ui::Kind::Tab || !t->visible || t.get() == first) continue;
            g->selectedTab = t.get();
            for (const std::string& f : ui::CheckDialogLayout(d))
                out.push_back("tab \"" + ui::ToUtf8(t->text) + "\": " + f);
        }
        // Puts the starting tab back, so the next group is checked against the same state and the
        // dialog leaves this function as it came.
        g->selectedTab = first;
    }
    return out;
}

TEST(DialogLayout, EveryShippedDialogOnEachTabInBothForms) {
    Suites s = Boot();
    tarv::host::os::ResourceManager::Get().SetPluginBundle(SourceBundle().string());
    std::vector<int32_t> ids;
    // The file name without its extension is the resource number. std::stoi throws when it does
    // not begin with one, so a dialog file in this folder has to be named by its number.
    for (const auto& e : fs::directory_iterator(SourceBundle() / "Resources" / "dialogs"))
        if (e.path().extension() == ".evdr") ids.push_back(std::stoi(e.path().stem().string()));
    // A directory is listed in no particular order; sorting keeps the order of reported faults the
    // same from run to run.
    std::sort(ids.begin(), ids.end());
    // Without this, a wrong path or an empty folder would let the test pass with nothing checked.
    ASSERT_GT(ids.size(), 50u);
    for (int32_t id : ids) {
        // The last argument of CreateDialog chooses between the two toolkits' forms of the same
        // resource.
        for (bool converted : {false, true}) {
            SCOPED_TRACE("resource " + std::to_string(id) + (converted ? " converted" : ""));
            ui::Dialog* d =
                ui::CreateDialog(s.ref, "rtkShipped", id, 0, nullptr, nullptr, converted);
            ASSERT_NE(d, nullptr);
            const std::vector<std::string> faults = FaultsOnEachTab(*d);
            EXPECT_TRUE(faults.empty()) << Joined(faults);
            ui::DestroyDialog(*d);
        }
    }
}

// A small dialog, then one change to its items, and the fault the check names.
TEST(DialogLayout, EachRuleFindsItsFault) {
    // Item ids are four characters, so a shorter one such as 'grp ' is padded with a space, here
    // and in the lookups. The buttons from ok_cancel() are found by the numbers 1 for OK and 2 for
    // Cancel.
    const char* const kText =
        "dialog(name: 'Check'){ static_text(item_id: 'note', name: 'A note.', width: 200);"
        " cluster(item_id: 'grp ', name: 'Group'){ check_box(item_id: 'chk1', name: 'Tick');"
        " button(item_id: 'push', name: 'Push'); }"
        " mclv(item_id: 'list'); edit_text(item_id: 'pass', password: true); ok_cancel(); }";
    // Each change works on a dialog that has just been laid out, and nothing lays it out again
    // before the check. The fault is a part of the expected message. It may be empty but not null,
    // since its first character is read.
    struct Case {
        const char* what;
        std::function<void(ui::Dialog&)> change;
        const char* fault; // empty: none
    } cases[] = {
        {"as laid out", [](ui::Dialog&) {}, ""},
        {"OK moved onto Cancel",
         [](ui::Dialog& d) {
             ui::Item& ok = *ui::FindItem(d, 1);
             // Window bounds are used instead of frames because a frame is relative to the item's
             // parent, and two items can have different parents.
             ui::SetWindowBounds(ok, ui::WindowBounds(*ui::FindItem(d, 2)));
         },
         "overlap: 1 \"OK\""},
        {"the note moved past the window",
         [](ui::Dialog& d) {
             ui::Item& n = *ui::FindItem(d, TarvFourCC("note"));
             // Moving the note right by the full width of the window puts it wholly outside,
             // wherever it stood before.
             n.frame = n.frame.Offset(d.root->frame.Width(), 0);
         },
         "outside: 'note' \"A note.\""},
        {"the check box moved out of its group",
         [](ui::Dialog& d) {
             ui::Item& c = *ui::FindItem(d, TarvFourCC("chk1"));
             // The first argument of Offset is the horizontal move, so this is 30 pixels straight
             // up.
             c.frame = c.frame.Offset(0, -30);
         },
         "reaches past its group 'grp '"},
        {"a long note in its one line",
         [](ui::Dialog& d) {
             // Just the text changes. The item keeps the frame that was laid out for "A note.",
             // 200 pixels wide and one line high.
             ui::FindItem(d, TarvFourCC("note"))->text =
                 u"A note long enough to need a second line in its item.";
         },
         "text: 'note'"},
        {"a long title on a small button",
         [](ui::Dialog& d) { ui::FindItem(d, TarvFourCC("push"))->text = u"Push a while longer"; },
         "text: 'push'"},
        {"a column narrower than its header",
         [](ui::Dialog& d) {
             // The title has 6 letters. At the 7 pixels a character that the row test below
             // measures, it needs 42, more than the 20 given.
             ui::FindItem(d, TarvFourCC("list"))->rows->columns.push_back({1, u"Status", 20});
         },
         "column: 'list' (",
        },
        {"columns wider than the list",
         [](ui::Dialog& d) {
             // Here the header fits its column; it is the total width that exceeds the list.
             ui::FindItem(d, TarvFourCC("list"))->rows->columns.push_back({1, u"Name", 400});
         },
         "its columns take 400 pixels"},
        {"what was typed is not written",
         [](ui::Dialog& d) {
             ui::Item& ok = *ui::FindItem(d, 1);
             ok.text = u"OK";
             ui::Item& secret = *ui::FindItem(d, TarvFourCC("pass"));
             // Covering OK with the password field makes the check report the field. The expected
             // message has an opening bracket right after the id, where other items show their
             // text in quotes, so the typed text stays out of the report.
             secret.text = u"secret-typed-7";
             ui::SetWindowBounds(secret, ui::WindowBounds(ok));
         },
         "overlap: 'pass' ("},
        {"a hidden group keeps its room",
         [](ui::Dialog& d) { ui::FindItem(d, TarvFourCC("grp "))->visible = false; },
         "empty: hidden 'grp '"},
        {"a hidden group whose room went to what lies below",
         [](ui::Dialog& d) {
             ui::Item& g = *ui::FindItem(d, TarvFourCC("grp "));
             g.visible = false;
             const ui::Rect room = ui::WindowBounds(g);
             // The distance from the top of the hidden group to the top of the list, that is, the
             // group's height plus the gap below it. With the group at 40 and the list at 110,
             // everything below moves up by 70.
             const int up = ui::WindowBounds(*ui::FindItem(d, TarvFourCC("list"))).top - room.top;
             for (int32_t id : {int32_t(TarvFourCC("list")), int32_t(TarvFourCC("pass")), 1, 2}) {
                 ui::Item& i = *ui::FindItem(d, id);
                 ui::SetWindowBounds(i, ui::WindowBounds(i).Offset(0, -up));
             }
             // The bounds are given as top, left, bottom, right. The window has to shrink by the
             // same amount, or the freed room would just move to its bottom edge.
             ui::SetDialogBounds(d, {d.bounds.top, d.bounds.left, d.bounds.bottom - up,
                                     d.bounds.right});
         },
         ""},
        {"a hidden last row keeps the window's room",
         [](ui::Dialog& d) {
             // Both buttons of the row have to be hidden; with one still visible the row would be
             // in use.
             for (int32_t id : {1, 2})
                 ui::FindItem(d, id)->visible = false;
         },
         "empty: hidden 1 \"OK\""},
        {"a hidden item is not judged",
         [](ui::Dialog& d) {
             ui::Item& n = *ui::FindItem(d, TarvFourCC("note"));
             // The same text is a fault in an earlier case where the note is visible. Hidden, it
             // is not measured, and the room this one line leaves is not reported either.
             n.text = u"A note long enough to need a second line in its item.";
             n.visible = false;
         },
         ""},
    };
    for (const Case& c : cases) {
        for (bool converted : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (converted ? " (converted)" : ""));
            // The host is booted and the dialog built anew for each case and form, so no change
            // carries over to the next.
            Suites s = Boot();
            s.AddText(200001, kText);
            ui::Dialog* d = ui::CreateDialog(s.ref, kTarvExpressViewResource, 200001, 0, nullptr,
                                             nullptr, converted);
            ASSERT_NE(d, nullptr);
            c.change(*d);
            const std::vector<std::string> faults = ui::CheckDialogLayout(*d);
            // Checked in all cases, not just the one that types a password, so no rule may quote
            // the typed text.
            for (const std::string& f : faults)
                EXPECT_EQ(f.find("secret-typed-7"), std::string::npos) << f;
            // A case without a fault demands an empty list. The others accept further faults
            // beside the named one, since one moved item can break several rules.
            if (!*c.fault) {
                EXPECT_TRUE(faults.empty()) << Joined(faults);
            } else {
                ASSERT_FALSE(faults.empty());
                EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
                    return f.find(c.fault) != std::string::npos;
                })) << Joined(faults);
            }
            ui::DestroyDialog(*d);
        }
    }
}

// A tabbed window, then one change, and the fault the check names: the window's size on
// another tab, a sentence that shows the placeholder beside a field with data, a button drawn
// in a pane that does not hold it, a pane on the window's edge, and two sentences run
// together.
TEST(DialogLayout, TabbedWindowRulesFindTheirFaults) {
    const char* const kText =
        "dialog(name: 'Props'){ static_text(item_id: 'head', name: 'Signed by Ada.', width: 300);"
        " tab_group(item_id: 'Tabs'){"
        "  tab(name: 'Summary'){ edit_text(item_id: 'name', readonly: true, width: 200); }"
        "  tab(name: 'Signer'){ static_text(item_id: 'line', name: 'The signer is known.',"
        "   width: 300); } }"
        " ok_cancel(); }";
    // Taking the id by const reference keeps the literal an array of known length for TarvFourCC;
    // as a plain pointer it would lose that length.
    auto item = [](ui::Dialog& d, const auto& id) -> ui::Item& {
        return *ui::FindItem(d, TarvFourCC(id));
    };
    // Counts the tabs from 0 in the order of the layout: 0 is 'Summary' and 1 is 'Signer'. It sets
    // the selection directly, without a click.
    auto choose = [](ui::Dialog& d, int index) {
        ui::Item& g = *ui::FindItem(d, TarvFourCC("Tabs"));
        g.selectedTab = g.children[index].get();
    };
    struct Case {
        const char* what;
        std::function<void(ui::Dialog&)> change; // after the first check, on the first tab
        const char* fault;                       // empty: none
    } cases[] = {
        {"the second tab chosen", [&](ui::Dialog& d) { choose(d, 1); }, ""},
        {"the window grown when the second tab is chosen",
         [&](ui::Dialog& d) {
             // The change of tab matters as much as the 40 pixels. The next case grows the window
             // by the same amount on the same tab and expects no fault.
             choose(d, 1);
             ui::SetDialogBounds(d, {d.bounds.top, d.bounds.left, d.bounds.bottom + 40,
                                     d.bounds.right});
         },
         "size: the window is "},
        {"the window grown on the same tab", [&](ui::Dialog& d) {
             ui::SetDialogBounds(d, {d.bounds.top, d.bounds.left, d.bounds.bottom + 40,
                                     d.bounds.right});
         }, ""},
        {"the header names the placeholder while the field shows the name",
         [&](ui::Dialog& d) {
             // The sentence carries the placeholder while the field beside it has a name, so the
             // two contradict each other. In the next case the field holds the placeholder too,
             // and they agree.
             item(d, "head").text = u"Signed by Not available.";
             item(d, "name").text = u"Ada Lovelace";
         },
         "placeholder: 'head'"},
        {"the header and the field both lack the name",
         [&](ui::Dialog& d) {
             item(d, "head").text = u"Signed by Not available.";
             item(d, "name").text = u"Not available";
         },
         ""},
        {"OK drawn on the tab's page",
         [&](ui::Dialog& d) {
             const ui::Rect g = ui::WindowBounds(item(d, "Tabs"));
             ui::Item& ok = *ui::FindItem(d, 1);
             const ui::Rect r = ui::WindowBounds(ok);
             // Keeps the button's size and puts it 4 pixels inside the lower right corner of the
             // tab group. With the group's bottom at 150 and a button 20 high, it runs from 126 to
             // 146. The button lies over the page but is not one of the group's items.
             ui::SetWindowBounds(ok, {g.bottom - 4 - r.Height(), g.right - 4 - r.Width(),
                                      g.bottom - 4, g.right - 4});
         },
         "pane: 1 \"OK\""},
        {"the tab group's frame on the window's bottom edge",
         [&](ui::Dialog& d) {
             ui::Item& g = item(d, "Tabs");
             const ui::Rect r = ui::WindowBounds(g);
             // Only the bottom edge moves. Window coordinates start at 0, so the height of the
             // root frame is also the position of the window's lower edge.
             ui::SetWindowBounds(g, {r.top, r.left, d.root->frame.Height(), r.right});
         },
         "runs to the edge of the window"},
        {"two sentences without a space",
         [&](ui::Dialog& d) {
             // The sentence stands on the second tab, so that tab has to be chosen for the text to
             // be on show.
             choose(d, 1);
             item(d, "line").text = u"It is self-signed.Problems";
         },
         "joined: 'line'"},
        {"a file name, a version and an abbreviation",
         [&](ui::Dialog& d) {
             choose(d, 1);
             // "Tarvix.Sibling" has a capital directly after a dot, just as two joined sentences
             // would, and must still pass.
             item(d, "line").text = u"a.pdf, v1.2, e.g. (Tarvix.Sibling).";
         },
         ""},
        {"a path whose file name has a capital after its dot",
         [&](ui::Dialog& d) {
             choose(d, 1);
             // The dot before "Hz3D1wxI7G" is followed by a capital as well, but inside a path it
             // does not end a sentence.
             item(d, "line").text = u"file/tmp/tmp.Hz3D1wxI7G/x.fdf";
         },
         ""},
    };
    for (const Case& c : cases) {
        for (bool converted : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (converted ? " (converted)" : ""));
            Suites s = Boot();
            s.AddText(200004, kText);
            ui::Dialog* d = ui::CreateDialog(s.ref, kTarvExpressViewResource, 200004, 0, nullptr,
                                             nullptr, converted);
            ASSERT_NE(d, nullptr);
            // More than a check of the starting state: the size rule compares the window with what
            // was seen on another tab, so without this first check it would have nothing to
            // compare with.
            const std::vector<std::string> first = ui::CheckDialogLayout(*d);
            EXPECT_TRUE(first.empty()) << Joined(first);
            c.change(*d);
            const std::vector<std::string> faults = ui::CheckDialogLayout(*d);
            // Unlike the test above, this one wants the named fault exactly once, so a rule that
            // reports the same thing twice fails too.
            if (!*c.fault)
                EXPECT_TRUE(faults.empty()) << Joined(faults);
            else
                EXPECT_EQ(Matching(faults, c.fault).size(), 1u) << Joined(faults);
            ui::DestroyDialog(*d);
        }
    }
}

// A page loaded into a tab that needs more than its group: the group grows, the buttons below
// it move down with it and the window keeps its margin, in both forms (the tab itself grows
// when the toolkit lays its pages out again).
TEST(DialogLayout, APageLargerThanItsTabGroupPushesWhatLiesBelow) {
    for (bool converted : {false, true}) {
        SCOPED_TRACE(converted ? "converted" : "classic");
        Suites s = Boot();
        s.AddText(200005, "dialog(name: 'Paged'){ tab_group(item_id: 'Tabs', width: 200, height: 80){"
                          " tab(name: 'One'){ } } ok_cancel(); }");
        ui::Dialog* d = ui::CreateDialog(s.ref, kTarvExpressViewResource, 200005, 0, nullptr,
                                         nullptr, converted);
        ASSERT_NE(d, nullptr);
        ui::Item& group = *ui::FindItem(*d, TarvFourCC("Tabs"));
        // Fills the empty tab of the finished dialog, so the sizes have to be worked out a second
        // time.
        ui::BuildInto(*group.children.front(),
                      ui::ParseLayout("dialog(){ static_text(item_id: 'page', name: 'Tall',"
                                      " width: 300, height: 200); }"));
        // Read after the page has been built in; bounds taken earlier would describe the old
        // layout.
        const ui::Rect g = ui::WindowBounds(group), ok = ui::WindowBounds(*ui::FindItem(*d, 1));
        // The sum is 240, of which 200 is the page's own text. The layout asked for a group just
        // 80 high, so it has to grow to at least three times that.
        EXPECT_GE(g.Height(), 24 + 8 + 200 + 8);
        EXPECT_GE(ok.top, g.bottom + 8);
        // The window must follow the moved parts: 10 pixels stay free below the buttons and, on
        // the next line, to the right of the group.
        EXPECT_EQ(d->root->frame.Height(), ok.bottom + 10);
        EXPECT_EQ(d->root->frame.Width(), g.right + 10);
        ui::DestroyDialog(*d);
    }
}

// Groups that only arrange their items are not shown: an item moved out of its row is judged
// against the window and the cluster around it, in both forms.
TEST(DialogLayout, ItemsAreJudgedAgainstTheGroupsTheUserSees) {
    for (bool converted : {false, true}) {
        SCOPED_TRACE(converted ? "converted" : "classic");
        Suites s = Boot();
        s.AddText(200002, "dialog(){ cluster(item_id: 'box ', name: 'Box'){ view(item_id: 'row ',"
                          " align_children: align_row){ static_text(item_id: 'a   ', name: 'A'); }"
                          " static_text(item_id: 'b   ', name: 'B', width: 100); } }");
        ui::Dialog* d = ui::CreateDialog(s.ref, kTarvExpressViewResource, 200002, 0, nullptr,
                                         nullptr, converted);
        ASSERT_NE(d, nullptr);
        ui::Item& a = *ui::FindItem(*d, TarvFourCC("a   "));
        // The cluster is wide enough for this move because its other text is 100 pixels wide.
        a.frame = a.frame.Offset(30, 0); // out of its row, still in its cluster
        std::vector<std::string> faults = ui::CheckDialogLayout(*d);
        EXPECT_TRUE(faults.empty()) << Joined(faults);
        const ui::Rect box = ui::WindowBounds(*ui::FindItem(*d, TarvFourCC("box ")));
        // Places the text 5 pixels above the top of the cluster, 16 high and 7 wide. These are
        // window coordinates, so the row in between does not matter.
        ui::SetWindowBounds(a, {box.top - 5, box.left + 2, box.top + 11, box.left + 9});
        faults = ui::CheckDialogLayout(*d);
        // The message has to name 'box ', the group the user sees, and not 'row ', which is the
        // item's direct parent.
        EXPECT_EQ(Matching(faults, "reaches past its group 'box '").size(), 1u) << Joined(faults);
        ui::DestroyDialog(*d);
    }
}

// A row that needs more than its column has: its filling text keeps what the row leaves and
// wraps; a text with a width of its own does not give it up.
TEST(DialogLayout, AFillingTextOfARowWrapsInTheRoomLeft) {
    Suites s = Boot();
    s.AddText(200003,
              "dialog(){ view(width: 200){ view(align_children: align_row, alignment: align_fill){"
              " static_text(item_id: 'lab ', name: 'Label:');"
              " static_text(item_id: 'long', name: 'a text too long for one line of this row',"
              " alignment: align_fill); } } }");
    ui::Dialog* d =
        ui::CreateDialog(s.ref, kTarvExpressViewResource, 200003, 0, nullptr, nullptr, false);
    ASSERT_NE(d, nullptr);
    const ui::Rect label = ui::WindowBounds(*ui::FindItem(*d, TarvFourCC("lab ")));
    const ui::Rect text = ui::WindowBounds(*ui::FindItem(*d, TarvFourCC("long")));
    // "Label:" has 6 characters of 7 pixels each, 42 in all. The label starts at 10 and ends at
    // 52, so after a gap of 8 the text begins at 60 and has 150 pixels up to 210.
    EXPECT_EQ(label.Width(), 6 * 7);
    EXPECT_EQ(text.left, label.right + 8);
    EXPECT_EQ(text.right, 10 + 200);
    // 40 characters need 280 pixels. A line of 150 holds 21 of them, so the text breaks after
    // "for" (19 characters) and the remaining 20 fit on the second line, each line being 16 high.
    EXPECT_EQ(text.Height(), 2 * 16); // 40 characters in 150 pixels
    // The column's 200 pixels with 10 on either side: the long text wraps instead of widening the
    // window.
    EXPECT_EQ(d->root->frame.Width(), 220);
    const std::vector<std::string> faults = ui::CheckDialogLayout(*d);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
    ui::DestroyDialog(*d);
}

// The lookup has two steps: an entry of the "TarvViewUserInterface" table is called, and it
// returns the table of procedures for one class of view.
TarvViewProcs Procs(unsigned entry) {
    return TarvEntry<TarvViewUI::ProcsProc>(Host::Get().Find("TarvViewUserInterface")->Hft(),
                                            entry)();
}
// The caller states the type F of the entry. It has to be the signature that belongs to this table
// and number, because nothing here checks it.
template <class F> F In(unsigned table, unsigned n) {
    return TarvViewEntry<F>(Procs(table), n);
}
// For the classes whose create procedure takes a parent and one number. Tables, trees and lists
// are created through their own signatures instead.
TarvView Make(unsigned table, unsigned n, TarvView parent) {
    return In<TarvView (*)(TarvView, int32_t)>(table, n)(parent, 0);
}
// Widens each char to one UTF-16 unit without decoding, so it is right for ASCII text only.
TarvText NewText(const std::string& s) {
    return tarv::host::text::NewText(std::u16string(s.begin(), s.end()));
}

// A console as the plug-in builds one, in a window of a given size: a column (spacing 3)
// holding a splitter - a tree at the side, a list in the upper pane, a scroll view below - and
// a row with a Close button.
struct Console {
    // The views ask for their texts through the callbacks below; these maps are what the callbacks
    // answer from.
    std::map<int32_t, std::string> labels;
    std::map<std::pair<TarvListRow, TarvListColumn>, std::string> cells;
    TarvView pane = nullptr, splitter = nullptr, tree = nullptr, list = nullptr;
    std::vector<TarvListColumn> columns;

    // Static, so that it can be passed as a plain function pointer; the Console comes back through
    // the client pointer. A node without an entry gets null instead of an empty text.
    static TarvText Label(int32_t node, void* client) {
        auto& l = static_cast<Console*>(client)->labels;
        return l.count(node) ? NewText(l.at(node)) : nullptr;
    }
    // Fills a text the caller supplies instead of returning one. A cell without an entry leaves
    // that text untouched.
    static void Cell(TarvView, TarvListRow row, TarvListColumn column, TarvText out, void* c) {
        auto& m = static_cast<Console*>(c)->cells;
        auto it = m.find({row, column});
        if (it != m.end())
            tarv::host::text::SetUnits(out, std::u16string(it->second.begin(), it->second.end()));
    }

    // The tree and the list are given this object's address, so a Console has to stay where it was
    // built while its views are in use. It needs a booted host, because it takes its tables from
    // there.
    Console(int width, int height) {
        using namespace TarvViewUI;
        pane = views::NewPane("console");
        // The order is top, left, bottom, right, so height comes before width: 800 by 500 becomes
        // {0, 0, 500, 800}.
        const TarvViewRect frame{0, 0, height, width};
        In<TarvViewBase::SetFrameProc>(kBaseProcs, TarvViewBase::kSetFrame)(pane, &frame);
        TarvView column = In<TarvViewTable::Create2Proc>(kTableProcs, TarvViewTable::kCreate2)(pane, 0);
        In<TarvViewShape::WordProc>(kContainerProcs, TarvViewContainer::kSpacing)(column, 3);
        splitter = Make(kSplitterProcs, TarvViewSplitter::kCreate, column);
        tree = In<TarvViewTree::CreateProc>(kTreeProcs, TarvViewTree::kCreate)(splitter, 0, 0);
        In<TarvViewTree::SetClientProc>(kTreeProcs, TarvViewTree::kSetClient)(tree, this);
        In<TarvViewTree::SetLabelProcProc>(kTreeProcs, TarvViewTree::kSetLabelProc)(tree, &Label);
        TarvView top = Make(kFlipProcs, TarvViewFlip::kCreate, splitter);
        TarvView scroll = Make(kScrollProcs, TarvViewScroll::kCreate, splitter);
        // The entry number decides which part of the splitter the child fills. Being created with
        // the splitter as parent is a separate step from being placed in one of its panes.
        auto set = [&](unsigned n, TarvView child) {
            In<TarvViewSplitter::SetPaneProc>(kSplitterProcs, n)(splitter, child);
        };
        set(TarvViewSplitter::kSetSide, tree);
        set(TarvViewSplitter::kSetUpper, top);
        set(TarvViewSplitter::kSetLower, scroll);
        TarvView frameTable =
            In<TarvViewTable::Create1Proc>(kTableProcs, TarvViewTable::kCreate1)(top, 0, 0);
        In<TarvViewShape::WordProc>(kContainerProcs, TarvViewContainer::kAlignAcross)(frameTable, 3);
        In<TarvViewShape::WordProc>(kContainerProcs, TarvViewContainer::kAlignDown)(frameTable, 3);
        list = In<TarvViewList::CreateProc>(kListBoxProcs, TarvViewList::kCreate)(frameTable, 0, 0);
        In<TarvViewList::SetCellTextProcProc>(kListBoxProcs, TarvViewList::kSetCellTextProc)(
            list, &Cell, this);
        TarvView row =
            In<TarvViewTable::Create1Proc>(kTableProcs, TarvViewTable::kCreate1)(column, 0, 0);
        // Relies on the margin entries having consecutive numbers from kMarginTop to kMarginRight,
        // and sets each to 20.
        for (unsigned m = TarvViewContainer::kMarginTop; m <= TarvViewContainer::kMarginRight; ++m)
            In<TarvViewShape::WordProc>(kContainerProcs, m)(row, 20);
        TarvView close = Make(kPushButtonProcs, TarvViewPushButton::kCreate, row);
        TarvText title = NewText("Close");
        In<TarvViewControl::SetTextProc>(kPushButtonProcs, 0)(close, title);
        tarv::host::text::DestroyText(title);
    }
    int32_t Node(int32_t parent, const std::string& label) {
        using namespace TarvViewUI;
        int32_t n = In<TarvViewTree::InsertChildProc>(kTreeProcs, TarvViewTree::kInsertChild)(
            tree, 1, parent);
        // The label can be stored only now, because the node's number comes from the insertion.
        // Callers pass 1 as the parent for entries at the top level.
        labels[n] = label;
        return n;
    }
    void Columns(const std::vector<std::string>& titles) {
        using namespace TarvViewUI;
        for (const std::string& t : titles) {
            TarvText text = NewText(t);
            // The first column has an entry of its own, with other arguments; each later one is
            // put after the last, which keeps the order of the titles. A second call would go on
            // from there.
            columns.push_back(
                columns.empty()
                    ? In<TarvViewList::AddFirstColumnProc>(kListBoxProcs,
                                                          TarvViewList::kAddFirstColumn)(list, text, 0)
                    : In<TarvViewList::AddColumnAfterProc>(kListBoxProcs,
                                                          TarvViewList::kAddColumnAfter)(
                          list, columns.back(), 0, text, 0));
            tarv::host::text::DestroyText(text);
        }
    }
    void Row(const std::vector<std::string>& texts) {
        using namespace TarvViewUI;
        TarvListRow r =
            In<TarvViewList::AppendRowProc>(kListBoxProcs, TarvViewList::kAppendRow)(list);
        // Cells are keyed by column, so Columns has to be called before Row. Texts beyond the last
        // column are dropped, and columns without a text stay empty.
        for (size_t c = 0; c < texts.size() && c < columns.size(); ++c)
            cells[{r, columns[c]}] = texts[c];
    }
    void Expand(int32_t node) {
        views::ExpandNode(tree, node, true);
    }
};


// The security console's window of 800 by 500: its panes fill it, the tree's labels and the
// list's columns are whole.
TEST(DialogLayout, AConsoleFillsItsWindowWithWholeLabelsAndColumns) {
    Boot();
    Console c(800, 500);
    const int32_t ids = c.Node(1, "Digital IDs");
    c.Node(ids, "Roaming ID Accounts");
    c.Node(ids, "Digital ID Files");
    c.Node(ids, "PKCS#11 Modules and Tokens");
    c.Node(1, "Time-Stamp Servers");
    // Opens the branch so that its three children, among them the longest label, are on show when
    // the layout is checked.
    c.Expand(ids);
    c.Columns({"Name", "Folder", "Status"});
    c.Row({"signer.p12", "/home/someone/.config/tarvix/Security", "Locked"});
    c.Row({"cora.p12", "/home/someone/.config/tarvix/Security", "Unlocked"});
    const std::vector<std::string> faults = views::CheckLayout(c.pane);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
    const std::string picture = views::Picture(c.pane);
    // The picture has to contain the label in full, so a shortened one would fail here.
    EXPECT_NE(picture.find("PKCS#11 Modules and Tokens"), std::string::npos);
    EXPECT_NE(picture.find("width=\"800\" height=\"500\""), std::string::npos);
}

TEST(DialogLayout, ViewsThatDoNotFitAreFound) {
    Boot();
    {
        SCOPED_TRACE("a label longer than the window");
        Console c(300, 300);
        // 60 characters at 7 pixels each come to 420, more than the whole 300-pixel window.
        c.Node(1, std::string(60, 'x'));
        EXPECT_EQ(Matching(views::CheckLayout(c.pane), "label: tree").size(), 1u);
    }
    {
        SCOPED_TRACE("columns whose headers need more than the list");
        Console c(400, 300);
        // The titles have 19, 20 and 19 characters. At 7 pixels each that is 406, more than the
        // window's 400 even before the tree takes its share.
        c.Columns({"A long first header", "A long second header", "A long third header"});
        // Only the presence of a fault is asked for here, since more than one column may be
        // reported.
        EXPECT_FALSE(Matching(views::CheckLayout(c.pane), "column: list").empty());
    }
    {
        SCOPED_TRACE("a window too small for its content");
        // The 20-pixel margins around the Close row already use up much of a window this small.
        Console c(120, 80);
        EXPECT_FALSE(Matching(views::CheckLayout(c.pane), "outside: ").empty());
    }
}

} // namespace
