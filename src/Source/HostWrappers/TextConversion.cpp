// Host texts to and from UTF-8 and the viewer's 8-bit encoding.
#include "TextConversion.h"

#include "CHxText.h"
#include "CHxTextHost.h"

#include <HxUtil/Text.h>
#include <cstring>

using namespace hxtext;
namespace T = TarvHxText;

namespace {

// A null pointer or a length of zero or less gives an empty string. The length decides how much is
// copied, so zero bytes inside the text survive.
std::string Copy(const char* bytes, int32_t length) {
    return bytes && length > 0 ? std::string(bytes, static_cast<size_t>(length)) : std::string();
}

} // namespace

CHxText FromUtf8(std::string_view utf8) {
    // The data pointer of an empty view may be null, so a literal stands in for it.
    return CHxText(utf8.empty() ? "" : utf8.data(), static_cast<int32_t>(utf8.size()),
                   TextEncoding::Utf8);
}

std::string ToUtf8(TarvText text) {
    if (!text) return std::string();
    return Call(__LINE__, [&] {
        auto* bytes = static_cast<char*>(Hx<T::GetUnicodeProc>(T::kGetUnicode)(text, T::kFormUTF8));
        // The bytes are copied up to their first zero before the host block is released; no text
        // gives an empty string.
        std::string out = bytes ? std::string(bytes, std::strlen(bytes)) : std::string();
        HostRelease(bytes);
        return out;
    });
}

std::string ToUtf8(const CHxText& text) {
    return ToUtf8(text.Text());
}

std::string ToUtf8(const HxUtil::IConstText& text) {
    return ToUtf8(text.GetText());
}

CHxText FromViewer8Bit(std::string_view bytes) {
    return CHxText(bytes.empty() ? "" : bytes.data(), static_cast<int32_t>(bytes.size()),
                   TextEncoding::Viewer8Bit);
}

std::string ToViewer8Bit(const CHxText& text) {
    int32_t n = 0;
    // Without a host text the call is skipped and n stays 0, which Copy turns into an empty
    // string.
    const char* bytes = text.Text() ? text.GetBytesRef(&n, TextEncoding::Viewer8Bit) : nullptr;
    return Copy(bytes, n);
}
