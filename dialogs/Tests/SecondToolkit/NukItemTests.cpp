// The second toolkit's item wrappers over a converted dialog made from a layout text: each
// wrapper's own handle, the property tables asked for once, panes, tabs and tab groups, the
// item calls, pictures and the event information.
#include "DialogTestSupport.h"
#include "IconDrawer.h"
#include "NukItems.h"
#include "NukUtils.h"

#include "HostTestDialogs.h"

#include <string>
#include <vector>

using namespace dlgtest;
using tarv::host::Host;

namespace {

// Exercises the item wrappers on a dialog with a group, tabs, a picture and a picture button. A
// wrapper is built from a dialog-manager item, from its converted counterpart or from a more
// specific handle such as a pane, and must reach the same objects each way. Changes made through a
// wrapper are mostly checked from another side: the dialog manager's calls, the host's own item
// records or its call log. Most tests end by asking the fixture for failures, expecting an empty
// text.
constexpr const char* kText = "dialog(name: 'Nuk') {"
                              " view(item_id: 'grp ') {"
                              "  static_text(item_id: 'one ', name: 'One');"
                              "  static_text(item_id: 'two ', name: 'Two'); }"
                              " tab_group(item_id: 'tabs') {"
                              "  tab(name: 'First') { static_text(item_id: 'in1 ', name: 'a'); }"
                              "  tab(name: 'Second') { static_text(item_id: 'in2 ', name: 'b'); }"
                              " }"
                              " picture(item_id: 'pict', width: 40, height: 30);"
                              " picture_button(item_id: 'pbtn');"
                              " ok(); }";

size_t Calls(const char* suite, unsigned entry) {
    return Host::Get().CallsTo(suite, entry).size();
}

struct NukItems : CreatedDialogTest {
    NukItems() : CreatedDialogTest(kText) {}
    // Takes exactly four characters and the terminator, which is why the shorter codes are padded
    // with a blank, as in "one ".
    TarvNukItem Nuk(const char (&code)[5]) { return NukItemOfRtk(Item(code)); }
};

TEST_F(NukItems, ManyWrappersAskForEachPropertyTableOnce) {
    // Five kinds of wrapper built in three rounds would show up as repeated requests in the log if
    // each object, or each class, fetched the tables for itself.
    for (int i = 0; i < 3; ++i) {
        CNukItem item(Item("one "));
        CNukPane pane(Item("grp "));
        CNukTabGroup group(Item("tabs"));
        CNukPictureStatic picture(Item("pict"));
        CNukPicturePushButton button(Item("pbtn"));
        item.setTitle(u"Renamed");
        // The title is already "Renamed", yet the width stays at 3 characters times 7, or 21: a
        // new title does not lay the item out again. Seven characters would need 49.
        TarvRtkRect r = item.getRect(true);
        EXPECT_EQ(r.right - r.left, 21); // "One", laid out at 7 pixels a character
    }
    NukSetTitle(Nuk("two "), u"Too"); // the helpers use the same tables
    EXPECT_EQ(NukRect(Nuk("two "), 1).bottom - NukRect(Nuk("two "), 1).top, 16);
    EXPECT_EQ(Host::Get().CallsTo("Nuk VisualObject Suite", 0),
              std::vector<std::string>{"(ptr, 0x1, 0x4)"});
    EXPECT_EQ(Host::Get().CallsTo("Nuk Item Suite", 2),
              std::vector<std::string>{"(ptr, 0x1, 0x8)"});
    const TarvNukProperty* p = CNukVisualObject::properties();
    EXPECT_NE(p[0], 0u);
    EXPECT_NE(p[1], p[2]);
    // Read back through the dialog manager, which shows that the titles set through the second
    // toolkit reached the same items.
    EXPECT_EQ(GetRtkItemUnits(Item("one ")), u"Renamed");
    EXPECT_EQ(GetRtkItemUnits(Item("two ")), u"Too");
}

TEST_F(NukItems, EachWrapperTakesItsOwnHandleAndNoneFromAnItemOfAnotherKind) {
    // A row has at most one true, and the plain text has none: a wrapper of the wrong kind still
    // gets an item but must keep its own handle null.
    struct Case {
        const char* code;
        bool pane, group, picture, button;
    } cases[] = {
        {"grp ", true, false, false, false},
        {"tabs", false, true, false, false},
        {"pict", false, false, true, false},
        {"pbtn", false, false, false, true},
        {"one ", false, false, false, false},
    };
    for (auto& c : cases) {
        // The table holds plain pointers while TarvFourCC wants an array of five characters. The
        // cast relies on each code being four characters and a terminator, so new rows must keep
        // to that.
        TarvRtkItem item = RtkItemByID(d, TarvFourCC(*reinterpret_cast<const char(*)[5]>(c.code)));
        EXPECT_EQ(CNukPane(item).pane() != nullptr, c.pane) << c.code;
        EXPECT_EQ(CNukTabGroup(item).tabGroup() != nullptr, c.group) << c.code;
        EXPECT_EQ(CNukPictureStatic(item).picture() != nullptr, c.picture) << c.code;
        EXPECT_EQ(CNukPicturePushButton(item).button() != nullptr, c.button) << c.code;
        // From the dialog-manager item or from its counterpart: the same objects.
        CNukItem a(item), b(NukItemOfRtk(item));
        EXPECT_EQ(a.item(), b.item()) << c.code;
        EXPECT_EQ(a.visual(), b.visual()) << c.code;
        EXPECT_NE(a.visual(), nullptr) << c.code;
    }
    // The cast picks the constructor, because a pane can also be built from other handle types and
    // a bare nullptr would not say which.
    CNukPane none(static_cast<TarvRtkItem>(nullptr));
    EXPECT_EQ(none.item(), nullptr);
    EXPECT_EQ(none.pane(), nullptr);
    EXPECT_EQ(none.setStyle(18), -1) << "no pane: no style";
    CNukPicturePushButton copy = CNukPicturePushButton(Item("pbtn"));
    EXPECT_EQ(copy.button(), CNukPicturePushButton(Item("pbtn")).button());
    EXPECT_EQ(Failures(), "");
}

TEST_F(NukItems, PanesTabsAndTabGroups) {
    CNukPane group(Item("grp "));
    // Goes the other way, from the pane's handle back to the item and visual object it belongs to.
    CNukPane fromPane(group.pane());
    EXPECT_EQ(group.setStyle(18), 0);
    EXPECT_EQ(fromPane.item(), group.item());
    EXPECT_EQ(fromPane.visual(), group.visual());

    CNukTabGroup tabs(Item("tabs"));
    TarvNukTab first = nullptr;
    ASSERT_EQ(tabs.selected(&first), 0);
    CNukTab shown(first);
    EXPECT_NE(shown.pane(), nullptr);
    EXPECT_EQ(shown.parent(), tabs.item());
    // The layout puts one text in each tab, so the first tab, selected at the start, has just "in1
    // " as its child.
    EXPECT_EQ(shown.childCount(), 1);
    EXPECT_EQ(shown.childAt(0), Nuk("in1 "));

    // The count before the addition is also the index at which the new tab must appear, since tabs
    // are added at the end.
    int32_t before = tabs.childCount();
    CNukTab added = CNukTab::create(tabs);
    ASSERT_NE(added.tab(), nullptr);
    EXPECT_EQ(tabs.childCount(), before + 1);
    EXPECT_EQ(tabs.childAt(before), added.item());
    added.setTitle(u"Third");
    EXPECT_EQ(tabs.select(added.tab()), 0);
    TarvNukTab now = nullptr;
    EXPECT_EQ(tabs.selected(&now), 0);
    EXPECT_EQ(now, added.tab());
    // Read from the host's own record of the item, so the check does not depend on the wrapper
    // that set the title.
    EXPECT_EQ(tarv::host::ui::NukItemOf(added.item()).text, u"Third");
    EXPECT_EQ(Failures(), "");
}

TEST_F(NukItems, ItemsMoveBetweenParentsAndMeasureTexts) {
    CNukItem one(Item("one ")), group(Item("grp "));
    EXPECT_EQ(one.parent(), group.item());
    EXPECT_EQ(group.childCount(), 2);
    EXPECT_EQ(group.childAt(1), Nuk("two "));
    // With two children the valid indexes are 0 and 1; one past the end answers null.
    EXPECT_EQ(group.childAt(2), nullptr);

    TarvNukItem firstTab = CNukTabGroup(Item("tabs")).childAt(0);
    // Moving the text must change both sides: the group drops from 2 children to 1, and the tab,
    // which held "in1 ", goes from 1 to 2.
    ASSERT_EQ(one.reparent(firstTab), 0);
    EXPECT_EQ(one.parent(), firstTab);
    EXPECT_EQ(group.childCount(), 1);
    EXPECT_EQ(CNukItem(firstTab).childCount(), 2);

    // At 7 pixels a character "aaa bbb" is 49 wide. A width of 49 holds it on one line of 16,
    // while 30 has room for only one 21 pixel word at a time and gives two lines, 32. An empty
    // text has no lines and so no height.
    struct Case {
        const char16_t* text;
        int32_t width, height;
    } cases[] = {{u"aaa bbb", 30, 32}, {u"aaa bbb", 49, 16}, {u"", 100, 0}};
    for (auto& c : cases) {
        // Starts at a value no measurement gives, so a call that left it unset would fail the
        // comparison.
        int32_t height = -1;
        EXPECT_EQ(one.measureText(c.text, c.width, &height), 0);
        EXPECT_EQ(height, c.height) << c.width;
    }
    EXPECT_EQ(Failures(), "");
}

// A handler that reads its event through the event wrapper.
struct Seen {
    int32_t kind = 0;
    TarvNukItem item = nullptr;
    void* data = nullptr;
    int32_t context = -1;
    // Static, so it can be registered as a plain function. The Seen object travels as the client
    // data, which therefore has to be read before anything can be recorded.
    static void Proc(TarvNukEvent e) {
        CNukEventInfo info(e);
        void* data = nullptr;
        info.clientData(&data);
        Seen* self = static_cast<Seen*>(data);
        self->kind = info.kind();
        self->item = info.item();
        self->data = data;
        TarvRtkPort port = nullptr;
        // Keeps the call's status, not the context: 0 for a draw event, something else for an
        // event that has no context to give.
        self->context = info.drawingContext(&port);
        // Completing the event is what makes FireEvent answer false in the test below; without a
        // handler to do so it answers true.
        info.complete(0);
    }
};

TEST_F(NukItems, HandlersComeAndGoAndTheEventSaysWhatHappened) {
    CNukItem one(Item("one "));
    // The registration holds this object's address, so the object must stay alive until the
    // handler is removed.
    Seen seen;
    TarvNukRegistration reg = 0;
    ASSERT_EQ(one.addHandler(kTarvNukEventClick, &Seen::Proc, &seen, &reg), 0);
    EXPECT_NE(reg, 0u);
    auto& shown = tarv::host::ui::ItemOf(Item("one "));
    EXPECT_FALSE(tarv::host::ui::FireEvent(shown, kTarvNukEventClick)); // completed
    EXPECT_EQ(seen.kind, kTarvNukEventClick);
    EXPECT_EQ(seen.item, one.item());
    EXPECT_EQ(seen.data, &seen);
    EXPECT_NE(seen.context, 0); // a click has no drawing context
    EXPECT_EQ(one.removeHandler(reg), 0);
    EXPECT_NE(one.removeHandler(reg), 0); // gone already
    EXPECT_TRUE(tarv::host::ui::FireEvent(shown, kTarvNukEventClick));

    CNukPictureStatic picture(Item("pict"));
    Seen drawn;
    ASSERT_EQ(picture.addDrawHandler(kTarvNukEventDraw, &Seen::Proc, &drawn, &reg), 0);
    // The draw event is fired with a port, unlike the click above, and that lets the handler's
    // request for a drawing context succeed.
    tarv::host::ui::Port port;
    tarv::host::ui::FireEvent(tarv::host::ui::ItemOf(Item("pict")), kTarvNukEventDraw, &port);
    EXPECT_EQ(drawn.kind, kTarvNukEventDraw);
    EXPECT_EQ(drawn.context, 0);
    EXPECT_EQ(picture.removeDrawHandler(reg), 0);
    EXPECT_EQ(Failures(), "");
}

TEST_F(NukItems, PicturesAndPictureButtonsShowTheirIcon) {
    TarvRtkIcon icon = HostIconByName("A_Alert2_Lg_N.png");
    CNukPictureStatic picture(Item("pict"));
    CNukPicturePushButton button(Item("pbtn"));
    EXPECT_EQ(picture.setOffscreen(1, 40, 30, 24), 0);
    // A negative width must be refused with an error status; the same call with 40 is accepted
    // just before.
    EXPECT_NE(picture.setOffscreen(1, -1, 30, 24), 0);
    EXPECT_EQ(button.setOffscreen(2, 32, 32, 32), 0);
    EXPECT_EQ(picture.setIcon(icon), 0);
    EXPECT_EQ(button.setIcon(icon), 0);
    EXPECT_EQ(picture.setAutoDraw(), 0);
    EXPECT_EQ(button.setAutoDraw(), 0);
    picture.invalidate();
    button.invalidate(0);
    EXPECT_EQ(tarv::host::ui::ItemOf(Item("pict")).icon, icon);
    EXPECT_EQ(tarv::host::ui::ItemOf(Item("pbtn")).icon, icon);
    // The log shows the argument handed to the button's invalidate, while for the picture,
    // invalidated without one, only the number of calls is checked.
    EXPECT_EQ(Host::Get().CallsTo("Nuk PicturePushButton Suite", 12),
              std::vector<std::string>{"(ptr, 0x0)"});
    EXPECT_EQ(Calls("Nuk PictureStatic Suite", 10), 1u);
    EXPECT_EQ(picture.setIcon(nullptr), 0); // no picture
    EXPECT_EQ(tarv::host::ui::ItemOf(Item("pict")).icon, nullptr);
    EXPECT_EQ(Failures(), "");
}

} // namespace
