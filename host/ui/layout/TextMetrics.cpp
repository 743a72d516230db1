#include "TextMetrics.h"

#include <algorithm>

namespace tarv::host::ui {
namespace {

// Splits at "\r\n", "\r" and "\n".
std::vector<std::u16string_view> Paragraphs(std::u16string_view text) {
    std::vector<std::u16string_view> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        out.push_back(text.substr(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    out.push_back(text.substr(start));
    return out;
}

void WrapParagraph(std::u16string_view para, size_t perLine, std::vector<std::u16string>& out) {
    std::u16string line;
    size_t i = 0;
    while (i < para.size()) {
        size_t end = para.find(u' ', i);
        if (end == std::u16string_view::npos) end = para.size();
        std::u16string_view word = para.substr(i, end - i);
        size_t need = line.empty() ? word.size() : line.size() + 1 + word.size();
        if (need <= perLine) {
            if (!line.empty()) line += u' ';
            line += word;
        } else {
            if (!line.empty()) out.push_back(std::move(line));
            line.clear();
            while (word.size() > perLine) {
                out.emplace_back(word.substr(0, perLine));
                word.remove_prefix(perLine);
            }
            line = word;
        }
        i = end + 1;
    }
    out.push_back(std::move(line));
}

} // namespace

std::u16string FromUnits(const uint16_t* units) {
    if (!units) return {};
    size_t n = 0;
    while (n < kMaxTextUnits && units[n])
        ++n;
    return std::u16string(reinterpret_cast<const char16_t*>(units), n);
}

std::u16string FromUtf8(std::string_view in) {
    std::u16string out;
    for (size_t i = 0; i < in.size();) {
        auto c = static_cast<unsigned char>(in[i]);
        uint32_t cp = 0xFFFD;
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > in.size()) {
            ++i;
        } else {
            cp = n == 1 ? c : c & (0x7F >> n);
            bool ok = true;
            for (size_t k = 1; k < n; ++k) {
                auto d = static_cast<unsigned char>(in[i + k]);
                if ((d & 0xC0) != 0x80) ok = false;
                cp = (cp << 6) | (d & 0x3F);
            }
            if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
            i += ok ? n : 1;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view in) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        uint32_t cp = in[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

int32_t CopyUnits(std::u16string_view text, uint16_t* buffer, int32_t capacity) {
    if (!buffer || capacity <= 0) return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    for (size_t i = 0; i < n; ++i)
        buffer[i] = text[i];
    buffer[n] = 0;
    return static_cast<int32_t>(n);
}

int TextWidth(std::u16string_view text) {
    size_t widest = 0;
    for (auto p : Paragraphs(text))
        widest = std::max(widest, p.size());
    return static_cast<int>(widest) * kCharWidth;
}

std::vector<std::u16string> WrapText(std::u16string_view text, int width) {
    std::vector<std::u16string> lines;
    if (text.empty()) return lines;
    size_t perLine = std::max(1, width / kCharWidth);
    for (auto p : Paragraphs(text))
        WrapParagraph(p, perLine, lines);
    return lines;
}

int TextHeight(std::u16string_view text, int width) {
    return static_cast<int>(WrapText(text, width).size()) * kLineHeight;
}

} // namespace tarv::host::ui
