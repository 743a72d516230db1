// Texts of settings values: host strings (8-bit, UTF-16BE beginning FE FF, or UTF-8) and host
// texts to and from UTF-8.
#pragma once
#include "CHxText.h"

#include "HxUtil/MemBlob.h"

#include <string>
#include <string_view>

class ISettingsValue;

namespace settings {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUTF8(std::string_view bytes);
// The host text of a host string: FE FF and UTF-16BE, else UTF-8 when the bytes are UTF-8,
// else PDFDocEncoding.
CHxText HostStringText(const std::string& bytes);
// The UTF-8 bytes of a host text (empty for no text).
std::string TextUTF8(const CHxText& text);
// A host text of UTF-8 bytes.
CHxText UTF8Text(std::string_view utf8);
// The bytes in Base64, one line.
std::string Base64Text(const HxUtil::CMemBlob& bytes);
// The UTF-8 of a value's text; empty for no value.
std::string TextUTF8Of(const ISettingsValue* value);

} // namespace settings
