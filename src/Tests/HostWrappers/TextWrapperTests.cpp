// CHxText over the stand-in host's texts.
#include "CHxText.h"
#include "HostFrame.h"
#include "HostTestRecords.h"
#include "TestHost.h"
#include "TextQelSupport.h"

#include <gtest/gtest.h>

#include <string>

using tarv::host::Host;

namespace {

// Copies n bytes out of a host block, then gives the block back, so p is dead once this returns.
// The bytes must be copied before the free. A null p gives an empty string and n is then ignored,
// whatever it holds.
std::string Take(char* p, int32_t n) {
    std::string s(p ? p : "", p ? static_cast<size_t>(n) : 0);
    if (p) Host::Get().Free(p);
    return s;
}

// A new copy in an encoding, freed; its length in *length.
std::string Get(const CHxText& t, TextEncoding encoding, int32_t host = CHxText::kDefault,
                int32_t* length = nullptr) {
    // -1 is no possible length, so a GetBytes that left the length unwritten would show up in
    // *length.
    int32_t n = -1;
    char* p = t.GetBytes(&n, encoding, host);
    if (length) *length = n;
    return Take(p, n);
}

CHxText FromUTF8(const std::string& s) {
    return CHxText(s.data(), static_cast<int32_t>(s.size()), TextEncoding::Utf8);
}

// Goes through GetBytes, so each check made with it also allocates and frees a host block, which
// TearDown then accounts for.
std::string UTF8(const CHxText& t) {
    return Get(t, TextEncoding::Utf8);
}

// The wrapper takes a length in bytes, not units: the single unit U+00E9 is passed as 2.
CHxText FromUnits(const std::u16string& s) {
    return CHxText(reinterpret_cast<const uint16_t*>(s.data()), static_cast<int32_t>(s.size() * 2),
                   int16_t{1});
}

class TextWrapper : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    // Runs after the test body has returned, when the wrappers local to it are already destroyed.
    // Whatever is still counted here was leaked by a wrapper or left behind by an error path.
    void TearDown() override {
        EXPECT_EQ(tarv::host::text::LiveTexts(), 0u);
        EXPECT_EQ(Host::Get().LiveBlocks(), 0u);
        EXPECT_EQ(Host::Get().FrameDepth(), 0u);
    }
};

