// The encodings host texts are written from and read in, and the conversions between host
// texts and UTF-8 or the viewer's 8-bit encoding that callers use by name.
#pragma once
#include <TarvTextHFT.h>

#include <cstdint>
#include <string>
#include <string_view>

class CHxText;
namespace HxUtil {
class IConstText;
}

enum class TextEncoding : int32_t {
    PDFText,       // PDFDocEncoding, or UTF-16BE beginning FE FF
    Latin1,        // ISO 8859-1
    Ascii,         // US-ASCII
    Host,          // 8-bit in the host encoding given beside it (default: the viewer's)
    Platform,      // 8-bit in the host's platform encoding
    Viewer8Bit,    // 8-bit in the viewer's user-interface encoding
    Utf16,         // UTF-16 in the machine's byte order
    Utf16BE,       // UTF-16 big-endian
    Utf8,          // UTF-8
    Utf16BEMarked, // UTF-16BE with FE FF in front (read only)
};

// A text of the UTF-8 bytes.
CHxText FromUtf8(std::string_view utf8);
// The text's characters as UTF-8 ("" for no text).
std::string ToUtf8(TarvText text);
std::string ToUtf8(const CHxText& text);
std::string ToUtf8(const HxUtil::IConstText& text);

// A text of bytes in the viewer's 8-bit encoding, and the text in it ("" for no text); a
// character the encoding lacks becomes '?'.
CHxText FromViewer8Bit(std::string_view bytes);
std::string ToViewer8Bit(const CHxText& text);
