// The portable text layer (Jq_Text*) and the text values of HxUtil (CText) over the stand-in
// host's texts.
#include "HostTestRecords.h"
#include "HxUtil/Exception.h"
#include "HxUtil/Text.h"
#include "Jq_TextImpl.h"
#include "TestHost.h"

#include <TarvTextHFT.h>

#include "HostFrame.h"

#include <gtest/gtest.h>

#include <string>

using HxUtil::CMemBlob;
using HxUtil::CText;
using tarv::host::Host;

namespace {

std::string Str(const HxUtil::IConstMem& m) {
    return std::string(reinterpret_cast<const char*>(m.Data()), m.Size());
}

class TextValues : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    void TearDown() override {
        EXPECT_EQ(tarv::host::text::LiveTexts(), live_);
        EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    }
    // A host text made from UTF-8 and destroyed with the fixture's test.
    TarvText Utf8(const std::string& s) {
        ++live_;
        return Jq_TextFromBytes(s.data(), static_cast<uint32_t>(s.size()), kJq_UTF8String);
    }
    std::string Bytes(TarvText t, uint32_t format) {
        CMemBlob b;
        return Str(Jq_TextToBytes(t, b, format));
    }
    static uint32_t CodeOf(auto call) {
        try {
            call();
        } catch (const HxUtil::SimpleException& e) {
            return e.Code();
        }
        return 0;
    }
    size_t live_ = 0;
};

TEST_F(TextValues, CanEncodeFollowsTheCharacterTestOfEachFormat) {
    struct Case {
        std::string utf8;
        uint32_t format;
        bool can;
    } cases[] = {
        {"A-Z", kJq_PrintableString, true},
        {"Ann O'Neil (CA), 1.2/3:4=5?+", kJq_PrintableString, true},
        {"a@b", kJq_PrintableString, false},
        {"a_b", kJq_PrintableString, false},
        {"a@b", kJq_IA5String, true},
        {"x\x01y", kJq_IA5String, true},
        {"caf\xC3\xA9", kJq_IA5String, true}, // its 8-bit form has a byte for e-acute
        {"caf\xC3\xA9", kJq_VisibleString, false},
        {"tab\there", kJq_VisibleString, false},
        {"~ok~", kJq_VisibleString, true},
        {"e\xCC\x81", kJq_IA5String, true}, // composed before the test
        {"\xCE\xA9", kJq_IA5String, false}, // no 8-bit form
        {"plain", kJq_T61String, false},
        {"\xCE\xA9\xF0\x9F\x94\x8F", kJq_UTF8String, true},
        {"\xCE\xA9\xF0\x9F\x94\x8F", kJq_BMPString, true},
        {"plain", 13, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8 + " / " + std::to_string(c.format));
        TarvText t = Utf8(c.utf8);
        EXPECT_EQ(Jq_TextCanEncode(t, c.format), c.can);
        if (!c.can && Jq_TextIsFormat(c.format)) {
            EXPECT_EQ(CodeOf([&] { Bytes(t, c.format); }), kJq_ErrTextEncoding);
        }
        Jq_TextDestroy(t);
        --live_;
    }
}

TEST_F(TextValues, BytesInAndOutOfEachFormat) {
    TarvText ab = Utf8("ab");
    EXPECT_EQ(Bytes(ab, kJq_BMPString), std::string("\0a\0b", 4));
    EXPECT_EQ(Bytes(ab, kJq_UTF8String), "ab");
    EXPECT_EQ(Bytes(ab, kJq_PrintableString), "ab");
    EXPECT_EQ(Bytes(nullptr, kJq_UTF8String), "");
    // Text written in a format and read back is the same, for every script.
    for (std::string s : {"Ren\xC3\xA9", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
                          "\xE7\xBD\xB2\xE5\x90\x8D", "ok \xF0\x9F\x94\x8F"}) {
        TarvText t = Utf8(s);
        std::string bmp = Bytes(t, kJq_BMPString);
        TarvText back =
            Jq_TextFromBytes(bmp.data(), static_cast<uint32_t>(bmp.size()), kJq_BMPString);
        EXPECT_EQ(Bytes(back, kJq_UTF8String), s);
        EXPECT_EQ(Jq_TextCompare(t, back), 0);
        Jq_TextDestroy(back);
    }
    TarvText latin = Jq_TextFromBytes("caf\xE9", 4, kJq_IA5String);
    EXPECT_EQ(Bytes(latin, kJq_UTF8String), "caf\xC3\xA9");
    Jq_TextDestroy(latin);
    TarvText empty = Jq_TextFromBytes(nullptr, 0, kJq_BMPString);
    EXPECT_TRUE(Jq_TextIsEmpty(empty));
    Jq_TextDestroy(empty);
    EXPECT_EQ(CodeOf([] { Jq_TextFromBytes("x", 1, 13); }), kJq_ErrTextFormat);
}

