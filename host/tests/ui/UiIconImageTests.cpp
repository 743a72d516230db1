// Icons from images ("TarvViewUserInterface" 520) and picture-button icons (767), called as
// the plug-in calls them.
#include "TextHostTest.h"
#include "fs/FileSystem.h"
#include "ui/Ui.h"

#include <TarvUiIcons.h>
#include <TarvUiViewer.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace tarv::host;
using textdate::Entry;
using textdate::RaisedBy;

namespace {

// A 24 x 16 PNG header: enough for the icon's name.
std::string Png(uint32_t w, uint32_t h) {
    std::string s = "\x89PNG\r\n\x1a\n";
    // The explicit length matters: the literal starts with zero bytes, and a constructor that
    // looks for the terminator would stop at once and add nothing.
    s += std::string("\0\0\0\x0dIHDR", 8);
    // Width, then height, each with its highest byte first: 24 becomes 00 00 00 18, and the two
    // numbers land at offsets 16 and 20.
    for (uint32_t v : {w, h})
        for (int shift : {24, 16, 8, 0})
            s += static_cast<char>((v >> shift) & 0xFF);
    // Zeros fill the header's last five fields. No checksum or pixel data follows, so a decoder of
    // whole images has to refuse these bytes.
    return s + std::string(5, '\0');
}

// The caller must make sure that four bytes exist from the offset on; the length is not checked
// here.
uint32_t BigEndian(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

class UiIconImages : public textdate::FramedHost {
protected:
    // The streams point into the kept strings, so the vector must not outgrow its reserved room:
    // moving a short string moves its bytes too and would leave an open stream with a dangling
    // pointer.
    UiIconImages() { kept_.reserve(64); }
    TarvStream Stream(const std::string& bytes) {
        // The argument is often a temporary, so a copy that lives as long as the fixture backs the
        // stream.
        kept_.push_back(bytes);
        return Entry<TarvFiles::OpenMemStreamProc>("TarvSupport", TarvFiles::kOpenMemStream)(
            kept_.back().data(), static_cast<int32_t>(kept_.back().size()));
    }
    static TarvRtkIcon Make(int32_t kind, const std::vector<TarvIconSource>& entries) {
        return Entry<TarvUiIcons::IconFromImagesProc>("TarvViewUserInterface",
                                                      TarvUiIcons::kIconFromImages)(
            kind, entries.empty() ? nullptr : entries.data(), static_cast<int32_t>(entries.size()));
    }
    static TarvRtkIcon Button(TarvRtkIcon image) {
        return Entry<TarvUiIcons::ButtonIconProc>("TarvViewUserInterface",
                                                  TarvUiIcons::kButtonIcon)(image);
    }
    static const ui::Icon& IconOf(TarvRtkIcon icon) {
        return ui::Resolve<ui::Icon>(icon, ui::ObjKind::Icon);
    }
    std::vector<std::string> kept_; // the bytes behind the memory streams
};

TEST_F(UiIconImages, ThreeStatesReadAndClosed) {
    // Counted before the first stream opens, so the same count after the call shows that the call
    // closed all three.
    size_t streams = fs::LiveStreams();
    TarvRtkIcon icon = Make(kTarvIconImagePNG, {{Stream(Png(24, 16)), kTarvIconStateNormal},
                                                {Stream("grey"), kTarvIconStateDisabled},
                                                {Stream("lit"), kTarvIconStateHover}});
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(fs::LiveStreams(), streams);
    const ui::Icon& i = IconOf(icon);
    EXPECT_EQ(i.name, "image 24x16");
    EXPECT_EQ(i.imageKind, kTarvIconImagePNG);
    ASSERT_EQ(i.images.size(), 3u);
    // The bytes are still whole after the streams are closed, and the images keep the order of the
    // entries.
    EXPECT_EQ(i.images[0].bytes, Png(24, 16));
    EXPECT_EQ(i.images[1].state, kTarvIconStateDisabled);
    EXPECT_EQ(i.images[2].bytes, "lit");
    // Each call makes an icon of its own; an image that is no PNG is named "image".
    TarvRtkIcon other = Make(kTarvIconImageUnknown, {{Stream("ico bytes"), kTarvIconStateNormal}});
    EXPECT_NE(other, icon);
    EXPECT_EQ(IconOf(other).name, "image");
}

TEST_F(UiIconImages, RefusalsCloseEveryStreamGiven) {
    size_t streams = fs::LiveStreams();
    struct Case {
        const char* what;
        int32_t kind;
        std::vector<int16_t> states; // -9: a null stream
    } cases[] = {
        {"no entries", kTarvIconImagePNG, {}},
        {"four entries", kTarvIconImagePNG, {0, 1, 2, 2}},
        {"a null stream", kTarvIconImagePNG, {0, -9}},
        {"state 3", kTarvIconImagePNG, {0, 3}},
        {"state -1", kTarvIconImagePNG, {-1}},
        {"a state twice", kTarvIconImagePNG, {0, 0}},
        {"kind 5", 5, {0}},
        {"kind 1", 1, {0}},
    };
    // Each case opens fresh streams, since a refused call closes those it was given. The count is
    // compared inside the loop, so a leak shows under the case that caused it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TarvIconSource> entries;
        for (int16_t s : c.states)
            entries.push_back({s == -9 ? nullptr : Stream(Png(8, 8)), s == -9 ? int16_t{0} : s});
        EXPECT_EQ(RaisedBy([&] { Make(c.kind, entries); }), kTarvUiErrParameter);
        EXPECT_EQ(fs::LiveStreams(), streams);
    }
    // A refused call must leave no half-made icon in the host's list.
    EXPECT_EQ(ui::Ui::Get().imageIcons.size(), 0u);
}

TEST_F(UiIconImages, OneButtonIconPerImage) {
    TarvRtkIcon image = Make(kTarvIconImagePNG, {{Stream(Png(24, 24)), kTarvIconStateNormal}});
    TarvRtkIcon button = Button(image);
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button, image);
    // The second call must find the first button icon again instead of making another.
    EXPECT_EQ(Button(image), button);
    EXPECT_EQ(IconOf(button).name, "button image 24x24");
    EXPECT_EQ(IconOf(button).images.size(), 1u);
    EXPECT_EQ(Button(nullptr), nullptr);
    // Only icons made from images have button icons.
    TarvRtkIcon named = Entry<TarvUiUserInterface::IconByNameProc>(
        "TarvViewUserInterface", TarvUiUserInterface::kIconByName)("C_Arrow_Sm_N.png");
    EXPECT_EQ(RaisedBy([&] { Button(named); }), kTarvUiErrParameter);
    EXPECT_EQ(RaisedBy([&] { Button(button); }), kTarvUiErrParameter);
    // The address of a local variable is a handle the host never gave out. It raises the handle
    // error, while the real icons above raise the parameter error.
    int stale = 0;
    EXPECT_EQ(RaisedBy([&] { Button(reinterpret_cast<TarvRtkIcon>(&stale)); }), kTarvUiErrHandle);
}

