// The signature plug-in's appearance builders ("TelvorHFT" entries 9, 70, 71, 72): widget
// appearances of layered sub-forms, layered forms from chains of layer records, logos from
// content streams, and the text layout they share.
#pragma once
#include <TarvPDModelHFT.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarv::host::sig {

// Notices of redrawn signature appearances (entry 9) the document has had.
int DocumentNotices(TarvPDDoc doc);

// Text set in a standard font: the lines of a text as shown (directional marks dropped,
// right-to-left runs in visual order), encoded for a simple font whose /Differences give the
// characters outside WinAnsi codes 1 to 31.
struct TextLine {
    std::string codes; // the font's codes, in drawing order
    double width = 0;  // in thousandths of the font size
    bool rightToLeft = false;
};
// Lines are separated by carriage returns or line feeds.  A line is right to left when its
// first strong character is, or, with none, when it opens with U+202B or U+202E or the whole
// block is (blockRightToLeft).  extra holds the characters of the codes 1, 2, ... that the
// font's /Differences give; new ones are added (31 at most, then "?").
std::vector<TextLine> SetText(const std::u16string& text, const std::string& baseFont,
                              bool blockRightToLeft, std::vector<char16_t>& extra);
// The width of one code of a standard font, in thousandths of the font size.
double GlyphWidth(const std::string& baseFont, unsigned char code);

} // namespace tarv::host::sig
