// Icons of picture push buttons from the bundle's images, and the width of a text, through the
// host's suites.  The viewer's picture-button icon entry is a recording double here.
#include "CHxText.h"
#include "DialogTestSupport.h"
#include "IconDrawer.h"
#include "NukItems.h"
#include "PluginUtilsToolkit.h"

#include "../ui/layout/Svg.h"
#include "HostTestDialogs.h"
#include "IconImages.h"

#include <TarvUiViewer.h>

#include <string>
#include <vector>

using namespace dlgtest;
using tarv::host::Host;

namespace {

constexpr unsigned kButtonIconEntry = TarvUiIcons::kButtonIcon;

// The viewer's picture-button icon of an icon: recorded, and answered with the icon itself.
std::vector<TarvRtkIcon> gButtonIconsAsked;
// Answering with its own argument lets the tests compare LoadButtonIcon's result directly with the
// icon from LoadIconImage. A null image is recorded like any other.
TarvRtkIcon ButtonIconDouble(TarvRtkIcon image) {
    gButtonIconsAsked.push_back(image);
    return image;
}

struct ButtonIcons : CreatedDialogTest {
    ButtonIcons()
        : CreatedDialogTest("dialog(name: 'Buttons') { picture_button(item_id: 'pbtn'); ok(); }") {}
    void SetUp() override {
        // The base SetUp has to run first, because the host whose table takes the double is made
        // afresh there. The record is a global that outlives a test, so it is emptied here.
        CreatedDialogTest::SetUp();
        gButtonIconsAsked.clear();
        Host::Get().Find("TarvViewUserInterface")->Set<&ButtonIconDouble>(kButtonIconEntry);
    }
};

TEST_F(ButtonIcons, AButtonIconIsTheViewersIconOfTheBundleImage) {
    struct Case {
        const char* name;
        // A missing image and a null name take the same path as a found one: the viewer's entry is
        // still called once, with a null icon, and its null answer is returned.
        bool found;
    } cases[] = {{"A_Secure_Lg_N.png", true}, {"No_Such_Image_Lg_N.png", false}, {nullptr, false}};
    for (auto& c : cases) {
        gButtonIconsAsked.clear();
        // Starting from -1 shows that the kind is written even when there is no image.
        int32_t kind = -1;
        TarvRtkIcon icon = LoadButtonIcon(c.name, &kind);
        EXPECT_EQ(kind, 2);
        TarvRtkIcon image = LoadIconImage(c.name);
        EXPECT_EQ(image != nullptr, c.found) << (c.name ? c.name : "null");
        // Compared before the second LoadButtonIcon below, which would add another icon to the
        // record.
        EXPECT_EQ(gButtonIconsAsked, std::vector<TarvRtkIcon>{image});
        EXPECT_EQ(icon, image);
        EXPECT_EQ(LoadButtonIcon(c.name, nullptr), icon); // no kind asked for
    }
}

TEST_F(ButtonIcons, APictureButtonGetsItsImageInTheOrderTheSuiteExpects) {
    // Drops the calls made while the dialog was created, so the order below starts with
    // SetPictureButtonImage.
    Host::Get().ClearLogs();
    SetPictureButtonImage(Item("pbtn"), "A_Secure_Lg_N.png", 24, 20, 32);
    std::vector<std::string> order;
    for (auto& c : Host::Get().Calls())
        if (c.table == "Nuk PicturePushButton Suite" ||
            (c.table == "TarvViewUserInterface" && c.entry == kButtonIconEntry))
            order.push_back(std::to_string(c.entry) + c.args);
    // Each string is an entry number followed by its arguments, without the table's name. 0x18,
    // 0x14 and 0x20 are the 24, 20 and 32 passed above.
    EXPECT_EQ(order, (std::vector<std::string>{"1(ptr, ptr)", "12(ptr, 0x0)", "767(ptr)",
                                               "6(ptr, 0x2, 0x18, 0x14, 0x20)", "7(ptr, 0x1, ptr)",
                                               "8(ptr, 0x1)"}));
    TarvRtkIcon shown = tarv::host::ui::ItemOf(Item("pbtn")).icon;
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(shown, LoadButtonIcon("A_Secure_Lg_N.png", nullptr));
    std::string svg = tarv::host::ui::RenderSvg(tarv::host::ui::DialogOf(d));
    EXPECT_NE(svg.find("class=\"icon\""), std::string::npos) << svg;
    EXPECT_EQ(Failures(), "");
}

TEST_F(ButtonIcons, AHostErrorOfTheIconEntryReachesTheCaller) {
    // The fail code is set on this one entry, so the error comes from the viewer's call and must
    // pass through LoadButtonIcon unchanged.
    Host::Get().Find("TarvViewUserInterface")->State(kButtonIconEntry).failCode = 0x00800009;
    EXPECT_EQ(RaisedBy([] { LoadButtonIcon("A_Secure_Lg_N.png", nullptr); }), 0x00800009u);
}

struct TextWidths : DialogTest {};

TEST_F(TextWidths, MeasuredInAnImageOfTheScreensSizeThatIsGoneAfterwards) {
    struct Case {
        const char16_t* text;
        // The host's font counts 7 pixels a character: "Next" is 4 * 7 = 28. With a line break the
        // widest line counts, so "two three" gives 9 * 7 = 63. Characters are counted, not bytes:
        // the six of the last text give 42.
        int32_t width;
    } cases[] = {{u"", 0}, {u"Next", 28}, {u"one\ntwo three", 63}, {u"Z\u00fcrich", 42}};
    for (auto& c : cases) {
        Host::Get().ClearLogs();
        EXPECT_EQ(MeasureTextWidth(c.text, 3), c.width);
        std::vector<std::string> order;
        for (auto& r : Host::Get().Calls())
            if (r.table == "Rtk Image Suite" || r.table == "Rtk Drawer Suite")
                order.push_back(r.table.substr(4, 5) + std::to_string(r.entry) + r.args);
        // substr(4, 5) cuts the suite names to "Image" and "Drawe". The image is 0x500 by 0x400,
        // which is 1280 by 1024, and 0x3 is the second argument of MeasureTextWidth. The empty
        // text makes the same five calls.
        EXPECT_EQ(order,
                  (std::vector<std::string>{"Image15(0x500, 0x400, 0x0)", "Image8(ptr)",
                                            "Drawe21(ptr, 0x3)", "Drawe45(ptr, ptr)", "Image9(ptr)"}));
        EXPECT_TRUE(tarv::host::ui::Ui::Get().images.empty());
    }
    CHxText text("Cancel", TextEncoding::PDFText);
    EXPECT_EQ(MeasureTextWidth(text.Text(), 1), 42);
}

TEST_F(TextWidths, TheImageGoesAlsoWhenMeasuringRaises) {
    // The width entry fails after the image has been made, so the empty image list below shows
    // that it is released on the exception path too.
    tarv::host::ui::Ui::Get().suites.at("Rtk Drawer Suite").table->State(
        TarvRtkDrawerSuite::kTextWidth).failCode = kTarvUiErrParameter;
    EXPECT_EQ(RaisedBy([] { MeasureTextWidth(u"Next", 1); }), kTarvUiErrParameter);
    EXPECT_TRUE(tarv::host::ui::Ui::Get().images.empty());
}

} // namespace
