// The 8-bit host character sets against iconv itself: ASCII text, which converts without a
// descriptor, and text beyond ASCII give the bytes and characters iconv gives.
#include "text/Charsets.h"

#include <TarvTextHFT.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <iconv.h>

using namespace tarv::host;

namespace {

// The whole of in converted by iconv; a byte it cannot convert fails the test.
std::string ViaIconv(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = out.data();
    size_t left = in.size(), room = out.size();
    EXPECT_NE(iconv(cd, &src, &left, &dst, &room), static_cast<size_t>(-1)) << errno;
    iconv_close(cd);
    out.resize(out.size() - room);
    return out;
}

struct Sample {
    const char* what;
    std::string bytes; // in the set
};

TEST(HostCharsets, EverySetConvertsAsIconvDoes) {
    std::string ascii;
    for (int b = 0; b < 0x80; ++b)
        ascii += static_cast<char>(b);
    int sets = 0;
    for (int32_t encoding = -16; encoding < 64; ++encoding) {
        const char* charset = text::HostCharset(encoding);
        if (charset == nullptr) continue;
        ++sets;
        SCOPED_TRACE(charset);
        // A byte beyond ASCII that every set reads (0xC0 is a letter or a lead byte in each;
        // as a lead byte it takes the next one).
        for (const Sample& s : {Sample{"ascii", ascii}, Sample{"beyond", "ab\xC0\xC1z"},
                                Sample{"empty", ""}}) {
            SCOPED_TRACE(s.what);
            const std::string wide = ViaIconv("UTF-16BE", charset, s.bytes);
            const auto decoded = text::DecodeHost(encoding, s.bytes);
            ASSERT_TRUE(decoded);
            EXPECT_EQ(text::ToUTF16BE(*decoded), wide);
            bool lost = false;
            const auto encoded = text::EncodeHost(encoding, text::FromUTF16BE(wide), &lost);
            ASSERT_TRUE(encoded);
            EXPECT_EQ(*encoded, ViaIconv(charset, "UTF-16BE", wide));
            EXPECT_FALSE(lost);
        }
        // A character no 8-bit set holds is still replaced and reported, beside ASCII.
        bool lost = false;
        EXPECT_EQ(text::EncodeHost(encoding, u"a\U0001F600b", &lost), "a?b");
        EXPECT_TRUE(lost);
    }
    EXPECT_GT(sets, 0);
    EXPECT_EQ(text::HostCharset(kTarvEncPDFDoc), nullptr); // the host's own table, not iconv
}

} // namespace
