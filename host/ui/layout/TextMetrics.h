// Texts of the user-interface suites (zero-terminated UTF-16 in the machine's byte order) and
// the fixed text metrics every font shares: 7 pixels per UTF-16 unit, 16 pixels per line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::host::ui {

constexpr int kCharWidth = 7;
constexpr int kLineHeight = 16;

// A zero-terminated UTF-16 text from a plug-in; null gives the empty text.  At most
// kMaxTextUnits units are read (a text without a terminator is cut there).
constexpr size_t kMaxTextUnits = 1 << 20;
std::u16string FromUnits(const uint16_t* units);

std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view units);

// Copies a text into a plug-in's buffer of `capacity` units (terminator included); answers the
// units copied, without the terminator.
int32_t CopyUnits(std::u16string_view text, uint16_t* buffer, int32_t capacity);

// Width of a text set on one line (the widest of its lines).
int TextWidth(std::u16string_view text);
// The lines of a text wrapped at `width` pixels: breaks at line ends ("\r\n", "\r", "\n") and
// at spaces; a word wider than the width is cut by characters.  An empty text has no line.
std::vector<std::u16string> WrapText(std::u16string_view text, int width);
// Height of a text wrapped at `width`: its line count times kLineHeight.
int TextHeight(std::u16string_view text, int width);

} // namespace tarv::host::ui