// The conversions by name: UTF-8 both ways for names outside the viewer's 8-bit encoding, the
// viewer's encoding for what it holds, and the borrowed bytes of every Unicode form.
TEST_F(TextWrapper, ConvertsByName) {
    const struct {
        const char* name;
        std::string utf8;
        std::string viewer; // Mac Roman, '?' where it has no character
    } cases[] = {
        {"ASCII", "Alice", "Alice"},
        {"Latin letters", "Zo\xC3\xAB \xC3\x9Cnal", "Zo\x91 \x86nal"},
        {"CJK", "\xE5\xB1\xB1\xE7\x94\xB0", "??"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // FromUtf8 and ToUtf8 are the conversions under test; the helpers FromUTF8 and UTF8 above
        // differ from them only in letter case.
        const CHxText t = FromUtf8(c.utf8);
        EXPECT_EQ(ToUtf8(t), c.utf8);
        EXPECT_EQ(ToUtf8(t.Text()), c.utf8);
        EXPECT_EQ(ToViewer8Bit(t), c.viewer);
        int32_t n = -1;
        const char* ref = t.GetBytesRef(&n, TextEncoding::Utf8);
        // An empty text may answer with null or with an empty string; both pass here.
        EXPECT_EQ(std::string(ref ? ref : "", ref ? static_cast<size_t>(n) : 0), c.utf8);
    }
    EXPECT_EQ(ToUtf8(FromViewer8Bit("Zo\x91")), "Zo\xC3\xAB");
    EXPECT_EQ(ToUtf8(static_cast<TarvText>(nullptr)), "");

    const CHxText e = FromUtf8("\xC3\xA9");
    int32_t n = -1;
    const char* be = e.GetBytesRef(&n, TextEncoding::Utf16BE);
    ASSERT_NE(be, nullptr);
    // The first byte is zero, so the expected value needs its explicit length of 2; read as a C
    // string it would be empty.
    EXPECT_EQ(std::string(be, static_cast<size_t>(n)), std::string("\0\xE9", 2));
}

// Writes each text as a PDF text string and reads it back. pdfdoc marks the texts that fit the
// 8-bit PDFDocEncoding; the others must come out as UTF-16BE behind the mark FE FF. The emoji lies
// beyond U+FFFF and so also covers surrogate pairs.
TEST_F(TextWrapper, PDFTextStringsRoundTrip) {
    struct Case {
        const char* name;
        std::string utf8;
        bool pdfdoc;
    } cases[] = {
        {"ASCII", "Approved", true},
        {"Latin-1",
         "Ren\xC3\xA9 \xC2\xAB"
         "d\xC3\xA9j\xC3\xA0 vu\xC2\xBB",
         true},
        {"Greek", "\xCE\xA5\xCF\x80\xCE\xBF\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xAE", false},
        {"CJK", "\xE7\xBD\xB2\xE5\x90\x8D \xEC\x84\x9C\xEB\xAA\x85", false},
        {"emoji", "\xF0\x9F\x96\x8A\xEF\xB8\x8F signed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHxText t = FromUTF8(c.utf8);
        int32_t n = 0;
        std::string pdf = Get(t, TextEncoding::PDFText);
        EXPECT_EQ(!pdf.starts_with("\xFE\xFF"), c.pdfdoc);
        CHxText back(pdf.data(), static_cast<int32_t>(pdf.size()), TextEncoding::PDFText);
        EXPECT_EQ(back.CompareExact(t), 0);
        EXPECT_EQ(UTF8(back), c.utf8);
        // The borrowed form is the same bytes, kept by the wrapper.
        const char* ref = t.GetBytesRef(&n, TextEncoding::PDFText);
        EXPECT_EQ(std::string(ref, static_cast<size_t>(n)), pdf);
        // A literal read as a PDF text string.
        if (c.pdfdoc) {
            // Tried for the 8-bit form alone, because UTF-16BE can hold zero bytes in mid-text:
            // the space in the CJK case is 00 20.
            EXPECT_EQ(CHxText((pdf + '\0').c_str(), TextEncoding::PDFText).CompareExact(t), 0);
        }
    }
}

TEST_F(TextWrapper, EncodingsAndLengths) {
    CHxText abc("abc", TextEncoding::PDFText);
    int32_t n = 0;
    char* marked = abc.GetBytes(&n, TextEncoding::Utf16BEMarked);
    EXPECT_EQ(n, 8);
    // Reads 10 bytes although n is 8: the two extra are the UTF-16 terminator, which the block
    // holds but the length leaves out. Take also frees the block.
    EXPECT_EQ(Take(marked, 10), std::string("\xFE\xFF\0a\0b\0c\0\0", 10));
    // ByteLength counts the mark but no terminator: 2 + 3 * 2 = 8 with the mark, 6 without it, and
    // 3 where each letter takes one byte.
    EXPECT_EQ(abc.ByteLength(TextEncoding::Utf16BEMarked), 8);
    EXPECT_EQ(abc.ByteLength(TextEncoding::Utf16), 6);
    EXPECT_EQ(abc.ByteLength(TextEncoding::PDFText), 3);
    EXPECT_EQ(abc.GetUnitCount(), 3);

    CHxText e = FromUnits(u"\u00e9");
    EXPECT_EQ(Get(e, TextEncoding::Utf8, CHxText::kDefault, &n), "\xC3\xA9");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Get(e, TextEncoding::Utf16BE, CHxText::kDefault, &n), std::string("\0\xE9", 2));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Get(e, TextEncoding::Latin1), "\xE9");
    EXPECT_EQ(Get(e, TextEncoding::Viewer8Bit), "\x8E"); // Mac Roman unless configured
    // n still holds 2 from the UTF-16BE call, so the 0 checked next proves that an unknown
    // encoding also resets the length.
    EXPECT_EQ(e.GetBytes(&n, static_cast<TextEncoding>(99)), nullptr);
    EXPECT_EQ(n, 0);
    // The marked form exists as a new copy, as above, but not as borrowed bytes.
    EXPECT_EQ(e.GetBytesRef(&n, TextEncoding::Utf16BEMarked), nullptr);

    // 8-bit text in a host encoding, in and out.
    CHxText zhe("\x86", 1, TextEncoding::Host, kTarvEncCyrillic);
    // Byte 0x86 was U+00DC in the viewer's encoding in ConvertsByName; the host encoding passed
    // along makes it U+0416 here.
    EXPECT_EQ(UTF8(zhe), "\xD0\x96");
    EXPECT_STREQ(zhe.GetBytesRef(&n, TextEncoding::Host, kTarvEncCyrillic), "\x86");
    EXPECT_EQ(n, 1);

    // A wrapper around a null text answers with null or zero and does not raise.
    CHxText none(static_cast<TarvText>(nullptr));
    EXPECT_EQ(none.GetBytes(&n, TextEncoding::PDFText), nullptr);
    EXPECT_EQ(none.GetUnitCount(), 0);
    EXPECT_EQ(none.ToInt(), 0);
    // ToInt skips leading blanks and stops at the first character that is no digit, so "ab" is
    // ignored.
    EXPECT_EQ(CHxText(" 42ab", TextEncoding::PDFText).ToInt(), 42);
    EXPECT_EQ(CHxText(-7).ToInt(), -7);
    // Numbers beyond 32 bits stop at the limits.
    EXPECT_EQ(CHxText("99999999999", TextEncoding::PDFText).ToInt(), INT32_MAX);
    EXPECT_EQ(CHxText("\t-99999999999x", TextEncoding::PDFText).ToInt(), INT32_MIN);
    // The unsigned constructor must not pass through int32_t, which would print -294967296.
    EXPECT_EQ(UTF8(CHxText(uint32_t{4000000000u})), "4000000000");
    // Characters whose low byte is a digit, a blank or a sign are none of them.
    EXPECT_EQ(CHxText("\xC4\xB1\xC4\xB2", TextEncoding::Utf8).ToInt(), 0); // U+0131 U+0132
    // U+0131 has the low byte 0x31, the digit 1; a reader that cut units to bytes would answer 71.
    EXPECT_EQ(CHxText("7\xC4\xB1", TextEncoding::Utf8).ToInt(), 7);
    // Cut to low bytes this would be " -5" and give -5. U+0120 already ends the number, before any
    // digit, so the answer is 0.
    EXPECT_EQ(CHxText("\xC4\xA0\xC4\xAD" "5", TextEncoding::Utf8).ToInt(), 0); // U+0120 U+012D
}