TEST_F(TextValues, CompareAndAppend) {
    TarvText empty = Utf8(""), a = Utf8("a");
    EXPECT_EQ(Jq_TextCompare(empty, nullptr), 0);
    EXPECT_EQ(Jq_TextCompare(empty, a), -1);
    EXPECT_EQ(Jq_TextCompare(a, empty), 1);
    Jq_TextAppend(a, empty);
    Jq_TextAppend(a, nullptr);
    EXPECT_EQ(Bytes(a, kJq_UTF8String), "a");
    Jq_TextAppend(a, a);
    EXPECT_EQ(Bytes(a, kJq_UTF8String), "aa");
}

TEST_F(TextValues, IntToText) {
    struct Case {
        int32_t value;
        int radix;
        const char* text;
    } cases[] = {{255, 16, "FF"},
                 {-10, 10, "-10"},
                 {0, 2, "0"},
                 {INT32_MIN, 10, "-2147483648"},
                 {INT32_MAX, 36, "ZIK0ZJ"},
                 {INT32_MIN, 2, "-10000000000000000000000000000000"}};
    for (const auto& c : cases) {
        char buf[34];
        EXPECT_STREQ(IntToText(c.value, buf, c.radix), c.text);
    }
}

TEST_F(TextValues, HostFailuresComeBackWithTheHostsCodeAndThePosition) {
    Host::Get().FailEntry("HxExtra", TarvHxText::kNew, 0x00300099);
    try {
        Jq_TextNew();
        FAIL() << "no exception";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), 0x00300099u);
        EXPECT_STREQ(e.File(), "Jq_TextImpl");
        EXPECT_GT(e.Line(), 0);
    }
    EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    // A failure while the host gives the bytes is the layer's encoding failure.
    TarvText t = Utf8("abc");
    Host::Get().FailEntry("HxExtra", TarvHxText::kGetUnicode, 0x00300099);
    EXPECT_EQ(CodeOf([&] { Bytes(t, kJq_UTF8String); }), kJq_ErrTextEncoding);
    Jq_TextDestroy(t);
    --live_;
}

TEST_F(TextValues, CTextValuesShareUntilChanged) {
    CText a, b;
    EXPECT_TRUE(HxUtil::IsEmpty(a));
    EXPECT_TRUE(HxUtil::EqualText(a, b));
    EXPECT_FALSE(HxUtil::LessText(a, b));
    EXPECT_TRUE(HxUtil::LessText(a, CText("a")));

    CText minus(-5);
    EXPECT_EQ(Str(HxUtil::ToBytes(minus, kJq_IA5String)), "-5");
    EXPECT_TRUE(HxUtil::EqualCString(minus, "-5"));
    EXPECT_EQ(Str(HxUtil::ToBytesZ(CText("abc"), kJq_UTF8String)), std::string("abc\0\0", 5));

    CText one("one");
    CText two(one);
    EXPECT_EQ(one.GetText(), two.GetText());
    EXPECT_EQ(one.ShareCount(), 2);
    two.Append(CText(" more"));
    EXPECT_EQ(HxUtil::ToString(one), "one");
    EXPECT_EQ(HxUtil::ToString(two), "one more");
    EXPECT_EQ(HxUtil::ToString(one + two), "oneone more");
    EXPECT_EQ(HxUtil::ToString(one), "one");
    one.Append(one);
    EXPECT_EQ(HxUtil::ToString(one), "oneone");

    HxUtil::CConstText view(one.GetText());
    CText fromView(view);
    EXPECT_NE(fromView.GetText(), one.GetText());
    EXPECT_TRUE(HxUtil::EqualHostText(fromView, one.GetText()));
    const HxUtil::IConstText& asInterface = one;
    CText fromInterface(asInterface);
    EXPECT_EQ(fromInterface.GetText(), one.GetText());
}

TEST_F(TextValues, DetachHandsOverTheHostText) {
    CText solo("mine");
    TarvText taken = solo.Detach();
    EXPECT_TRUE(HxUtil::IsEmpty(solo));
    EXPECT_EQ(Bytes(taken, kJq_UTF8String), "mine");
    Jq_TextDestroy(taken);

    CText shared("ours"), other(shared);
    TarvText copy = shared.Detach();
    EXPECT_NE(copy, other.GetText());
    EXPECT_EQ(Bytes(copy, kJq_UTF8String), "ours");
    EXPECT_EQ(HxUtil::ToString(other), "ours");
    EXPECT_TRUE(HxUtil::IsEmpty(shared));
    Jq_TextDestroy(copy);

    // Adopting a host text: the value destroys it.
    CText adopted(Jq_TextNew(), false);
    adopted.Clear();
}

TEST_F(TextValues, FoldKeysMatchNamesWhateverTheirCaseAndSpaces) {
    EXPECT_EQ(Str(HxUtil::FoldKey(CText("CN x"))), "cnx");
    EXPECT_TRUE(HxUtil::EqualText(HxUtil::FoldText(CText("Common Name")), CText("commonname")));
    CText odd("na\xC3\xAFve");
    EXPECT_EQ(HxUtil::FoldKey(odd).Size(), 0u);
    CText folded = HxUtil::FoldText(odd);
    EXPECT_NE(folded.GetText(), odd.GetText());
    EXPECT_TRUE(HxUtil::EqualText(folded, odd));
}

} // namespace
