// Filling and selecting the three kinds of lists in a dialog created from a layout text.
#include "CHxText.h"
#include "DialogTestSupport.h"
#include "RtkLists.h"
#include "RtkUtils.h"
#include "TempResource.h"

#include "HostTestDialogs.h"

#include <tuple>
#include <vector>

using namespace dlgtest;

namespace {

constexpr const char* kText =
    "dialog(name: 'Lists') {"
    " list_box(item_id: 'one ');"
    " list_box(item_id: 'many', multiple: true);"
    " popup(item_id: 'pop ') { entry(name: 'Alpha'); entry(name: 'Beta'); }"
    " text_edit_popup(item_id: 'tep ');"
    " view(item_id: 'grp ') { static_text(item_id: 'name', name: 'Z\u00fcrich'); }"
    " ok(); }";

struct Lists : CreatedDialogTest {
    Lists() : CreatedDialogTest(kText) {}
    void Fill(TarvRtkItem item) {
        for (const char* s : {"Red", "Green", "Blue"}) {
            CHxText t(s, TextEncoding::PDFText);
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
    EXPECT_EQ(GetRtkListKind(RtkItemByID(d, 1)), kRtkPopup); // a name outside the table
}

TEST_F(Lists, SingleSelectionReplacesAndMultipleKeeps) {
    for (const char* code : {"one ", "many"}) {
        TarvRtkItem item = RtkItemByID(d, TarvFourCC(*reinterpret_cast<const char(*)[5]>(code)));
        Fill(item);
        SelectRtkListEntryByText(item, u"Green");
        SelectRtkListEntryByText(item, u"Blue");
        bool multiple = std::string(code) == "many";
        EXPECT_EQ(SelectedCount(item), multiple ? 2 : 1) << code;
        SelectRtkListEntryByText(item, u"Purple"); // no match: nothing changes
        EXPECT_EQ(SelectedCount(item), multiple ? 2 : 1) << code;
        EXPECT_EQ(GetSelectedRtkEntryIndex(item), multiple ? 1 : 2) << code;
        ClearRtkListItem(item);
        EXPECT_EQ(GetSelectedRtkEntryIndex(item), -1);
    }
}

TEST_F(Lists, APopupShowsTheEntryChosenByText) {
    TarvRtkItem pop = Item("pop ");
    EXPECT_EQ(GetSelectedRtkEntryIndex(pop), 0);
    SelectRtkListEntryByText(pop, u"Beta");
    EXPECT_EQ(GetSelectedRtkEntryIndex(pop), 1);
    EXPECT_EQ(GetRtkEntryUnits(GetSelectedRtkEntry(pop)), u"Beta");
    EXPECT_EQ(AppendRtkListEntry(RtkItemByID(d, 1), nullptr, false, 0), nullptr); // no list
}

// Texts read into host texts.

TEST_F(Lists, ItemAndEntryTextsAsHostTexts) {
    CHxText held("kept", TextEncoding::PDFText);
    GetRtkItemText(Item("many"), held.Text()); // an item without text empties it
    EXPECT_EQ(UnitsOfText(held.Text()), u"");

    SetRtkItemUnits(Item("name"), u"Z\u00fcrich \u20ac");
    TarvText made = NewTextFromRtkItem(Item("name"));
    EXPECT_EQ(UnitsOfText(made), u"Z\u00fcrich \u20ac");
    CHxText::Adopt(made); // destroyed here

    Fill(Item("one "));
    TarvRtkEntry green = GetSelectedRtkEntry(Item("one "));
    EXPECT_EQ(green, nullptr);
    SelectRtkListEntryByText(Item("one "), u"Green");
    green = GetSelectedRtkEntry(Item("one "));
    CHxText renamed("Lime", TextEncoding::PDFText);
    SetRtkEntryText(green, renamed.Text());
    made = NewTextFromRtkEntry(green);
    EXPECT_EQ(UnitsOfText(made), u"Lime");
    CHxText::Adopt(made);
    GetRtkEntryText(green, held.Text());
    EXPECT_EQ(UnitsOfText(held.Text()), u"Lime");
    SetRtkEntryText(green, nullptr);
    EXPECT_EQ(GetRtkEntryUnits(green), u"");
}

TEST_F(Lists, TheSelectedTextOfEachKind) {
    // (item, entry to choose or none, the text read)
    const std::vector<std::tuple<const char*, std::u16string, std::u16string>> cases = {
        {"one ", u"", u"before"},                             // nothing selected: unchanged
        {"one ", u"Blue", u"Blue"}, {"pop ", u"", u"before"}, // refilled: no entry shown
        {"pop ", u"Beta", u"Beta"}, {"tep ", u"", u"typed"},  // nothing chosen: the typed text
    };
    for (auto& [code, choose, expected] : cases) {
        TarvRtkItem item = RtkItemByID(d, TarvFourCC(*reinterpret_cast<const char(*)[5]>(code)));
        ClearRtkListItem(item);
        if (std::string(code) == "pop ") {
            for (const char* e : {"Alpha", "Beta"}) {
                CHxText t(e, TextEncoding::PDFText);
                AppendRtkListEntry(item, t.Text(), false, 0);
            }
        } else if (std::string(code) == "one ") {
            Fill(item);
        }
        if (!choose.empty()) SelectRtkListEntryByText(item, choose);
        if (std::string(code) == "tep ") SetRtkItemUnits(item, u"typed");
        CHxText text("before", TextEncoding::PDFText);
        GetSelectedRtkItemText(item, text.Text());
        EXPECT_EQ(UnitsOfText(text.Text()), expected) << code;
    }
}

TEST_F(Lists, TheRootOfAConvertedItemAndTheTitleFromTheStringTable) {
    TarvNukItem name = NukItemOfRtk(Item("name"));
    ASSERT_NE(name, nullptr);
    TarvNukItem root = GetRootNukItem(name);
    EXPECT_EQ(SuiteEntry<TarvNukItemSuite::GetParentProc>(GetNukItemSuite(),
                                                          TarvNukItemSuite::kGetParent)(root),
              nullptr);
    EXPECT_NE(root, name);
    EXPECT_EQ(GetRootNukItem(root), root);
    EXPECT_EQ(GetRootNukItem(NukItemOfRtk(Item("grp "))), root);
    EXPECT_EQ(GetRootNukItem(nullptr), nullptr);

    SetRtkDialogTextFromResource(d, 931);
    EXPECT_EQ(tarv::host::ui::DialogOf(d).title, u"Issuer");
}

} // namespace
