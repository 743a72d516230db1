// The sender's name of an opened FDF as one line: one table of texts and what is shown.
#include "FDFOpen/FDFOpenDialogs.h"

#include "RtkUtils.h"
#include "SigTestSupport.h"

#include <gtest/gtest.h>

namespace {

class DisplayText : public sigtest::SigTest {};

// Writes each unit high byte first, as Utf16BE expects: U+3000 becomes the bytes 0x30 0x00. The
// length is passed along because a Latin letter has a zero high byte, so the bytes cannot be read
// as a zero-terminated string.
CHxText FromUnits(const std::u16string& units) {
    std::string bytes;
    for (char16_t c : units) {
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return CHxText(bytes.data(), static_cast<int32_t>(bytes.size()), TextEncoding::Utf16BE);
}

// A line break ends the text, so what follows "\n" or "\r" is not shown. One final period goes and
// no more: "A. B. C.." keeps the period after C.
TEST_F(DisplayText, OneLineOfSingleSpacesWithoutAFinalPeriod) {
    struct Case {
        const char* what;
        std::u16string in, shown;
    } cases[] = {
        {"two words, two tabs, a period, a second line", u"Alice\t\tExample.\nSecond line",
         u"Alice Example"},
        {"a carriage return ends the line", u"Alice Example\rmore", u"Alice Example"},
        {"leading and trailing blanks", u"   Alice  \t ", u"Alice"},
        {"a single tab becomes a space", u"Alice\tExample", u"Alice Example"},
        {"a run of blanks before the break is cut", u"Alice  \nExample", u"Alice"},
        {"only white space", u" \t\r\n\u3000 ", u""},
        {"a byte-order mark is skipped", u"\uFEFFAlice Example", u"Alice Example"},
        {"an ideographic space is white space", u"Alice\u3000Example", u"Alice Example"},
        {"two ideographic spaces become one space", u"\u5F20\u3000\u3000\u4F1F", u"\u5F20 \u4F1F"},
        {"only the last period goes", u"A. B. C..", u"A. B. C."},
        {"a lone period", u".", u""},
        {"nothing to change", u"Alice", u"Alice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The text is changed in place, so each case builds its own from the input.
        CHxText text = FromUnits(c.in);
        NormalizeFDFDisplayText(text);
        // Compared as UTF-16 units, which keeps the expected values independent of any 8-bit
        // encoding.
        EXPECT_EQ(UnitsOfText(text.Text()), c.shown);
    }
}

} // namespace
