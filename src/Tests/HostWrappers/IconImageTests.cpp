// Icon images by name: variant names, the table of bundle images, the icons the viewer makes
// of them and the cache kept per name.
#include "IconImages.h"
#include "ResTestSupport.h"

#include "HostTestDialogs.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using tarv::host::Host;
namespace ui = tarv::host::ui;

namespace {

std::string BundleImage(const std::string& bundle, int number) {
    std::ifstream in(bundle + "/Resources/PNGI/" + std::to_string(number) + ".png",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class IconImages : public restest::ResHost {
protected:
    void SetUp() override {
        ResHost::SetUp();
        ForgetIconImages();
    }
    void TearDown() override {
        ForgetIconImages();
        ResHost::TearDown();
    }
    static const ui::Icon& IconOf(TarvRtkIcon icon) {
        return ui::Resolve<ui::Icon>(icon, ui::ObjKind::Icon);
    }
    static uint64_t IconsMade() {
        return Host::Get().CallCount("TarvViewUserInterface", TarvUiIcons::kIconFromImages);
    }
    // (state, bytes) of each image of an icon.
    static std::vector<std::pair<int16_t, std::string>> Images(TarvRtkIcon icon) {
        std::vector<std::pair<int16_t, std::string>> out;
        for (const ui::IconImage& i : IconOf(icon).images)
            out.emplace_back(i.state, i.bytes);
        return out;
    }
};

TEST(IconVariants, NamesOfTheThreeStates) {
    const std::string longPrefix(260, 'x');
    struct Case {
        std::string name, normal, disabled, hover;
    } cases[] = {
        {"A_Secure_Lg_N.png", "A_Secure_Lg_N.png", "A_Secure_Lg_D.png", "A_Secure_Lg_H.png"},
        {"A_Secure_Lg_H.png", "A_Secure_Lg_N.png", "A_Secure_Lg_D.png", "A_Secure_Lg_H.png"},
        {"C_Meeting_Lg.png", "C_Meeting_Lg.png", "", ""}, // "g" before the dot
        {"N.png", "N.png", "D.png", "H.png"},
        {".png", ".png", "", ""},                     // the dot is the first character
        {"Dx.tar.D", "Dx.tar.D", "", ""},             // "r" before the last dot
        {"A_D.b_N", "A_N.b_N", "A_D.b_N", "A_H.b_N"}, // the letter before the last dot
        {"A_N.x.png", "A_N.x.png", "", ""},           // not the first dot's
        {"NoDot", "NoDot", "", ""},
        {"", "", "", ""},
        // A 255-byte name gives 254-byte variants.
        {std::string(250, 'a') + "N.png", std::string(250, 'a') + "N.pn",
         std::string(250, 'a') + "D.pn", std::string(250, 'a') + "H.pn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char normal[256], disabled[256], hover[256];
        std::memset(disabled, 'z', sizeof disabled);
        SplitIconVariants(c.name.c_str(), normal, disabled, hover);
        EXPECT_EQ(normal, c.normal);
        EXPECT_EQ(disabled, c.disabled);
        EXPECT_EQ(hover, c.hover);
    }
}

TEST(IconVariants, BoundedAndUTF16Appends) {
    struct Case {
        const char* what;
        std::string dst, src;
        uint32_t size;
        std::string want;
        bool fits;
    } cases[] = {
        {"fits", "ab", "cd", 5, "abcd", true},
        {"one byte over", "ab", "cde", 5, "abcd", false},
        {"full already", "abcd", "e", 5, "abcd", false},
        {"empty source", "abcd", "", 5, "abcd", true},
        {"UTF-16 onto UTF-16", std::string("\xFE\xFF\0A", 4), std::string("\xFE\xFF\0B", 4), 16,
         std::string("\xFE\xFF\0A\0B", 6), true},
        {"8-bit onto 8-bit that looks long", "x", std::string("\xFE\xFF\0B", 4), 16, "x\xFE\xFF",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char dst[32] = {};
        std::memcpy(dst, c.dst.data(), c.dst.size());
        char src[32] = {};
        std::memcpy(src, c.src.data(), c.src.size());
        EXPECT_EQ(BoundedAppend(dst, src, c.size), c.fits);
        EXPECT_EQ(std::string(dst, c.want.size() + 2), c.want + std::string(2, '\0'));
    }
}

TEST(IconTable, NamesAndNumbers) {
    EXPECT_EQ(IconTable_Size(), 92);
    struct Case {
        const char* name;
        int16_t number;
    } cases[] = {
        {"A_Secure_Lg_N.png", 1},
        {"A_Alert2_Lg_N.png", 44},
        {"C_Meeting_Lg.png", 62},
        {"A_StatusVerified_Sm_N.ico", 69},
        {"A_SecurityValid_form_modified_32x32_N.png", 92},
        {"a_secure_lg_n.png", 0}, // exact case only
        {"A_Secure_Lg_D.png", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(IconTable_Find(c.name), c.number);
        if (c.number) {
            EXPECT_STREQ(IconTable_Name(c.number), c.name);
        }
    }
    EXPECT_EQ(IconTable_Name(0), nullptr);
    EXPECT_EQ(IconTable_Name(93), nullptr);
    for (int16_t n = 1; n <= 92; ++n)
        EXPECT_EQ(IconTable_Find(IconTable_Name(n)), n) << n; // no name twice
}

// Only the normal names stand in the table, so every icon has one image, state 0, with the
// bytes of the bundle's file; the kind comes from the name.
TEST_F(IconImages, OneImageOfTheBundlePerIcon) {
    struct Case {
        const char* name;
        int number;
        int32_t kind;
    } cases[] = {
        {"A_Secure_Lg_N.png", 1, kTarvIconImagePNG},
        {"A_Secure_Lg_D.png", 1, kTarvIconImagePNG}, // its normal variant
        {"C_Meeting_Lg.png", 62, kTarvIconImagePNG},
        {"C_CertificateField_Sm_N.ico", 73, kTarvIconImageUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TarvRtkIcon icon = LoadIconImage(c.name);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(IconOf(icon).imageKind, c.kind);
        EXPECT_EQ(Images(icon), (std::vector<std::pair<int16_t, std::string>>{
                                    {0, BundleImage(bundle_, c.number)}}));
        EXPECT_EQ(IconOf(icon).name, "image 24x24");
    }
}

TEST_F(IconImages, EachNameAnswersItsFirstAnswerAgain) {
    TarvRtkIcon secure = LoadIconImage("A_Secure_Lg_N.png");
    ASSERT_NE(secure, nullptr);
    uint64_t made = IconsMade();
    EXPECT_EQ(LoadIconImage("A_Secure_Lg_N.png"), secure);
    // Another name of the same image is an icon of its own.
    TarvRtkIcon viaHover = LoadIconImage("A_Secure_Lg_H.png");
    EXPECT_NE(viaHover, secure);
    EXPECT_EQ(IconsMade(), made + 1);
    // A name not in the table is kept as having no icon: the second call asks the host nothing.
    EXPECT_EQ(LoadIconImage("Z_Missing_Lg_N.png"), nullptr);
    uint64_t mallocs = Host::Get().CallCount("TarvSupport", TarvSupport::kMalloc);
    EXPECT_EQ(LoadIconImage("Z_Missing_Lg_N.png"), nullptr);
    EXPECT_EQ(Host::Get().CallCount("TarvSupport", TarvSupport::kMalloc), mallocs);
    EXPECT_EQ(IconsMade(), made + 1);
}

TEST_F(IconImages, LongAndEmptyNamesAnswerNull) {
    const std::string longest = std::string(250, 'a') + "N.png", tooLong = longest + "x";
    uint64_t mallocs = Host::Get().CallCount("TarvSupport", TarvSupport::kMalloc);
    EXPECT_EQ(LoadIconImage(tooLong.c_str()), nullptr); // 256 bytes: refused at once
    EXPECT_EQ(LoadIconImage(""), nullptr);
    EXPECT_EQ(LoadIconImage(nullptr), nullptr);
    EXPECT_EQ(Host::Get().CallCount("TarvSupport", TarvSupport::kMalloc), mallocs);
    EXPECT_EQ(LoadIconImage(longest.c_str()), nullptr); // 255 bytes: tried, not in the table
}

// States go by the order the images were found: a missing disabled image gives the hover
// image state 1.  Streams are closed by the viewer.
TEST_F(IconImages, StatesInTheOrderFound) {
    size_t streams = tarv::host::fs::LiveStreams();
    TarvRtkIcon icon = BuildIcon("A_Secure_Lg_N.png", "Z_NotThere.png", "A_Sign_Lg_N.png");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(Images(icon), (std::vector<std::pair<int16_t, std::string>>{
                                {0, BundleImage(bundle_, 1)}, {1, BundleImage(bundle_, 25)}}));
    icon = BuildIcon("", "", "A_Alert2_Lg_N.png");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(Images(icon),
              (std::vector<std::pair<int16_t, std::string>>{{0, BundleImage(bundle_, 44)}}));
    // The kind comes from the first found image whose name tells one: an ".ico" tells none.
    icon = BuildIcon("A_StatusVerified_Sm_N.ico", "Z_NotThere.png", "");
    EXPECT_EQ(IconOf(icon).imageKind, kTarvIconImageUnknown);
    icon = BuildIcon("Z_NotThere.png", "A_StatusVerified_Sm_N.ico", "A_Sign_Lg_N.png");
    EXPECT_EQ(IconOf(icon).imageKind, kTarvIconImagePNG);
    EXPECT_EQ(IconOf(icon).images.size(), 2u);
    EXPECT_EQ(BuildIcon("", "", ""), nullptr);
    EXPECT_EQ(BuildIcon("Z_NotThere.png", "", ""), nullptr);
    EXPECT_EQ(tarv::host::fs::LiveStreams(), streams);
}

TEST_F(IconImages, ImageStreamsOnlyForTableNames) {
    EXPECT_EQ(OpenImageResource("Z_NotThere.png"), nullptr);
    TarvStream s = OpenImageResource("A_Sign_Lg_N.png");
    ASSERT_NE(s, nullptr);
    std::string want = BundleImage(bundle_, 25), got(want.size() + 4, '\0');
    got.resize(static_cast<size_t>(
        HostEntry<TarvFiles::StreamReadProc>(gTarvSupportHFT, TarvFiles::kStreamRead)(
            s, got.data(), 1, static_cast<int32_t>(got.size()))));
    EXPECT_EQ(got, want);
    HostEntry<TarvFiles::StreamCloseProc>(gTarvSupportHFT, TarvFiles::kStreamClose)(s);
}

} // namespace
