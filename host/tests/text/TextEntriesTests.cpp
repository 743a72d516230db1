// Host texts: PDF text strings, Unicode forms, 8-bit host encodings, the text services.
#include "TextHostTest.h"
#include "text/HostTexts.h"

#include <TarvSupportHFT.h>
#include <TarvTextHFT.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

using namespace tarv::host;
using namespace tarv::host::textdate;
namespace T = TarvHxText;

namespace {

// Drives the host's text services through their numbered table entries, with Hx and Tool giving
// each entry its function type, and compares the results with literal bytes or with the units the
// host stores. Texts that a test creates pass through Keep, so TearDown can destroy them and then
// demand that no text or memory block is left. Results in host memory pass through Take, which
// copies and frees them. Refused calls throw out of the fixture's exception frame, and RaisedBy
// turns that into an error code to compare.
template <class F> F Tool(unsigned n) {
    return Entry<F>("CoreTool", n);
}

// A fresh host with one exception frame whose raise throws Raised.
class TextEntries : public FramedHost {
protected:
    // The kept texts go first, so whatever the two counts still find was leaked by the test or by
    // an entry it called. The base class tears down last because the destroy calls and the counts
    // still need the host.
    void TearDown() override {
        for (TarvText t : made_)
            Hx<T::DestroyProc>(T::kDestroy)(t);
        EXPECT_EQ(text::LiveTexts(), 0u);
        EXPECT_EQ(Host::Get().LiveBlocks(), 0u);
        FramedHost::TearDown();
    }
    // Returns the handle it was given, so calls can be nested. Keep a text once only, since each
    // entry in the list is destroyed; a created text that is not kept fails the LiveTexts check.
    TarvText Keep(TarvText t) {
        made_.push_back(t);
        return t;
    }
    TarvText FromUTF8(const std::string& s) {
        return Keep(Hx<T::NewFromUnicodeLenProc>(T::kNewFromUnicodeLen)(
            s.data(), T::kFormUTF8, static_cast<int32_t>(s.size())));
    }
    // A new host-memory result as bytes (count given, or up to the terminator), freed.
    static std::string Take(void* p, size_t n) {
        // The copy must come before Free, and n has to be measured by the caller while the block
        // is still alive.
        std::string s(static_cast<const char*>(p), n);
        Host::Get().Free(p);
        return s;
    }
    // The length comes from strlen, so a text with a zero character inside would be cut short
    // here.
    std::string UTF8(TarvText t) {
        char* p = static_cast<char*>(Hx<T::GetUnicodeProc>(T::kGetUnicode)(t, T::kFormUTF8));
        return Take(p, std::strlen(p));
    }
    std::string PDFText(TarvText t) {
        int32_t n = -1;
        char* p = Hx<T::GetPDFTextProc>(T::kGetPDFText)(t, &n);
        // The count leaves out the terminator, which is two zero bytes even for one-byte text:
        // "Signed by Ann" gives n = 13 with zeros at 13 and 14.
        EXPECT_EQ(p[n], 0);
        EXPECT_EQ(p[n + 1], 0);
        return Take(p, static_cast<size_t>(n));
    }
    TarvText FromPDFText(const std::string& s) {
        return Keep(Hx<T::NewFromPDFTextLenProc>(T::kNewFromPDFTextLen)(
            s.data(), static_cast<int32_t>(s.size())));
    }
    int32_t Exact(TarvText a, TarvText b) { return Hx<T::CompareProc>(T::kCompareExact)(a, b); }

