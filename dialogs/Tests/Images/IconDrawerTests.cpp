// The icon drawer on a picture item: its set-up calls, icons by name and bundle images, the
// drawing, the item going away, and the draw procedure of classic items.
#include "DialogTestSupport.h"
#include "IconDrawer.h"
#include "IconImages.h"

#include <TarvUiIcons.h>
#include <TarvUiViewer.h>

using namespace dlgtest;
using tarv::host::Host;

namespace {

constexpr const char* kLayout = "dialog(name: 'Icons') {"
                                " picture(item_id: 'icna', width: 32, height: 20);"
                                " button(item_id: 'btn1', name: 'Go'); }";
constexpr const char* kPictures = "Nuk PictureStatic Suite";

size_t Calls(const char* table, unsigned entry) {
    return Host::Get().CallsTo(table, entry).size();
}
size_t Draws() {
    return Calls("TarvViewUserInterface", TarvUiUserInterface::kDrawIcon);
}
size_t Repaints() {
    return Calls(kPictures, TarvNukPictureSuite::kInvalidate);
}

struct IconDrawer : CreatedDialogTest {
    IconDrawer() : CreatedDialogTest(kLayout) {}
    void SetUp() override {
        CreatedDialogTest::SetUp();
        ForgetIconImages();
    }
    void TearDown() override {
        ForgetIconImages();
        CreatedDialogTest::TearDown();
    }
    // Asks the picture item to draw, as the host does when it draws the dialog's picture;
    // answers what was drawn.
    std::vector<ui::DrawnIcon> Paint() {
        std::vector<ui::DrawnIcon> drawn;
        ui::Port port;
        port.sink = &drawn;
        ui::FireEvent(ui::ItemOf(Item("icna")), kTarvNukEventDraw, &port);
        return drawn;
    }
};

TEST_F(IconDrawer, ConfiguresThePictureAndRegistersBothHandlers) {
    CRtkIconDrawer drawer(Item("icna"));
    TarvRtkRect b = GetRtkItemBounds(Item("icna"));
    auto offscreen = Host::Get().CallsTo(kPictures, TarvNukPictureSuite::kSetOffscreen);
    ASSERT_EQ(offscreen.size(), 1u);
    char want[96];
    std::snprintf(want, sizeof want, ", 0x1, 0x%X, 0x%X, 0x18)", b.right - b.left + 1,
                  b.bottom - b.top + 1);
    EXPECT_NE(offscreen[0].find(want), std::string::npos) << offscreen[0];
    EXPECT_EQ(Calls(kPictures, TarvNukPictureSuite::kSetIcon), 1u);
    EXPECT_EQ(Calls(kPictures, TarvNukPictureSuite::kSetAutoDraw), 1u);
    EXPECT_EQ(Calls(kPictures, TarvNukPictureSuite::kAddDrawHandler), 1u);
    EXPECT_EQ(Calls("Nuk Item Suite", TarvNukItemSuite::kAddHandler), 1u);
}

TEST_F(IconDrawer, SameIconTwiceRepaintsOnce) {
    CRtkIconDrawer drawer(Item("icna"));
    TarvRtkIcon arrow = HostIconByName("C_Arrow_Sm_N.png");
    size_t before = Repaints();
    drawer.SetIcon(arrow, true);
    drawer.SetIcon(arrow, true);
    drawer.SetHostIcon("C_Arrow_Sm_N.png", true);
    EXPECT_EQ(Repaints(), before + 1);
    EXPECT_EQ(drawer.Icon(), arrow);
    // Without the redraw flag the icon changes and nothing is repainted.
    drawer.SetHostIcon("C_Other_Sm_N.png", false);
    EXPECT_EQ(Repaints(), before + 1);
    EXPECT_NE(drawer.Icon(), arrow);
}

// A bundle image is the icon LoadIconImage keeps for the name; a name without an image, like
// an empty host name, leaves the icon as it was.
TEST_F(IconDrawer, BundleImagesByName) {
    CRtkIconDrawer drawer(Item("icna"));
    drawer.SetBundleImage("A_Alert2_Lg_N.png", true);
    TarvRtkIcon alert = drawer.Icon();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert, LoadIconImage("A_Alert2_Lg_N.png"));
    EXPECT_EQ(ui::Resolve<ui::Icon>(alert, ui::ObjKind::Icon).images.size(), 1u);
    size_t repaints = Repaints();
    for (const char* none : {"Z_NotAnImage_Lg_N.png", "", static_cast<const char*>(nullptr)}) {
        drawer.SetBundleImage(none, true);
        EXPECT_EQ(drawer.Icon(), alert);
    }
    drawer.SetHostIcon("", true);
    EXPECT_EQ(drawer.Icon(), alert);
    EXPECT_EQ(Repaints(), repaints);
    EXPECT_EQ(Calls("TarvViewUserInterface", TarvUiIcons::kIconFromImages), 1u);
}

