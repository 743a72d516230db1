/*
 * Looks up dialog strings by name and converts texts to bytes; a name with a negative number, or a
 * text without bytes, comes out empty.
 */
#include "RizOreDialogs/SigTexts.h"

#include "StringTable.h"

CHxText SigDialogString(const char* name) {
    const int32_t number = StringTableNumber(name);
    if (number < 0) {
        CHxText empty;
        empty.EnsureText();
        return empty;
    }
    return CHxText(static_cast<uint16_t>(number));
}

std::string SigDialogUtf8(const CHxText& text) {
    int32_t n = 0;
    const char* bytes = text.Text() ? text.GetBytesRef(&n, TextEncoding::Viewer8Bit) : nullptr;
    return bytes && n > 0 ? std::string(bytes, static_cast<size_t>(n)) : "";
}
