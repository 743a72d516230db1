// Texts of the handler's settings pages: host texts as UTF-8 and strings of the plug-in's table.
#pragma once
#include "CHxText.h"
#include "StringTable.h"

#include <HxUtil/Text.h>

#include <string>

namespace QvkHandler::uitext {

// The plug-in's string of that name as UTF-8 ("" when it has none).
inline std::string Str(const char* name) {
    const int32_t number = StringTableNumber(name);
    return number < 0 ? "" : ToUtf8(CHxText(static_cast<uint16_t>(number)));
}

} // namespace QvkHandler::uitext