TEST_F(TextWrapper, CompareAppendAndTokens) {
    CHxText none(static_cast<TarvText>(nullptr)), other(static_cast<TarvText>(nullptr)),
        a("a", TextEncoding::PDFText);
    // Two null texts are equal, and a null text sorts before one with content.
    EXPECT_EQ(none.Compare(other), 0);
    EXPECT_EQ(none.Compare(a), -1);
    EXPECT_EQ(a.Compare(none), 1);
    // Compare ignores letter case, CompareExact does not.
    EXPECT_EQ(CHxText("Pin", TextEncoding::PDFText).Compare(CHxText("PIN", TextEncoding::PDFText)),
              0);
    EXPECT_NE(
        CHxText("Pin", TextEncoding::PDFText).CompareExact(CHxText("PIN", TextEncoding::PDFText)),
        0);

    // Appending to a null text creates one, and Append returns the wrapper so that calls chain.
    // Hexadecimal digits come out in upper case without a prefix: 255 gives FF.
    none.Append(a.Text()).Append(" and ").AppendInt(255, 16);
    none.AppendInt(-12, 10);
    EXPECT_EQ(UTF8(none), "a and FF-12");

    CHxText message("%NAME% is %STATUS%; %NAME%.", TextEncoding::PDFText);
    // One call replaces each occurrence: %NAME% stands twice in the message.
    message.ReplaceToken("%NAME%", CHxText("Ann", TextEncoding::PDFText));
    message.ReplaceToken("%STATUS%", CHxText("valid", TextEncoding::PDFText));
    EXPECT_EQ(UTF8(message), "Ann is valid; Ann.");

    uint64_t atoms = Host::Get().CallCount("Core", TarvCore::kAtomFromString);
    EXPECT_EQ(other.ToAtom(), kTarvNullAtom);
    // The unchanged call count shows that a null text gets the null atom without asking the host.
    EXPECT_EQ(Host::Get().CallCount("Core", TarvCore::kAtomFromString), atoms);
    EXPECT_EQ(CHxText("Sig", TextEncoding::PDFText).ToAtom(), HostAtom("Sig"));
}

