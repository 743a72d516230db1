// CUtil and its free functions: string equality with nulls, URL schemes and URL strings,
// display texts of store kinds and algorithms, string resources into small buffers, the
// system-state digest, the product name, identity items and the right-to-left switch.
#include "CUtil.h"
#include "ResTestSupport.h"

#include "HostFrame.h"
#include "HostTestUser.h"
#include "ScopedEnv.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Runs CUtil and its free functions on a started host whose profile lies in a temporary folder of
// the test's own. What a test stores there survives Reboot but is deleted in TearDown, so it
// cannot reach the next test. The right-to-left answer is kept between calls, so it is forgotten
// before and after each test. Failures are provoked through the host, by starting it with a
// changed configuration or by making one of its entries raise.
class Util : public restest::ResHost {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tarv-cutil-XXXXXX";
        // mkdtemp writes the final name into its argument, which must therefore be a writable
        // array and not a literal.
        home_ = mkdtemp(tmpl);
        // The variable is set before the base class's SetUp and restored after its TearDown, so it
        // names the temporary folder for the whole life of the fixture's host.
        profile_.emplace("TARVIX_HOME", home_);
        ResHost::SetUp();
        ForgetRightToLeftUI();
    }
    void TearDown() override {
        ForgetRightToLeftUI();
        ResHost::TearDown();
        profile_.reset();
        std::filesystem::remove_all(home_);
    }
    static CHxText Text(const std::string& utf8) {
        return CHxText(utf8.data(), static_cast<int32_t>(utf8.size()), TextEncoding::Utf8);
    }
    static std::string Str(const CHxText& t) { return t.Text() ? Utf8(t.Text()) : "<none>"; }

    std::string home_;
    // Optional because the folder's name is not known until SetUp, and because TearDown has to end
    // it at a chosen point, before the folder is removed.
    std::optional<tarv::testing::ScopedEnv> profile_;
};

// Null equals only null, not the empty string, and case matters.
TEST_F(Util, SafeStrEqual) {
    // The last written zero and the literal's own terminator together form the two-byte end of
    // UTF-16 text. Two separate arrays are used so that equal contents are compared, not equal
    // addresses.
    const char utf16a[] = "\xFE\xFF\0a\0b\0";
    const char utf16b[] = "\xFE\xFF\0a\0b\0";
    const struct {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {nullptr, nullptr, true}, {nullptr, "", false},   {"", nullptr, false},
        {"", "", true},           {"abc", "abc", true},   {"abc", "abd", false},
        {"abc", "ABC", false},    {utf16a, utf16b, true},
    };
    for (auto& c : cases)
        EXPECT_EQ(SafeStrEqual(c.a, c.b), c.equal)
            << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
}

TEST_F(Util, URLSchemesAndStrings) {
    const struct {
        const char* url;
        // The rows show 1 as http, 2 as https, 3 as ftp and 4 as file, while 0 and 5 match
        // nothing. Case is ignored, but the full "://" is required: "https:/h" and "file:" both
        // fail.
        int32_t scheme;
        bool has;
    } cases[] = {
        {"FILE:///tmp/a", 4, true}, {"HTTPS://h/", 2, true},      {"http://h/", 1, true},
        {"http://h/", 2, false},    {"https:/h", 2, false},       {"https://h", 5, false},
        {"https://h", 0, false},    {"ftp://h", 3, true},         {"", 1, false},
        {"file:", 4, false},        {"caf\xC3\xA9://", 1, false},
    };
    for (auto& c : cases) {
        CHxText url = Text(c.url);
        EXPECT_EQ(CUtil::HasURLScheme(url.Text(), c.scheme), c.has) << c.url << " " << c.scheme;
    }
    EXPECT_FALSE(CUtil::HasURLScheme(nullptr, 1));
    EXPECT_TRUE(CUtil::IsFileURL(Text("file:///x").Text()));
    EXPECT_TRUE(CUtil::IsHTTPSURL(Text("https://x").Text()));

    // U+00E9 becomes the single byte E9 and is not escaped. The euro sign below is written as its
    // three UTF-8 bytes in percent form, and the space, braces and tilde are escaped too.
    EXPECT_EQ(CUtil::TextToURLString(Text("http://h/caf\xC3\xA9")), "http://h/caf\xE9");
    EXPECT_EQ(CUtil::TextToURLString(Text("http://h/\xE2\x82\xAC x{~}")),
              "http://h/%E2%82%AC%20x%7B%7E%7D");
    EXPECT_EQ(CUtil::TextToURLString(CHxText::Adopt(nullptr)), "");
    EXPECT_EQ(Str(CUtil::URLStringToText("")), "");
    EXPECT_EQ(Str(CUtil::URLStringToText("http://h/%E2%82%AC")), "http://h/\xE2\x82\xAC");
    // A lone E9 is not valid UTF-8, so the escape stays as it was written instead of being
    // decoded.
    EXPECT_EQ(Str(CUtil::URLStringToText("http://h/%E9")), "http://h/%E9");
}