TEST_F(IconDrawer, PaintsOnlyOnceAnIconIsSet) {
    CRtkIconDrawer drawer(Item("icna"));
    EXPECT_TRUE(Paint().empty());
    EXPECT_EQ(Draws(), 0u);
    drawer.SetBundleImage("A_Secure_Lg_N.png", false);
    // The image is drawn where the item is.
    std::vector<ui::DrawnIcon> drawn = Paint();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].name, "image 24x24");
    TarvRtkRect b = GetRtkItemBounds(Item("icna"));
    EXPECT_EQ(drawn[0].rect.left, b.left);
    EXPECT_EQ(drawn[0].rect.top, b.top);
    EXPECT_EQ(drawn[0].rect.right, b.right);
    EXPECT_EQ(drawn[0].rect.bottom, b.bottom);
    // A failing icon drawing ends the paint quietly.
    Host::Get().FailEntry("TarvViewUserInterface", TarvUiUserInterface::kDrawIcon, 0x00800002);
    EXPECT_NO_THROW(Paint());
}

TEST_F(IconDrawer, AnItemGoneLeavesNoHandlerToRemove) {
    auto removals = [] {
        return Calls(kPictures, TarvNukPictureSuite::kRemoveDrawHandler) +
               Calls("Nuk Item Suite", TarvNukItemSuite::kRemoveHandler);
    };
    // A drawer whose item stays removes both handlers.
    { CRtkIconDrawer drawer(Item("icna")); }
    EXPECT_EQ(Calls(kPictures, TarvNukPictureSuite::kRemoveDrawHandler), 1u);
    EXPECT_EQ(Calls("Nuk Item Suite", TarvNukItemSuite::kRemoveHandler), 1u);
    // The dialog goes first: its items go away and the drawer has nothing left to remove.
    auto drawer = std::make_unique<CRtkIconDrawer>(Item("icna"));
    drawer->SetHostIcon("C_Arrow_Sm_N.png", false);
    SuiteEntry<TarvRtkDialogSuite::DestroyProc>(GetRtkDialogSuite(),
                                                TarvRtkDialogSuite::kDestroy)(d);
    d = CRtkTempResource::CreateDialogFromText(kLayout, nullptr);
    size_t before = removals();
    drawer.reset();
    EXPECT_EQ(removals(), before);
}

// The draw procedure of classic items draws the icon held as the item's user data, into the
// item's bounds, through the drawer's port.
TEST_F(IconDrawer, ClassicItemDrawProcedure) {
    TarvRtkItem item = Item("btn1");
    TarvRtkWindow window = SuiteEntry<TarvRtkDialogSuite::GetWindowProc>(
        GetRtkDialogSuite(), TarvRtkDialogSuite::kGetWindow)(d);
    TarvRtkPort port = SuiteEntry<TarvRtkDrawerSuite::GetWindowPortProc>(
        GetRtkDrawerSuite(), TarvRtkDrawerSuite::kGetWindowPort)(window);
    TarvRtkRect r = GetRtkItemBounds(item);
    TarvRtkDrawer drawer = SuiteEntry<TarvRtkDrawerSuite::CreateProc>(
        GetRtkDrawerSuite(), TarvRtkDrawerSuite::kCreate)(port, &r, 0);
    auto setUserData = SuiteEntry<TarvRtkItemSuite::SetUserDataProc>(
        GetRtkItemSuite(), TarvRtkItemSuite::kSetUserData);
    CRtkIconDrawer::ItemDrawProc(item, drawer);
    EXPECT_EQ(Draws(), 0u);
    setUserData(item, LoadIconImage("A_Sign_Lg_N.png"));
    CRtkIconDrawer::ItemDrawProc(item, drawer);
    auto draws = Host::Get().CallsTo("TarvViewUserInterface", TarvUiUserInterface::kDrawIcon);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].substr(draws[0].size() - 6), ", 0x0)");
    SuiteEntry<TarvRtkDrawerSuite::DisposeProc>(GetRtkDrawerSuite(),
                                                TarvRtkDrawerSuite::kDispose)(drawer);
    SuiteEntry<TarvRtkDrawerSuite::ReleasePortProc>(GetRtkDrawerSuite(),
                                                    TarvRtkDrawerSuite::kReleasePort)(port);
}

} // namespace
