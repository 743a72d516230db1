// Texts of the handler's settings pages: host texts as UTF-8 and strings of the plug-in's table.
#pragma once
#include "CHxText.h"
#include "StringTable.h"

#include <HxUtil/Text.h>

#include <string>

namespace QvkHandler::uitext {

inline std::string Utf8(const CHxText& text) {
    if (!text.Text() || text.IsEmpty()) return "";
    int32_t n = 0;
    const char* bytes = text.GetBytesRef(&n, 4);
    return bytes && n > 0 ? std::string(bytes, static_cast<size_t>(n)) : "";
}

inline std::string Utf8(const HxUtil::IConstText& text) {
    return Utf8(CHxText(text.GetText()));
}

// The plug-in's string of that name as UTF-8 ("" when it has none).
inline std::string Str(const char* name) {
    const int32_t number = StringTableNumber(name);
    return number < 0 ? "" : Utf8(CHxText(static_cast<uint16_t>(number)));
}

} // namespace QvkHandler::uitext