TEST_F(TextWrapper, ListsAndDelimitedParts) {
    CHxText list(" a , \"b,c\", d", TextEncoding::PDFText), item;
    int32_t pos = 0;
    std::vector<std::string> items;
    // pos carries the place in the list from call to call. Blanks around an item are dropped, and
    // quotes protect a comma and are removed, so "b,c" stays one item.
    while (list.NextToken(pos, item))
        items.push_back(UTF8(item));
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b,c", "d"}));
    EXPECT_FALSE(list.NextToken(pos, item));
    // The failed call also clears the item, so the last one found does not linger.
    EXPECT_EQ(item.Text(), nullptr);

    CHxText s("x<yz>w", TextEncoding::PDFText), out;
    // Positions are byte offsets into UTF-16. The '>' is unit 4, so the result just past it is (4
    // + 1) * 2 = 10. With the end mark missing, the rest is taken and the result is the full
    // length, 6 * 2 = 12. With the start mark missing the result is 0.
    EXPECT_EQ(s.ExtractBetween(0, CHxText("<", TextEncoding::PDFText),
                               CHxText(">", TextEncoding::PDFText), out),
              10);
    EXPECT_EQ(UTF8(out), "yz");
    EXPECT_EQ(s.ExtractBetween(0, CHxText("<", TextEncoding::PDFText),
                               CHxText("]", TextEncoding::PDFText), out),
              12);
    EXPECT_EQ(UTF8(out), "yz>w");
    EXPECT_EQ(s.ExtractBetween(0, CHxText("[", TextEncoding::PDFText),
                               CHxText(">", TextEncoding::PDFText), out),
              0);
    EXPECT_EQ(s.ExtractBetween(12, CHxText("<", TextEncoding::PDFText),
                               CHxText(">", TextEncoding::PDFText), out),
              0);
    // An empty start mark begins right at the offset: byte 6 is unit 3, the 'z'.
    EXPECT_EQ(s.ExtractBetween(6, CHxText(), CHxText(">", TextEncoding::PDFText), out), 10);
    EXPECT_EQ(UTF8(out), "z");
}

TEST_F(TextWrapper, LineEndsAndBlanks) {
    // CR LF and LF CR each count as one line end, while two LFs are two, so the empty line before
    // the 6 survives.
    CHxText t = FromUnits(u"1\r\n2\n\r3\n4\r5\n\n6");
    t.NormalizeLineEnds();
    EXPECT_EQ(UTF8(t), "1\r2\r3\r4\r5\r\r6");

    CHxText padded = FromUnits(u"\u3000 a b\u00a0 ");
    // false strips blanks at the two ends only; true, used next, removes those inside as well.
    padded.Trim(false);
    EXPECT_EQ(UTF8(padded), "a b");
    padded.Trim(true);
    EXPECT_EQ(UTF8(padded), "ab");
    CHxText blanks = FromUnits(u" \t\u2002 ");
    blanks.Trim(true);
    // A text of nothing but blanks ends up null, not merely empty.
    EXPECT_EQ(blanks.Text(), nullptr);
    CHxText keep = FromUnits(u"\u000b x \u2000");
    keep.Trim(false); // U+000B and U+2000 are not blanks
    // The outermost units are no blanks, so the spaces they enclose are not at an end and all five
    // units stay.
    EXPECT_EQ(keep.GetUnitCount(), 5);
    CHxText wide = FromUnits(u"\u3000\u00e9t\u00e9 \u4e2d\u2003");
    wide.Trim(false); // units beyond ASCII keep their value
    EXPECT_EQ(UTF8(wide), "\u00e9t\u00e9 \u4e2d");
}

