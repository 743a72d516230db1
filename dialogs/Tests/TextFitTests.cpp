// A text item grows or shrinks to its text and the items below it follow.
#include "CHxText.h"
#include "DialogTestSupport.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "TempResource.h"

using namespace dlgtest;

namespace {

constexpr const char* kText = "dialog(name: 'Fit') {"
                              " static_text(item_id: 'mesg', name: 'short', width: 140);"
                              " button(item_id: 'btn1', name: 'Go');"
                              " button(item_id: 'btn2', name: 'Stay'); }";

struct TextFit : CreatedDialogTest {
    TextFit() : CreatedDialogTest(kText) {}
    int16_t Top(const char (&code)[5]) { return GetRtkItemBounds(Item(code)).top; }
};

TEST_F(TextFit, GrowingMovesTheItemsBelowButNotTheExcluded) {
    int16_t go = Top("btn1"), stay = Top("btn2");
    // 20 characters a line at 140 pixels: three lines of 16.
    CHxText longer("one two three four five six seven eight nine ten eleven", 0);
    SetRtkItemTextAndFit(Item("mesg"), longer.Text(), {TarvFourCC("btn2")}, false, true);
    TarvRtkRect m = GetRtkItemBounds(Item("mesg"));
    EXPECT_EQ(m.bottom - m.top, 48);
    EXPECT_EQ(Top("btn1"), go + 32);
    EXPECT_EQ(Top("btn2"), stay);
    EXPECT_EQ(GetRtkItemUnits(Item("mesg")),
              u"one two three four five six seven eight nine ten eleven");
}

TEST_F(TextFit, ShrinkingNeedsPermissionAndAnEmptyTextClosesTheGap) {
    int16_t mesgTop = Top("mesg"), go = Top("btn1");
    CHxText none("", 0);
    SetRtkItemTextAndFit(Item("mesg"), none.Text(), {}, false, false);
    EXPECT_EQ(Top("btn1"), go); // not allowed to shrink: only the text changes
    SetRtkItemTextAndFit(Item("mesg"), none.Text(), {}, true, false);
    EXPECT_EQ(Top("btn1"), mesgTop); // the button takes the hidden text's place
}

} // namespace