// A picture from the bytes of a PNG image (768): the whole image must decode with libpng.
TEST_F(UiIconImages, APictureFromImageDataDecodesTheWholeImage) {
    std::ifstream in(std::filesystem::path(TARV_SOURCE_ROOT) /
                         "bundle" / "Resources" / "PNGI" / "1.png",
                     std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), {});
    // This also stops the test when the file cannot be opened, as the string is then empty and has
    // no bytes at offsets 16 and 20.
    ASSERT_GT(png.size(), 64u);
    auto make = [](const std::string& bytes) {
        return Entry<TarvUiIcons::IconFromImageDataProc>("TarvViewUserInterface",
                                                         TarvUiIcons::kIconFromImageData)(
            bytes.data(), static_cast<int32_t>(bytes.size()));
    };
    TarvRtkIcon icon = make(png);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(IconOf(icon).name, "image " + std::to_string(BigEndian(png, 16)) + "x" +
                                     std::to_string(BigEndian(png, 20)));
    EXPECT_EQ(IconOf(icon).imageKind, kTarvIconImagePNG);
    // The header alone and the first half of the real picture both carry a readable size, so they
    // show that reading the header is not enough.
    for (const std::string& bad : {std::string(), std::string("GIF89a not a png"), Png(24, 16),
                                   png.substr(0, png.size() / 2)})
        EXPECT_EQ(make(bad), nullptr) << bad.size();
    EXPECT_EQ(Entry<TarvUiIcons::IconFromImageDataProc>("TarvViewUserInterface",
                                                        TarvUiIcons::kIconFromImageData)(nullptr, 4),
              nullptr);
}

} // namespace

namespace {

// Pictures tell an image icon by the SHA-256 of its normal image; an icon by name has none.
TEST_F(UiIconImages, TheNormalImageIsToldByItsDigest) {
    // The normal image stands second, so a digest of simply the first image, "lit", would not
    // match.
    TarvRtkIcon icon = Make(kTarvIconImageUnknown, {{Stream("lit"), kTarvIconStateHover},
                                                    {Stream("abc"), kTarvIconStateNormal}});
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(ui::NormalImageDigest(IconOf(icon)),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ui::NormalImageDigest(ui::Icon("A_AddServer_Lg_N.png")), "");
}

} // namespace