TEST_F(TextWrapper, OwnershipAndResources) {
    CHxText held("kept", TextEncoding::PDFText);
    held.LoadString(2598);
    // LoadString leaves the text already held as it was, while the null wrapper below gains a text
    // that is empty but not null.
    EXPECT_EQ(UTF8(held), "kept");
    CHxText empty(static_cast<TarvText>(nullptr));
    empty.LoadString(2598);
    ASSERT_NE(empty.Text(), nullptr);
    EXPECT_TRUE(empty.IsEmpty());

    CHxText copy(held), assigned;
    // A copy has its own host text, unlike the borrowed wrapper below, which shares the handle.
    EXPECT_NE(copy.Text(), held.Text());
    assigned = held;
    assigned = assigned;
    EXPECT_EQ(UTF8(assigned), "kept");
    CHxText borrowed = CHxText::Borrow(held.Text());
    EXPECT_EQ(borrowed.Text(), held.Text());
    held = held.Text(); // the same text: nothing happens
    EXPECT_EQ(UTF8(held), "kept");
    held.MakeEmpty();
    EXPECT_TRUE(held.IsEmpty());

    char buf[34];
    // The magnitude 2147483648 does not fit an int32_t, so a plain negation would overflow on this
    // value.
    EXPECT_STREQ(FormatLong(buf, INT32_MIN), "-2147483648");
}

TEST_F(TextWrapper, ObjectLayerValues) {
    TarvQelDoc doc = Qel<TarvQel::NewDocProc>(TarvQel::kNewDoc)(0);
    ASSERT_NE(doc, nullptr);
    // 0x80 and 0xE9 tell the three encodings apart: U+2022, U+0080 and U+00C4 for the first,
    // U+00E9 twice and then U+00C8 for the second.
    TarvQelObj latin = Qel<TarvQel::NewStringProc>(TarvQel::kNewString)(doc, 0, "\x80 caf\xE9", 6);
    // PDFDocEncoding, ISO 8859-1 and Mac Roman.
    EXPECT_EQ(UTF8(CHxText(latin, TextEncoding::PDFText)), "\xE2\x80\xA2 caf\xC3\xA9");
    EXPECT_EQ(UTF8(CHxText(latin, TextEncoding::Latin1)), "\xC2\x80 caf\xC3\xA9");
    EXPECT_EQ(UTF8(CHxText(latin, TextEncoding::Platform)), "\xC3\x84 caf\xC3\x88");
    TarvQelObj name =
        Qel<TarvQel::NewNameProc>(TarvQel::kNewName)(doc, 0, HostAtom("Orvane.Qvkline"));
    EXPECT_EQ(UTF8(CHxText(name, TextEncoding::PDFText)), "Orvane.Qvkline");
    TarvQelObj number = Qel<TarvQel::NewIntegerProc>(TarvQel::kNewInteger)(doc, 0, 7);
    // An object that holds no text, here an integer, gives an empty text rather than a null one or
    // the digits.
    CHxText other(number, TextEncoding::PDFText);
    ASSERT_NE(other.Text(), nullptr);
    EXPECT_TRUE(other.IsEmpty());
    // A stream's content, longer than one block of the reader.
    std::string content = "\xFE\xFF";
    for (int i = 0; i < 600; ++i)
        content += std::string("\x04\x16", 2);
    TarvQelObj stream = NewStreamObject(doc, content);
    CHxText fromStream(stream, TextEncoding::PDFText);
    // The stream holds 2 + 600 * 2 = 1202 bytes; the mark FE FF picks the encoding and is not
    // counted as a unit.
    EXPECT_EQ(fromStream.GetUnitCount(), 600);
    Qel<TarvQel::CloseDocProc>(TarvQel::kCloseDoc)(doc);
}

TEST_F(TextWrapper, HostErrorsBecomeRaiseErrors) {
    Host::Get().FailEntry("HxExtra", TarvHxText::kNewFromUnicodeLen, 0x00300042);
    try {
        FromUTF8("x");
        FAIL() << "no exception";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), 0x00300042u);
        EXPECT_STREQ(e.File(), "CHxText");
        // File and Line are compared as fixed values, so a change to what CHxText reports with an
        // error has to be made here too.
        EXPECT_EQ(e.Line(), 557);
    }
    Host::Get().FailEntry("HxExtra", TarvHxText::kCompare, 0x00300043);
    try {
        // Both temporaries already own host texts when Compare raises; unwinding must destroy
        // them, or TearDown finds them alive.
        CHxText("a", TextEncoding::PDFText).Compare(CHxText("b", TextEncoding::PDFText));
        FAIL() << "no exception";
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), 0x00300043u);
        EXPECT_EQ(e.Line(), 608);
    }
}

} // namespace
