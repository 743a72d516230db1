/*
 * Converts host texts to UTF-8 strings and back, and reads string resources by turning their name
 * into an id and sending the resulting text through the same conversion.
 */
#include "SigText.h"

#include "RizOre/SigDict/SigErrors.h"

#include "HostMemory.h"

namespace sig {

std::string Utf8Of(const CHxText& text) {
    if (text.IsEmpty() || !text.Text()) return "";
    int32_t n = 0;
    char* bytes = text.GetBytes(&n, TextEncoding::Utf8);
    // The length comes from the host, so the bytes are copied by count before their buffer is
    // freed.
    std::string s(bytes ? bytes : "", bytes ? static_cast<size_t>(n) : 0);
    HostFree(bytes);
    return s;
}

CHxText TextOfUtf8(const std::string& utf8) {
    return CHxText(utf8.data(), static_cast<int32_t>(utf8.size()), TextEncoding::Utf8);
}

std::string ResourceUtf8(const char* id) {
    return Utf8Of(CHxText(static_cast<uint16_t>(SigIds(id))));
}

} // namespace sig
