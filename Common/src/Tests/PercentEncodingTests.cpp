/*
 * Tests percent decoding, encoding and the conversion of URL bytes to UTF-8 with fixed cases, a
 * comparison with Python's urllib.parse and pseudo-random input. Decode, Encode and URLText size
 * the buffers so that the tests can compare plain strings. Encode and the random test call the
 * encoder twice, first without a target to learn the length, then with exactly that room. Hex and
 * Unhex carry raw bytes, zeros and blanks included, through the text exchanged with the Python
 * script, which needs /usr/bin/python3 at run time.
 */
#include "PercentEncoding.h"
#include "ToolOutput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::string& s) {
    static const char d[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s)
        h += {d[c >> 4], d[c & 15]};
    return h;
}

std::string Unhex(const std::string& h) {
    std::string s;
    // Takes two digits at a time, so "c3a9" gives two bytes; an odd last digit is dropped.
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return s;
}

// Decodes into a target of the given room; answers (result, bytes, out length).
struct Decoded {
    int result;
    std::string bytes;
    uint32_t length;
};
Decoded Decode(const std::string& in, uint32_t room, bool onlyHigh = false, bool strict = false) {
    std::string target(room, '\0');
    uint32_t length = room;
    // Room 0 goes in as a null target, the form that only measures.
    int r = PercentDecode(in.data(), static_cast<uint32_t>(in.size()),
                          room ? target.data() : nullptr, &length, onlyHigh, strict);
    // length comes back as the bytes needed, which can exceed the room, so the cut uses the
    // smaller of the two.
    return {r, target.substr(0, std::min(length, room)), length};
}

std::string Encode(const std::string& in, bool web, const uint8_t* mask) {
    uint32_t length = 0;
    // The result is not checked here, since without a target all output that isn't empty counts as
    // too small.
    PercentEncode(in.data(), static_cast<uint32_t>(in.size()), nullptr, &length, web, mask);
    std::string target(length, '\0');
    EXPECT_EQ(PercentEncode(in.data(), static_cast<uint32_t>(in.size()), target.data(), &length,
                            web, mask),
              kPercentOK);
    return target;
}

std::string URLText(const std::string& in, bool onlyHigh = false) {
    // Two bytes per source byte and one for the zero is the most URLBytesToUTF8 writes. The filler
    // is not zero, so a missing terminator shows.
    std::string buffer(in.size() * 2 + 1, '\x7F');
    uint32_t n =
        URLBytesToUTF8(in.data(), static_cast<uint32_t>(in.size()), onlyHigh, buffer.data());
    EXPECT_EQ(buffer[n], '\0');
    return buffer.substr(0, n);
}

TEST(PercentEncoding, AgreesWithPythonUrllib) {
    // No input may be empty: the script's split() drops blank lines, and each later answer would
    // then be matched to the wrong input.
    const std::vector<std::string> inputs = {
        "a%41%e9",
        "%00",
        "%2F%2f",
        "%",
        "%4",
        "%G1",
        "%%41",
        "abc%",
        "\xE9%C3%A9",
        "100%",
        "%zz%41",
        "a+b c",
        std::string("\x00\x7F\x80\xFF", 4),
        "/path/to file#frag",
        "~-._",
        "%e9%E9",
        "%%",
        "%0%00",
    };
    std::string lines;
    for (auto& s : inputs)
        lines += Hex(s) + "\n";
    // The script stands inside double quotes on the command line, so it may use only single quotes
    // itself. The "x" before each result keeps an empty one readable as a field by >>.
    const std::string script =
        "import sys, urllib.parse as p\n"
        "for line in sys.stdin.read().split():\n"
        "    b = bytes.fromhex(line)\n"
        "    print('x' + p.unquote_to_bytes(b).hex(), 'x' + p.quote(b, safe='/').encode().hex())\n";
    std::istringstream out(testtools::RunTool("/usr/bin/python3 -c \"" + script + "\"", lines));

    // The mask of what quote(safe='/') escapes: everything but letters, digits, "_.-~" and "/".
    uint8_t mask[32] = {};
    const std::string safe = "_.-~/";
    for (int c = 0; c < 256; ++c) {
        // The c < 128 test comes first so that no locale can make isalnum accept a high byte.
        bool keep =
            (c < 128 && isalnum(c)) || (c && safe.find(static_cast<char>(c)) != std::string::npos);
        // The same bit layout that PercentEncode reads: "%" is 37, bit 5 of byte 4.
        if (!keep) mask[c >> 3] |= static_cast<uint8_t>(1 << (c & 7));
    }

    for (auto& in : inputs) {
        SCOPED_TRACE(Hex(in));
        std::string unquoted, quoted;
        ASSERT_TRUE(out >> unquoted >> quoted); // each "x" and the hex of the bytes
        unquoted.erase(0, 1);
        quoted.erase(0, 1);
        Decoded d = Decode(in, 64);
        EXPECT_EQ(d.result, kPercentOK);
        EXPECT_EQ(d.bytes, Unhex(unquoted));
        bool hasEscape = false;
        // Adding to i rather than subtracting from size() avoids unsigned wrap for inputs shorter
        // than two bytes.
        for (size_t i = 0; i + 2 < in.size(); ++i)
            hasEscape |= in[i] == '%' && isxdigit(static_cast<unsigned char>(in[i + 1])) &&
                         isxdigit(static_cast<unsigned char>(in[i + 2]));
        if (!hasEscape) { // quote also escapes a "%" that stands before two hex digits
            EXPECT_EQ(Encode(in, false, mask), Unhex(quoted));
        }
    }
}

