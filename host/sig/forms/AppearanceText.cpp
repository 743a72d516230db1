// Text for appearance layers: WinAnsi codes with the rest as /Differences codes, the widths of
// the standard fonts, and the visual order of right-to-left lines.
#include "Appearance.h"

#include "text/Bidi.h"

#include <algorithm>

namespace tarv::host::sig {
namespace {

using text::IsDirectionalMark;
using text::IsLeftToRight;
using text::IsRightToLeft;

// Helvetica's widths of the codes 32 to 126.
constexpr short kHelvetica[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
// Helvetica-Bold's.
constexpr short kHelveticaBold[95] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// WinAnsi codes 0x80 to 0x9F by character.
struct Special {
    char16_t ch;
    unsigned char code;
};
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no entry because WinAnsi assigns them no character of their
// own.
constexpr Special kWinAnsi[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};

// Printable ASCII and U+00A0 to U+00FF are their own codes; the table supplies the rest, so U+20AC
// gives 0x80. The result -1 covers everything else, control characters included, and sends SetText
// to the /Differences codes.
int WinAnsi(char16_t c) {
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return c;
    for (const Special& s : kWinAnsi)
        if (s.ch == c) return s.code;
    return -1;
}

// Gives at least one line, even for empty text, and a break at the very end adds an empty last
// line.
std::vector<std::u16string> SplitLines(const std::u16string& text) {
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            // A carriage return followed by a line feed is one break; without the skip it would
            // leave an empty line between the two.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// The line in visual order: for a right-to-left line the runs go from right to left and the
// characters of right-to-left runs are reversed; runs of other characters keep their order.
std::u16string Visual(const std::u16string& shown, bool rtl) {
    if (!rtl) return shown;
    std::vector<std::u16string> runs;
    std::vector<bool> kinds;
    for (char16_t c : shown) {
        // Spaces join right-to-left runs, so neighbouring right-to-left words are reversed as one
        // piece and their order turns with them.
        bool r = IsRightToLeft(c) || c == u' ';
        if (runs.empty() || kinds.back() != r) {
            runs.emplace_back();
            kinds.push_back(r);
        }
        runs.back() += c;
    }
    std::u16string out;
    // Takes the runs from last to first. Writing capitals for right-to-left letters, "AB 12 C"
    // splits into "AB ", "12" and " C" and comes out as "C 12 BA", with the number still readable.
    for (size_t i = runs.size(); i-- > 0;) {
        std::u16string run = runs[i];
        if (kinds[i]) std::reverse(run.begin(), run.end());
        out += run;
    }
    return out;
}

} // namespace

double GlyphWidth(const std::string& baseFont, unsigned char code) {
    // A prefix test, so the bold and oblique Courier fonts are covered as well; all of them are
    // fixed pitch.
    if (baseFont.rfind("Courier", 0) == 0) return 600;
    bool bold = baseFont.find("Bold") != std::string::npos;
    if (code >= 32 && code <= 126) return (bold ? kHelveticaBold : kHelvetica)[code - 32];
    // Codes outside 32 to 126 share one nominal width. That includes the /Differences codes 1 to
    // 31 and accented letters, so lines using them are measured approximately.
    return 556;
}

std::vector<TextLine> SetText(const std::u16string& text, const std::string& baseFont,
                              bool blockRightToLeft, std::vector<char16_t>& extra) {
    std::vector<TextLine> out;
    for (const std::u16string& raw : SplitLines(text)) {
        TextLine line;
        bool strong = false;
        // The first strong character decides and ends the search, so later characters of the other
        // direction do not change the line's alignment.
        for (char16_t c : raw) {
            if (IsRightToLeft(c)) {
                line.rightToLeft = true;
                strong = true;
                break;
            }
            if (IsLeftToRight(c)) {
                strong = true;
                break;
            }
        }
        if (!strong)
            line.rightToLeft = blockRightToLeft ||
                               (!raw.empty() && (raw.front() == 0x202B || raw.front() == 0x202E));
        // Marks are dropped only now, because the test above still needs a leading U+202B or
        // U+202E.
        std::u16string shown;
        for (char16_t c : raw)
            if (!IsDirectionalMark(c)) shown += c;
        for (char16_t c : Visual(shown, line.rightToLeft)) {
            int code = WinAnsi(c);
            if (code < 0) {
                // A character met before keeps its code, even when an earlier call with the same
                // extra added it.
                auto it = std::find(extra.begin(), extra.end(), c);
                if (it != extra.end()) {
                    code = static_cast<int>(it - extra.begin()) + 1;
                } else if (extra.size() < 31) {
                    // The code is the position counted from 1, so the first character added gets
                    // 1. The limit of 31 keeps these codes below 32, where the WinAnsi characters
                    // begin.
                    extra.push_back(c);
                    code = static_cast<int>(extra.size());
                } else {
                    code = '?';
                }
            }
            line.codes += static_cast<char>(code);
            line.width += GlyphWidth(baseFont, static_cast<unsigned char>(code));
        }
        // Empty lines are returned too, so that callers count them in the height of the block.
        out.push_back(std::move(line));
    }
    return out;
}

} // namespace tarv::host::sig