TEST_F(Util, DisplayNames) {
    EXPECT_EQ(Str(CUtil::GetStoreKindText("FILE")), "Digital ID file");
    EXPECT_EQ(Str(CUtil::GetStoreKindText("DONT_KNOW")), "Unknown");
    // Kinds without a text of their own come back unchanged, and the match is case-sensitive, so
    // "file" is not taken for "FILE".
    EXPECT_EQ(Str(CUtil::GetStoreKindText("SMARTCARD")), "SMARTCARD");
    EXPECT_EQ(Str(CUtil::GetStoreKindText("file")), "file");

    auto name = [](const char* dotted) {
        return Str(CUtil::GetAlgorithmName(HxCrypt::COID::fromDotted(dotted)));
    };
    EXPECT_EQ(name("1.3.14.3.2.29"), "SHA-1 with RSA");
    EXPECT_EQ(name("1.2.840.113549.1.1.5"), "SHA-1 with RSA");
    EXPECT_EQ(name("1.3.14.3.2.27"), name("1.2.840.10040.4.3"));
    EXPECT_EQ(name("1.2.840.113549.2.5"), "MD5");
    // An algorithm without a known name is shown by its dotted number.
    EXPECT_EQ(name("1.2.3.4"), "1.2.3.4");
}

TEST_F(Util, ResourceStringsIntoBuffers) {
    const std::string full = "The security component could not be started."; // number 1990
    char buffer[64];
    EXPECT_EQ(std::string(GetResourceString(1990, buffer, sizeof buffer)), full);
    // The size includes the terminator: 10 bytes hold 9 characters, and a size of 1 leaves just
    // the empty string.
    EXPECT_EQ(std::string(GetResourceString(1990, buffer, 10)), full.substr(0, 9));
    EXPECT_EQ(std::string(GetResourceString(1990, buffer, 1)), "");
    EXPECT_EQ(std::string(GetResourceString(2598, buffer, sizeof buffer)), "");
    EXPECT_EQ(std::string(GetResourceString(65535, buffer, sizeof buffer)), "");
    // For the same number GetResourceString gives an empty string, while this function reports the
    // lack of a text with null.
    EXPECT_EQ(LoadResourceStringIntoBuffer(2598, buffer, sizeof buffer), nullptr);
    buffer[0] = 'x';
    EXPECT_EQ(GetResourceString(1990, buffer, 0), buffer);
    EXPECT_EQ(buffer[0], 'x'); // no room: nothing written
}

TEST_F(Util, SystemStateDigestsDiffer) {
    HxUtil::CMemBlob a = CUtil::DigestSystemState(7), b = CUtil::DigestSystemState(7);
    // Asserted, not just expected, because the comparison below reads 16 bytes from each blob.
    ASSERT_EQ(a.Size(), 16u);
    ASSERT_EQ(b.Size(), 16u);
    // The same argument must not give the same digest twice.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(a.Data()), 16),
              std::string(reinterpret_cast<const char*>(b.Data()), 16));
    HxUtil::CMemBlob seed = CUtil::MakeRandomSeed(7);
    EXPECT_GE(seed.Size(), 16u);
    EXPECT_LE(seed.Size(), 66u);
}

TEST_F(Util, ProductName) {
    EXPECT_STREQ(CUtil::GetProductName(), "Tarvix");
    auto cfg = tarv::host::HostConfig::Default();
    cfg.configuration.erase("Product");
    // The name was read successfully before the restart, so the exception also shows that the
    // earlier answer is not reused.
    Reboot(cfg);
    try {
        CUtil::GetProductName();
        FAIL();
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_EQ(e.Code(), 0x10000009u);
        EXPECT_STREQ(e.File(), "CUtil");
    }
}

TEST_F(Util, IdentityItems) {
    EXPECT_EQ(Str(CUtil::GetIdentity(3)), "");
    // With true as the last argument a value is written only where none is set: "Ada" goes in,
    // "Bea" is then refused. With false it replaces what is there.
    EXPECT_TRUE(CUtil::SetIdentity(3, Text("Ada"), true));
    EXPECT_FALSE(CUtil::SetIdentity(3, Text("Bea"), true));
    EXPECT_EQ(Str(CUtil::GetIdentity(3)), "Ada");
    EXPECT_TRUE(CUtil::SetIdentity(3, Text("Bea"), false));
    Reboot(); // kept in the profile
    EXPECT_EQ(Str(CUtil::GetIdentity(3)), "Bea");

    tarv::host::Host::Get().FailEntry("TarvView", 343, 0x40000009);
    try {
        CUtil::GetIdentity(3);
        FAIL();
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), 0x40000009u);
        EXPECT_STREQ(e.File(), "CUtil");
    }
    // The host's error frame must also be removed on the path that throws.
    EXPECT_EQ(tarv::host::Host::Get().FrameDepth(), 0u);
}

TEST_F(Util, RightToLeftIsAskedOnce) {
    tarv::host::ui::SetRightToLeft(true);
    EXPECT_TRUE(IsRightToLeftUI());
    tarv::host::ui::SetRightToLeft(false);
    EXPECT_TRUE(IsRightToLeftUI()); // the first answer is kept
    ForgetRightToLeftUI();
    EXPECT_FALSE(IsRightToLeftUI());

    // Without the table: false, and asked again once it can be had.
    Reboot(tarv::host::HostConfig::Default().Without("TarvViewUserInterface"));
    // Without this the false kept from above would be returned and the missing table never tried.
    ForgetRightToLeftUI();
    EXPECT_FALSE(IsRightToLeftUI());
    // The answer is deliberately not forgotten here: true below proves that the false given
    // without the table was not kept.
    Reboot();
    tarv::host::ui::SetRightToLeft(true);
    EXPECT_TRUE(IsRightToLeftUI());
}

} // namespace
