// The sender's name of an opened FDF as one line of display text.
#include "FDFOpen/FDFOpenDialogs.h"

#include "RtkUtils.h"
#include "UnicodeSpaces.h"

#include <string>

namespace {

bool IsBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}

bool IsSpace(char16_t c) {
    return IsUnicodeSpace(c);
}

// The normalised form of the characters (no byte-order mark).
std::u16string Normalize(const std::u16string& in) {
    size_t begin = 0, end = in.size();
    while (begin < end && IsSpace(in[begin]))
        ++begin;
    while (end > begin && IsSpace(in[end - 1]))
        --end;
    if (begin == end) return {};
    std::u16string out(1, in[begin]);
    for (size_t i = begin + 1; i < end && !IsBreak(in[i]);) {
        if (!IsSpace(in[i])) {
            out += in[i++];
            continue;
        }
        size_t j = i;
        while (j < end && IsSpace(in[j]) && !IsBreak(in[j]))
            ++j;
        const bool reachesBreak = j == end || IsBreak(in[j]);
        if (j - i >= 2 && reachesBreak) break;
        out += u' ';
        i = j;
    }
    if (!out.empty() && out.back() == u'.') out.pop_back();
    return out;
}

} // namespace

void NormalizeFDFDisplayText(CHxText& text) {
    if (!text.Text() || text.IsEmpty()) return;
    std::u16string units = UnitsOfText(text.Text());
    if (!units.empty() && units.front() == 0xFEFF) units.erase(0, 1);
    std::u16string normal = Normalize(units);
    if (normal.empty()) {
        text.MakeEmpty();
        return;
    }
    std::string bytes; // UTF-16BE

    for (char16_t c : normal) {
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    text.SetBytes(bytes.data(), static_cast<int32_t>(bytes.size()), TextEncoding::Utf16BE);
}
