/*
 * Converts between byte strings and CHxText, and turns setting values and binary blobs into plain
 * strings. Host bytes are read as UTF-8 only if they pass a strict check and as PDFText otherwise;
 * outgoing text is UTF-8.
 */
#include "RizOre/Settings/SettingsText.h"

#include "RizOre/Settings/SettingsValue.h"

#include "HxUtil/Base.h"
#include "HxUtil/Encoding.h"

#include <cstdlib>

namespace settings {

bool IsUTF8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + n, so that index must exist: a three-byte lead at
        // the start of a two-byte string gives 0 + 2 >= 2 and fails.
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Smallest code point for each count of continuation bytes, which rejects overlong forms:
        // C0 80 decodes to 0, below 0x80. Surrogates and values past 0x10FFFF fail too.
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

CHxText HostStringText(const std::string& bytes) {
    const auto len = static_cast<int32_t>(bytes.size());
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return CHxText(bytes.data(), len, TextEncoding::PDFText);
    if (IsUTF8(bytes)) return CHxText(bytes.data(), len, TextEncoding::Utf8);
    return CHxText(bytes.data(), len, TextEncoding::PDFText);
}

std::string TextUTF8(const CHxText& text) {
    if (!text.Text()) return {};
    int32_t len = 0;
    char* bytes = text.GetBytes(&len, TextEncoding::Utf8);
    // The copy is made before the host buffer is freed; a null buffer yields an empty string.
    std::string out(bytes ? bytes : "", bytes ? static_cast<size_t>(len) : 0);
    HxUtil::HostFree(bytes);
    return out;
}

CHxText UTF8Text(std::string_view utf8) {
    return CHxText(utf8.data(), static_cast<int32_t>(utf8.size()), TextEncoding::Utf8);
}

std::string Base64Text(const HxUtil::CMemBlob& bytes) {
    HxUtil::CMemBlob b64 = HxUtil::EncodeBase64(bytes);
    std::string s(reinterpret_cast<const char*>(b64.Data()), b64.Size());
    while (!s.empty() && s.back() == '\0') // the encoder's terminator
        s.pop_back();
    return s;
}

std::string TextUTF8Of(const ISettingsValue* value) {
    return value ? TextUTF8(value->toText()) : std::string();
}

} // namespace settings
