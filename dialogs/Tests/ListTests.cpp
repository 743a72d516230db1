// Filling and selecting the three kinds of lists in a dialog created from a layout text.
#include "CHxText.h"
#include "DialogTestSupport.h"
#include "RtkLists.h"
#include "RtkUtils.h"
#include "TempResource.h"

using namespace dlgtest;

namespace {

// Item ids are four characters long, so the shorter ones are padded with a space, and lookups must
// use the padded form.
constexpr const char* kText =
    "dialog(name: 'Lists') {"
    " list_box(item_id: 'one ');"
    " list_box(item_id: 'many', multiple: true);"
    " popup(item_id: 'pop ') { entry(name: 'Alpha'); entry(name: 'Beta'); }"
    " text_edit_popup(item_id: 'tep ');"
    " ok(); }";

struct Lists : CreatedDialogTest {
    Lists() : CreatedDialogTest(kText) {}
    // The order fixes the indexes used below: Red is 0, Green 1 and Blue 2.
    void Fill(TarvRtkItem item) {
        for (const char* s : {"Red", "Green", "Blue"}) {
            CHxText t(s, 0);
            ASSERT_NE(AppendRtkListEntry(item, t.Text(), false, 0), nullptr);
        }
    }
    int32_t SelectedCount(TarvRtkItem item) {
        TarvRtkList list = SuiteEntry<TarvRtkItemSuite::GetListProc>(
            GetRtkItemSuite(), TarvRtkItemSuite::kGetList)(item);
        return SuiteEntry<TarvRtkListSuite::SelectedCountProc>(
            GetRtkListSuite(), TarvRtkListSuite::kSelectedCount)(list);
    }
};

TEST_F(Lists, KindsFollowTheTypeName) {
    EXPECT_EQ(GetRtkListKind(Item("one ")), kRtkListBox);
    EXPECT_EQ(GetRtkListKind(Item("pop ")), kRtkPopup);
    EXPECT_EQ(GetRtkListKind(Item("tep ")), kRtkTextEditPopup);
    // Item 1 is the ok button, which is no list at all; a popup is the answer for such types.
    EXPECT_EQ(GetRtkListKind(RtkItemByID(d, 1)), kRtkPopup); // a name outside the table
}

TEST_F(Lists, SingleSelectionReplacesAndMultipleKeeps) {
    for (const char* code : {"one ", "many"}) {
        // TarvFourCC takes an array of five characters, but the loop variable has decayed to a
        // pointer. The cast holds because both literals are four characters and a terminator.
        TarvRtkItem item = RtkItemByID(d, TarvFourCC(*reinterpret_cast<const char(*)[5]>(code)));
        Fill(item);
        SelectRtkListEntryByText(item, u"Green");
        SelectRtkListEntryByText(item, u"Blue");
        bool multiple = std::string(code) == "many";
        EXPECT_EQ(SelectedCount(item), multiple ? 2 : 1) << code;
        SelectRtkListEntryByText(item, u"Purple"); // no match: nothing changes
        EXPECT_EQ(SelectedCount(item), multiple ? 2 : 1) << code;
        // With several entries selected the first index is answered: Green and Blue give 1. In the
        // single list Blue has replaced Green, which gives 2.
        EXPECT_EQ(GetSelectedRtkEntryIndex(item), multiple ? 1 : 2) << code;
        ClearRtkListItem(item);
        // -1 means that nothing is selected; the cleared list has no entries left.
        EXPECT_EQ(GetSelectedRtkEntryIndex(item), -1);
    }
}

TEST_F(Lists, APopupShowsTheEntryChosenByText) {
    TarvRtkItem pop = Item("pop ");
    // A popup starts with its first entry selected, before any call selects one.
    EXPECT_EQ(GetSelectedRtkEntryIndex(pop), 0);
    SelectRtkListEntryByText(pop, u"Beta");
    EXPECT_EQ(GetSelectedRtkEntryIndex(pop), 1);
    EXPECT_EQ(GetRtkEntryUnits(GetSelectedRtkEntry(pop)), u"Beta");
    EXPECT_EQ(AppendRtkListEntry(RtkItemByID(d, 1), nullptr, false, 0), nullptr); // no list
}

} // namespace