TEST(PercentEncoding, Decoding) {
    EXPECT_EQ(Decode("a%41%e9", 16, true).bytes, "a%41\xE9");
    // Three bytes are needed and two fit: the first two are written and the length still says 3.
    Decoded small = Decode("%41%42%43", 2);
    EXPECT_EQ(small.result, kPercentTooSmall);
    EXPECT_EQ(small.length, 3u);
    EXPECT_EQ(small.bytes, "AB");
    Decoded none = Decode("%41", 0);
    EXPECT_EQ(none.result, kPercentTooSmall);
    EXPECT_EQ(none.length, 1u);
    // In "%4%41" the first percent sign is followed by "4%", so strict decoding stops there
    // although a valid escape comes next; lenient decoding copies that sign and goes on.
    for (std::string bad : {"%", "%4", "a%G1", "%4%41"}) {
        EXPECT_EQ(Decode(bad, 16, false, true).result, kPercentBadEscape) << bad;
        EXPECT_EQ(Decode(bad, 16, false, false).result, kPercentOK) << bad;
    }
    // The two sides of the limit: 0x7F stays escaped, 0x80 is decoded.
    EXPECT_EQ(Decode("%7F%80", 16, true).bytes, "%7F\x80");
}

TEST(PercentEncoding, Encoding) {
    EXPECT_EQ(Encode("a b#%41", true, nullptr), "a%20b%23%41");
    // The percent sign before the space starts no escape and becomes "%25"; in the case above
    // "%41" is kept.
    EXPECT_EQ(Encode("100% #", true, nullptr), "100%25%20%23");
    EXPECT_EQ(Encode("%4", true, nullptr), "%254");
    // With only 0xE9 and the percent sign in the mask, the space stays, and so does "%41"; the
    // last percent sign is escaped.
    uint8_t mask[32] = {};
    mask[0xE9 >> 3] |= 1 << (0xE9 & 7);
    mask['%' >> 3] |= 1 << ('%' & 7);
    EXPECT_EQ(Encode("caf\xE9 %41%", false, mask), "caf%E9 %41%25");
    EXPECT_EQ(Encode("a b", false, nullptr), "a b");

    char target[4];
    uint32_t length = sizeof target;
    EXPECT_EQ(PercentEncode("a b c", 5, target, &length, true, nullptr), kPercentTooSmall);
    // "a%20b%20c" takes nine bytes, reported although the target holds four.
    EXPECT_EQ(length, 9u);
}

TEST(PercentEncoding, TextsFromURLBytes) {
    // Where the text still shows its escapes, decoding was refused and the source was converted
    // instead; being ASCII, it comes out unchanged.
    struct {
        std::string in, text;
    } cases[] = {
        {"%C3%A9", "\xC3\xA9"},
        {"%E9", "%E9"},             // 0xE9 alone is no UTF-8: the source as Latin-1
        {"caf\xE9", "caf\xC3\xA9"}, // Latin-1 bytes become UTF-8
        {"%41%C3%A9", "A\xC3\xA9"},
        {"plain", "plain"}, // no multi-byte sequence: undecoded
        {"%41", "%41"},
        {"%zz%C3%A9", "%zz%C3%A9"}, // strict decoding fails
        {"%C3", "%C3"},             // ends inside a sequence
        {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
        {"%C0%AF", "%C0%AF"},             // overlong "/"
        {"%E0%80%AF", "%E0%80%AF"},       // overlong "/"
        {"%ED%A0%80", "%ED%A0%80"},       // a surrogate
        {"%F4%90%80%80", "%F4%90%80%80"}, // above U+10FFFF
        {"%F8%88%80%80%80", "%F8%88%80%80%80"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(URLText(c.in), c.text) << c.in;
    // "%41" stays, but the decoded pair C3 A9 is enough for the result to be accepted.
    EXPECT_EQ(URLText("%41%C3%A9", true), "%41\xC3\xA9");
}

} // namespace

namespace {

// Random escapes and truncations in blocks of exactly their size, so that the sanitizer
// sees any read past the end; targets are exact too.
TEST(PercentEncoding, ArbitraryInputStaysInBounds) {
    // Whole escapes, loose digits and bare percent signs join into valid, broken and cut-off
    // sequences.
    const char* pieces[] = {"%", "4", "1", "e", "9", "G", "%C3", "%A9", "a", " ", "#", "\xE9"};
    // A fixed start value gives the same inputs on every run, so a failure can be repeated.
    unsigned seed = 3;
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        // Zero to nine pieces. The upper bits are used because the low bits of such a generator
        // repeat quickly.
        int n = static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % 10;
        for (int i = 0; i < n; ++i)
            s += pieces[((seed = seed * 1103515245 + 12345) >> 16) % std::size(pieces)];
        std::vector<char> in(s.begin(), s.end());
        // Empty input goes in as a null source with size 0, which the functions must not read.
        const char* src = in.empty() ? nullptr : in.data();
        const auto size = static_cast<uint32_t>(in.size());
        for (bool strict : {false, true}) {
            uint32_t need = 0;
            int r = PercentDecode(src, size, nullptr, &need, round % 2, strict);
            // Only strict decoding ends this way, and need then covers just the bytes before the
            // bad escape.
            if (r == kPercentBadEscape) continue;
            std::vector<char> target(need);
            uint32_t length = need;
            EXPECT_EQ(PercentDecode(src, size, target.data(), &length, round % 2, strict), 0);
            EXPECT_EQ(length, need);
        }
        uint32_t need = 0;
        PercentEncode(src, size, nullptr, &need, true, nullptr);
        std::vector<char> target(need);
        // need serves as the room going in and the length coming out.
        EXPECT_EQ(PercentEncode(src, size, target.data(), &need, true, nullptr), 0);
        std::vector<char> buffer(2 * in.size() + 1);
        EXPECT_LE(URLBytesToUTF8(src, size, round % 2, buffer.data()), 2 * in.size());
    }
}

} // namespace
