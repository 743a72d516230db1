// A text item grows or shrinks to its text and the items below it follow.
#include "CHxText.h"
#include "DialogTestSupport.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "TempResource.h"

using namespace dlgtest;

namespace {

// Checks, on dialogs that are created but never run, that changing or hiding an item moves what
// lies below it. The tests record bounds first, make the change, then compare differences, so they
// don't depend on where the layout places the items. One fixture has a flat column for text
// fitting, the other a titled cluster for hiding whole sections and single rows.
constexpr const char* kText = "dialog(name: 'Fit') {"
                              " static_text(item_id: 'mesg', name: 'short', width: 140);"
                              " button(item_id: 'btn1', name: 'Go');"
                              " button(item_id: 'btn2', name: 'Stay'); }";

struct TextFit : CreatedDialogTest {
    TextFit() : CreatedDialogTest(kText) {}
    // The array reference accepts only four characters plus the terminator, so a shorter code has
    // to be padded, as 'box ' is further down.
    int16_t Top(const char (&code)[5]) { return GetRtkItemBounds(Item(code)).top; }
};

TEST_F(TextFit, GrowingMovesTheItemsBelowButNotTheExcluded) {
    int16_t go = Top("btn1"), stay = Top("btn2");
    // 20 characters a line at 140 pixels: three lines of 16.
    CHxText longer("one two three four five six seven eight nine ten eleven",
                   TextEncoding::PDFText);
    SetRtkItemTextAndFit(Item("mesg"), longer.Text(), {TarvFourCC("btn2")}, false, true);
    TarvRtkRect m = GetRtkItemBounds(Item("mesg"));
    // The words wrap as 18, 20 and 15 characters, so three lines of 16 make 48. The item had one
    // line before, hence the 32 by which btn1 moves.
    EXPECT_EQ(m.bottom - m.top, 48);
    EXPECT_EQ(Top("btn1"), go + 32);
    EXPECT_EQ(Top("btn2"), stay);
    // Wrapping is only a matter of display: the stored text gets no line breaks.
    EXPECT_EQ(GetRtkItemUnits(Item("mesg")),
              u"one two three four five six seven eight nine ten eleven");
}

TEST_F(TextFit, ShrinkingNeedsPermissionAndAnEmptyTextClosesTheGap) {
    int16_t mesgTop = Top("mesg"), go = Top("btn1");
    CHxText none("", TextEncoding::PDFText);
    SetRtkItemTextAndFit(Item("mesg"), none.Text(), {}, false, false);
    EXPECT_EQ(Top("btn1"), go); // not allowed to shrink: only the text changes
    // The text is already empty from the call before, so this also shows that fitting goes by the
    // room the item still takes, not by a change of text.
    SetRtkItemTextAndFit(Item("mesg"), none.Text(), {}, true, false);
    EXPECT_EQ(Top("btn1"), mesgTop); // the button takes the hidden text's place
}


// Sections of a column: a titled cluster of two rows, then a box, then a button.
constexpr const char* kSections = "dialog(name: 'Sections') {"
                                  " cluster(item_id: 'sect', name: 'Section') {"
                                  "  static_text(item_id: 'row1', name: 'First', width: 140);"
                                  "  edit_text(item_id: 'row2', width: 140); }"
                                  " check_box(item_id: 'box ', name: 'Tick');"
                                  " button(item_id: 'push', name: 'Go'); }";

struct HiddenRoom : CreatedDialogTest {
    HiddenRoom() : CreatedDialogTest(kSections) {}
    TarvRtkRect Bounds(const char (&code)[5]) { return GetRtkItemBounds(Item(code)); }
    TarvRtkRect DialogBounds() {
        TarvRtkRect b{};
        SuiteEntry<TarvRtkDialogSuite::GetBoundsProc>(GetRtkDialogSuite(),
                                                      TarvRtkDialogSuite::kGetBounds)(d, &b);
        return b;
    }
    static int Height(const TarvRtkRect& r) { return r.bottom - r.top; }
};

TEST_F(HiddenRoom, AHiddenSectionGivesItsRoomToWhatLiesBelowAndTheWindowShrinks) {
    const TarvRtkRect sect = Bounds("sect"), box = Bounds("box "), push = Bounds("push");
    const TarvRtkRect window = DialogBounds();
    // The room is measured from the section's top to the top of the next item, so it includes the
    // spacing between them and is more than the section's own height.
    const int32_t room = HideRtkItemsAndFit({Item("sect")}, {}, true);
    EXPECT_EQ(room, box.top - sect.top);
    EXPECT_EQ(Bounds("box ").top, sect.top);
    EXPECT_EQ(Bounds("push").top, push.top - room);
    EXPECT_EQ(Height(DialogBounds()), Height(window) - room);
    // Shown again, everything stands where it stood.
    ShowRtkItemsAndFit({Item("sect")}, room, {}, true);
    EXPECT_EQ(Bounds("box ").top, box.top);
    EXPECT_EQ(Bounds("push").top, push.top);
    EXPECT_EQ(Bounds("sect").bottom, sect.bottom);
    EXPECT_EQ(Height(DialogBounds()), Height(window));
}

TEST_F(HiddenRoom, ALastRowGivesUpItsRoomAndItsGroupKeepsItsMargin) {
    const TarvRtkRect sect = Bounds("sect"), row1 = Bounds("row1"), row2 = Bounds("row2");
    const TarvRtkRect box = Bounds("box ");
    const int32_t room = HideRtkItemsAndFit({Item("row2")}, {}, true);
    // No row follows row2 in its cluster, so the room runs to the cluster's bottom edge. If row2
    // spans 40 to 60 and the cluster ends at 70, the room is 30 and the cluster then ends at 40.
    EXPECT_EQ(room, sect.bottom - row2.top);
    EXPECT_EQ(Bounds("sect").bottom, row2.top);
    // The margin that was under row2 is now under row1: with row1 ending at 30 in the same
    // example, it is 10 before and after.
    EXPECT_EQ(Bounds("sect").bottom - Bounds("row1").bottom, sect.bottom - row2.bottom);
    EXPECT_EQ(Bounds("row1").top, row1.top);
    EXPECT_EQ(Bounds("box ").top, box.top - room);
    EXPECT_EQ(Height(Bounds("row2")), Height(row2)); // what hides keeps its size
}

} // namespace
