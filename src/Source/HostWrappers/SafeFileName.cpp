#include "SafeFileName.h"

std::string MakeSafeFileName(std::string_view name) {
    std::string safe;
    safe.reserve(name.size());
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (c == ' ') continue;
        bool replaced = c == '.' || c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F;
        safe += replaced ? '_' : c;
    }
    return safe;
}

std::string CutUtf8(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    size_t end = limit;
    // A continuation byte at the cut belongs to a character that would be split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}