    std::vector<TarvText> made_;
};

// The one-byte form is expected only if every character has a PDFDocEncoding byte and the result
// cannot be mistaken for UTF-16. Thorn and y-diaeresis do have bytes, but FE FF at the start would
// read back as the UTF-16 marker, so that text must be written wide.
TEST_F(TextEntries, PDFTextStringsRoundTripAndChoosePDFDocExactlyWhenTheTextFits) {
    struct Case {
        const char* name;
        std::string utf8;
        bool pdfdoc;
    } cases[] = {
        {"ASCII", "Signed by Ann", true},
        {"Latin-1", "Ren\xC3\xA9 M\xC3\xBCller \xC2\xA9", true},
        {"PDFDoc specials", "\xE2\x80\xA2 \xE2\x82\xAC \xC5\x93 \xEF\xAC\x81",
         true}, // bullet euro oe fi
        {"Greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", false},
        {"CJK", "\xE7\xBD\xB2\xE5\x90\x8D", false},
        {"emoji", "ok \xF0\x9F\x94\x8F", false},
        {"soft hyphen",
         "a\xC2\xAD"
         "b",
         false}, // U+00AD has no PDFDocEncoding byte
        {"marker look-alike",
         "\xC3\xBE\xC3\xBF"
         "x",
         false}, // thorn, y-diaeresis: bytes FE FF
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TarvText t = FromUTF8(c.utf8);
        std::string pdf = PDFText(t);
        bool wide = pdf.starts_with("\xFE\xFF");
        EXPECT_EQ(!wide, c.pdfdoc);
        if (!wide) {
            // Holds because PDFDocEncoding has no character beyond the BMP, so one byte always
            // stands for one UTF-16 unit.
            EXPECT_EQ(pdf.size(), text::Units(t).size()); // one byte per character
        }
        TarvText back = FromPDFText(pdf);
        EXPECT_EQ(Exact(t, back), 0);
        EXPECT_EQ(UTF8(back), c.utf8);
        // The zero-terminated writer reads the same.
        TarvText z = Keep(
            Hx<T::NewFromPDFTextProc>(T::kNewFromPDFText)((pdf + std::string(2, '\0')).c_str()));
        // The input got two extra zero bytes because wide text ends at a zero unit, not at a zero
        // byte. The emoji row starts FE FF 00 6F, so a reader that stopped at the first zero byte
        // would lose everything after the marker.
        EXPECT_EQ(Exact(t, z), 0);
    }
}

// Each line of the data file pairs a byte in hex with its UTF-16 unit in hex, or with "-" for a
// byte that has no character.
TEST_F(TextEntries, PDFDocEncodingAgreesWithPikepdf) {
    std::ifstream in(AreaTestData("text", "pdfdoc.txt"));
    ASSERT_TRUE(in);
    std::string byteHex, unit;
    int seen = 0;
    while (in >> byteHex >> unit) {
        char b = static_cast<char>(std::stoi(byteHex, nullptr, 16));
        if (b == 0) continue;
        TarvText t = FromPDFText(std::string(1, b));
        const std::u16string& u = text::Units(t);
        // Asserted rather than expected, since u[0] is read next.
        ASSERT_EQ(u.size(), 1u);
        if (unit == "-") {
            // No way back is checked here: all undefined bytes read as the same U+FFFD, so the
            // original byte is lost.
            EXPECT_EQ(u[0], 0xFFFD) << byteHex;
        } else {
            EXPECT_EQ(u[0], std::stoi(unit, nullptr, 16)) << byteHex;
            EXPECT_EQ(PDFText(t), std::string(1, b)) << byteHex;
        }
        ++seen;
    }
    // All 256 byte values less the skipped zero. Without this count, a truncated data file, or one
    // that stops parsing early, would pass.
    EXPECT_EQ(seen, 255);
}

TEST_F(TextEntries, UnicodeFormsInAndOut) {
    TarvText t = FromUTF8("a\xC3\xA9\xF0\x9F\x94\x8F"); // a, e-acute, U+1F50F
    // U+1F50F is stored as a surrogate pair: less 0x10000 it is 0xF50F, whose top bits 0x3D give
    // D83D and whose low ten bits 0x10F give DD0F.
    EXPECT_EQ(text::Units(t), (std::u16string{u'a', 0xE9, 0xD83D, 0xDD0F}));
    auto get = Hx<T::GetUnicodeProc>(T::kGetUnicode);
    // Four units make eight bytes and the zero unit two more, hence 10. The expected string needs
    // its length spelt out because it contains zeros.
    EXPECT_EQ(Take(get(t, T::kFormUTF16BE), 10), std::string("\0a\0\xE9\xD8\x3D\xDD\x0F\0\0", 10));
    // This pointer is borrowed from the text, so it does not go through Take.
    const uint16_t* ref = Hx<T::GetUnicodeRefProc>(T::kGetUnicodeRef)(t);
    EXPECT_EQ(ref[1], 0xE9);
    EXPECT_EQ(ref[4], 0);
    // Zero-terminated input in each form.
    auto z = Hx<T::NewFromUnicodeProc>(T::kNewFromUnicode);
    const char16_t native[] = u"a\u00e9";
    EXPECT_EQ(
        Exact(Keep(z("\0a\0\xE9\0\0", T::kFormUTF16BE)), Keep(z(native, T::kFormUTF16Native))), 0);
    EXPECT_EQ(Exact(Keep(z("a\xC3\xA9", T::kFormUTF8)), Keep(z(native, T::kFormUTF16Native))), 0);
    // Malformed UTF-8 reads as replacement characters, one per bad sequence.
    EXPECT_EQ(text::Units(FromUTF8("x\xC3(\xFFy\xE2\x82")),
              (std::u16string{u'x', 0xFFFD, u'(', 0xFFFD, u'y', 0xFFFD}));
    EXPECT_EQ(RaisedBy([&] { Hx<T::GetUnicodeProc>(T::kGetUnicode)(t, 3); }),
              kTarvTextErrParameter);
}

TEST_F(TextEntries, HostEncodingsAndTheCannotEncodeTest) {
    auto enc = Hx<T::GetEncodedProc>(T::kGetEncoded);
    auto dec = Hx<T::NewFromEncodedLenProc>(T::kNewFromEncodedLen);
    struct Case {
        int32_t encoding;
        std::string utf8, bytes;
    } cases[] = {
        {kTarvEncGreek, "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", "\xD9\xEC\xDD\xE3\xE1"},
        {kTarvEncRoman, "\xC3\xA9\xE2\x80\xA0", "\x8E\xA0"}, // e-acute, dagger in Mac Roman
        {kTarvEncJapanese, "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},
        {kTarvEncCyrillic, "\xD0\x96", "\x86"},
        {kTarvEncPDFDoc, "\xE2\x82\xAC", "\xA0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        TarvText t = FromUTF8(c.utf8);
        char* p = enc(t, c.encoding);
        // strlen is enough here because none of the expected encodings contains a zero byte.
        EXPECT_EQ(Take(p, std::strlen(p)), c.bytes);
        EXPECT_EQ(UTF8(Keep(dec(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.encoding))),
                  c.utf8);
    }
    // Characters a set cannot hold come out as '?'.
    char* p = enc(FromUTF8("a\xE7\xBD\xB2"), kTarvEncGreek);
    EXPECT_EQ(Take(p, std::strlen(p)), "a?");
    EXPECT_EQ(RaisedBy([&] { enc(FromUTF8("a"), 12345); }), kTarvTextErrEncoding);

    // Conversion number 0 is ISO 8859-1; entry 29 tells when it cannot hold the text.
    auto cannot = Hx<T::CannotConvertProc>(T::kCannotConvert);
    // U+00FF is the last character of ISO 8859-1, so this text just fits; the euro sign on the
    // next line does not.
    EXPECT_EQ(cannot(FromUTF8("caf\xC3\xA9 \xC3\xBF"), 0), 0u);
    EXPECT_EQ(cannot(FromUTF8("\xE2\x82\xAC"), 0), 1u);
    EXPECT_EQ(cannot(FromUTF8("caf\xC3\xA9"), 1), 1u);
    const char* ref = Hx<T::GetConvertedRefProc>(T::kGetConvertedRef)(FromUTF8("caf\xC3\xA9"), 0);
    EXPECT_STREQ(ref, "caf\xE9");
}

TEST_F(TextEntries, BorrowedFormsStayValidUntilTheTextChanges) {
    // The literal is split because a hex escape takes every hex digit that follows: "\x9Fe" would
    // be read as one escape.
    TarvText t = FromUTF8("Stra\xC3\x9F"
                          "e");
    auto ref8 = Hx<T::GetEncodedRefProc>(T::kGetEncodedRef);
    const char* roman = ref8(t, kTarvEncRoman);
    const char* latin = Hx<T::GetConvertedRefProc>(T::kGetConvertedRef)(t, 0);
    // Asking again for the same encoding must give the same pointer, and fetching the other form
    // in between must not disturb it. Neither pointer is used after the append below, which
    // changes the text.
    EXPECT_EQ(ref8(t, kTarvEncRoman), roman);
    EXPECT_STREQ(roman, "Stra\xA7"
                        "e");
    EXPECT_STREQ(latin, "Stra\xDF"
                        "e");
    // Source and target are the same text, so the entry must not read its source while that is
    // growing.
    Hx<T::AppendProc>(T::kAppend)(t, t); // appending a text to itself doubles it
    EXPECT_EQ(UTF8(t), "Stra\xC3\x9F"
                       "eStra\xC3\x9F"
                       "e");
}

TEST_F(TextEntries, CompareReplaceNormaliseAndNumbers) {
    auto cmp = Hx<T::CompareProc>(T::kCompare);
    TarvText lower = FromUTF8("abc"), upper = FromUTF8("ABC"), longer = FromUTF8("abcd");
    // kCompare ignores case where kCompareExact does not, and a text that is the start of another
    // sorts before it.
    EXPECT_EQ(cmp(lower, upper), 0);
    EXPECT_NE(Exact(lower, upper), 0);
    EXPECT_EQ(cmp(lower, longer), -1);
    EXPECT_EQ(cmp(longer, lower), 1);
    // Code points order supplementary characters after the rest of the BMP.
    EXPECT_EQ(Exact(FromUTF8("\xF0\x9F\x94\x8F"), FromUTF8("\xEF\xBF\xBD")), 1);

    TarvText msg = FromUTF8("%NAME% signed; %NAME% (%STATUS%)");
    // The replacement contains the token itself, so replaced text must not be scanned again or the
    // work would never end.
    Hx<T::ReplaceTokenProc>(T::kReplaceToken)(msg, "%NAME%", FromUTF8("%NAME%\xC3\xA9"));
    EXPECT_EQ(UTF8(msg), "%NAME%\xC3\xA9 signed; %NAME%\xC3\xA9 (%STATUS%)");
    // A null replacement deletes the token and leaves the brackets around it.
    Hx<T::ReplaceTokenProc>(T::kReplaceToken)(msg, "%STATUS%", nullptr);
    EXPECT_EQ(UTF8(msg), "%NAME%\xC3\xA9 signed; %NAME%\xC3\xA9 ()");

    TarvText composed = FromUTF8("e\xCC\x81t\xC3\xA9 \xE2\x82\xAC");
    // The combining accent U+0301 is not in ISO 8859-1, although the composed letter is.
    // Conversion therefore does not compose first; that takes the separate normalise call below,
    // which changes the text in place.
    EXPECT_EQ(Hx<T::CannotConvertProc>(T::kCannotConvert)(FromUTF8("e\xCC\x81"), 0), 1u);
    Hx<T::NormalizeProc>(T::kNormalize)(composed, T::kNormalizeCompose);
    EXPECT_EQ(UTF8(composed), "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC");

    // The extremes matter: INT32_MIN has no positive counterpart in 32 bits, and UINT32_MAX would
    // print as -1 if it passed through a signed type.
    EXPECT_EQ(UTF8(Keep(Hx<T::NewFromSignedProc>(T::kNewFromSigned)(INT32_MIN))), "-2147483648");
    EXPECT_EQ(UTF8(Keep(Hx<T::NewFromUnsignedProc>(T::kNewFromUnsigned)(UINT32_MAX))),
              "4294967295");

    TarvText secret = FromUTF8("pin 1234");
    // Finish empties the text but leaves the handle usable, so it can still be queried here and is
    // destroyed in TearDown like the others.
    Hx<T::FinishProc>(T::kFinish)(secret);
    EXPECT_EQ(Hx<T::IsEmptyProc>(T::kIsEmpty)(secret), 1u);
}

TEST_F(TextEntries, ToolConversionsSearchAndGuess) {
    auto toU = Tool<TarvTextTool::ToUnicodeProc>(TarvTextTool::kToUnicode);
    auto fromU = Tool<TarvTextTool::FromUnicodeProc>(TarvTextTool::kFromUnicode);
    // Sized first, then converted.
    int32_t n = toU(kTarvEncPDFDoc, "\x80x", 2, nullptr, 0);
    // Lengths are in bytes with no terminator: two characters become two UTF-16 units, so four
    // bytes. A null buffer only asks for the size.
    ASSERT_EQ(n, 4);
    char out[4];
    EXPECT_EQ(toU(kTarvEncPDFDoc, "\x80x", 2, out, 4), 4);
    EXPECT_EQ(std::string(out, 4), std::string("\x20\x22\0x", 4));
    // Starts at a value that is neither answer, so both calls are seen to write it: 1 after a
    // loss, and 0 again when nothing is lost.
    TarvBool32 lost = 7;
    const char units[] = {0, 'a', 0x4E, 0x00, 0, 'b'};
    char eight[3];
    EXPECT_EQ(fromU(kTarvEncPDFDoc, units, 6, eight, 3, &lost), 3);
    EXPECT_EQ(std::string(eight, 3), "a?b");
    EXPECT_EQ(lost, 1u);
    EXPECT_EQ(fromU(kTarvEncPDFDoc, units, 2, eight, 3, &lost), 1);
    EXPECT_EQ(lost, 0u);

    auto find = Tool<TarvTextTool::FindUnicodeProc>(TarvTextTool::kFindUnicode);
    // Offsets and lengths are in bytes although the text is in units: seven units are 14 bytes,
    // and "<" at units 1 and 6 is found at 2 and 12. Starting at byte 4 skips the first one.
    const char16_t hay[] = u"x<yz>w<";
    EXPECT_EQ(find(reinterpret_cast<const uint16_t*>(hay), 14,
                   reinterpret_cast<const uint16_t*>(u"<"), 2, 0),
              2);
    EXPECT_EQ(find(reinterpret_cast<const uint16_t*>(hay), 14,
                   reinterpret_cast<const uint16_t*>(u"<"), 2, 4),
              12);
    EXPECT_EQ(find(reinterpret_cast<const uint16_t*>(hay), 14,
                   reinterpret_cast<const uint16_t*>(u"q"), 2, 0),
              -1);

    auto guess = Tool<TarvTextTool::GuessEncodingProc>(TarvTextTool::kGuessEncoding);
    struct Case {
        std::string utf16be;
        int32_t encoding;
    } cases[] = {
        {std::string("\0a\x20\x22", 4), kTarvEncPDFDoc},
        {std::string("\x04\x16", 2), kTarvEncCyrillic},
        {std::string("\x03\xB1", 2), kTarvEncGreek},
        {std::string("\x65\xE5\x67\x2C", 4), kTarvEncJapanese},
        {std::string("\xD8\x3D\xDD\x0F", 4), kTarvEncUnicode},
    };
    // The emoji row shows the fallback: text that none of the 8-bit sets can hold is answered with
    // kTarvEncUnicode.
    for (const auto& c : cases)
        EXPECT_EQ(guess(c.utf16be.data(), static_cast<int32_t>(c.utf16be.size())), c.encoding);
}

TEST_F(TextEntries, ConfiguredEncodingsAndBadHandles) {
    EXPECT_EQ(TarvEntry<TarvViewText::GetUIEncodingProc>(Host::Get().Find("TarvView")->Hft(),
                                                         TarvViewText::kGetUIEncoding)(),
              kTarvEncRoman);
    HostConfig cfg = HostConfig::Default();
    cfg.configuration["UIEncoding"] = "7";
    // The frame belongs to the host about to be replaced, so it is popped first and pushed again
    // on the new one. The RaisedBy checks below need a frame there.
    Host::Get().PopFrame();
    Host::Reset(cfg);
    Host::Get().PushFrame(nullptr, &ThrowRaise);
    EXPECT_EQ(TarvEntry<TarvViewText::GetUIEncodingProc>(Host::Get().Find("TarvView")->Hft(),
                                                         TarvViewText::kGetUIEncoding)(),
              kTarvEncCyrillic);
    int dummy = 0;
    // The address is valid memory but not a text, so the host has to recognise its own handles
    // rather than merely test for null.
    EXPECT_EQ(
        RaisedBy([&] { Hx<T::IsEmptyProc>(T::kIsEmpty)(reinterpret_cast<TarvText>(&dummy)); }),
        kTarvTextErrParameter);
    EXPECT_EQ(RaisedBy([&] { Hx<T::DupProc>(T::kDup)(nullptr); }), kTarvTextErrParameter);
    EXPECT_EQ(RaisedBy([&] { Hx<T::NewFromPDFTextLenProc>(T::kNewFromPDFTextLen)("x", -1); }),
              kTarvTextErrParameter);
}

} // namespace
