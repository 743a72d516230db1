// Web addresses, 8-bit forms of host texts, string-table texts by index and the online policy
// service.
#include "SecPolicyText.h"

#include "PercentEncoding.h"

#include "CPrefsCab.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "StringTable.h"

#include <TarvSupportHFT.h>
#include <TarvViewLanguageHFT.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace secpolicy {
namespace {

constexpr const char* kModule = "SecPolicy_Menus";

// Lead bytes of characters that fit into Latin-1.
bool FitsLatin1(const std::string& utf8) {
    // Lead bytes up to 0xC3 start characters up to U+00FF, and 0xC4 starts U+0100. So C3 A9
    // (U+00E9) fits, while E2 82 AC (U+20AC) doesn't. Continuation bytes are passed over, as the
    // lead byte decides.
    for (unsigned char c : utf8)
        if (c >= 0x80 && (c & 0xC0) != 0x80 && (c < 0xC0 || c > 0xC3)) return false;
    return true;
}

// The host bridge's URL escaper: controls and the space, '"', '%', '<', '>', '\\', '^', '`',
// '{', '}', '~', DEL and every byte from 0x80; a "%" that starts an escape stays.
std::string PercentEncoded(const std::string& utf8) {
    // One bit for each of the 256 byte values: byte b is bit b & 7 of mask[b >> 3]. For '%' (0x25)
    // that is bit 5 of mask[4].
    uint8_t mask[32] = {};
    auto set = [&mask](unsigned b) { mask[b >> 3] |= static_cast<uint8_t>(1u << (b & 7)); };
    for (unsigned b = 0x00; b <= 0x20; ++b)
        set(b);
    for (unsigned b : {0x22u, 0x25u, 0x3Cu, 0x3Eu, 0x5Cu, 0x5Eu, 0x60u, 0x7Bu, 0x7Du, 0x7Eu, 0x7Fu})
        set(b);
    for (unsigned b = 0x80; b <= 0xFF; ++b)
        set(b);
    uint32_t size = 0;
    const auto length = static_cast<uint32_t>(utf8.size());
    // The first call has no output buffer and yields the size; the second fills a string of that
    // size. Both need the same input and mask, or the size wouldn't fit.
    PercentEncode(utf8.data(), length, nullptr, &size, false, mask);
    std::string out(size, '\0');
    PercentEncode(utf8.data(), length, out.data(), &size, false, mask);
    out.resize(size);
    return out;
}

// A null or empty text gives an empty string, which BuildURL takes as an absent part.
// HostTextToNarrow allocates with new[], hence the delete[].
std::string Narrow(const CHxText* text) {
    if (!text || text->IsEmpty()) return {};
    char* s = HostTextToNarrow(*text);
    std::string out(s);
    delete[] s;
    return out;
}

} // namespace

const char* const kOnlineServiceHost = "policies.orvane.example";

std::string BuildURL(int32_t scheme, const CHxText* host, int32_t port, const CHxText* path,
                     const CHxText* user, const CHxText* password, const CHxText* query,
                     const CHxText* fragment) {
    if (!host) return {};
    static const char* const kSchemes[] = {nullptr, "http", "https", "ftp", "file"};
    std::string url;
    if (scheme >= 1 && scheme <= 4) url = std::string(kSchemes[scheme]) + "://";
    const std::string u = Narrow(user);
    if (!u.empty()) {
        url += u;
        const std::string p = Narrow(password);
        if (!p.empty()) url += ":" + p;
        url += "@";
    }
    url += Narrow(host);
    if (port != 0) url += ":" + std::to_string(port);
    if (const std::string p = Narrow(path); !p.empty()) url += "/" + p;
    if (const std::string q = Narrow(query); !q.empty()) url += "?" + q;
    if (const std::string f = Narrow(fragment); !f.empty()) url += "#" + f;
    return url;
}

// Returns 0 when the whole text was written, 1 for malformed UTF-8 and 2 when there is no buffer
// or too little room. On entry *size is the room; on 0 and 2 it becomes the number of characters
// needed, on 1 it is unchanged. A call without a buffer thus measures the text, and its 2 is no
// failure.
int32_t Utf8ToLatin1(const unsigned char* bytes, size_t length, unsigned char* buffer,
                     size_t* size) {
    size_t needed = 0;
    const size_t room = size ? *size : 0;
    for (size_t i = 0; i < length;) {
        const unsigned char lead = bytes[i];
        int more = 0;
        uint32_t cp = lead;
        if (lead >= 0x80) {
            // A continuation byte can't start a character.
            if ((lead & 0xC0) == 0x80) return 1;
            while (more < 6 && (lead & (0x40 >> more))) ++more;
            if (more > 5) return 1;
            // Keeps the payload bits of the lead byte. For C3 A9, more is 1 and the mask 0x1F,
            // which leaves 3; the next byte makes it 3 * 64 + 0x29 = 0xE9.
            cp = lead & (0x3F >> more);
        }
        // A sequence cut off by the end of the input is malformed; the check also keeps the loop
        // below from reading past it.
        if (i + 1 + static_cast<size_t>(more) > length) return 1;
        for (int k = 1; k <= more; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return 1;
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        // Counting goes on when the room is used up, so *size reports the full need. Just the low
        // byte is stored, so callers must first make sure that the characters fit Latin-1, as
        // HostTextToNarrow does with FitsLatin1.
        if (buffer && needed < room) buffer[needed] = static_cast<unsigned char>(cp & 0xFF);
        ++needed;
        i += 1 + static_cast<size_t>(more);
    }
    const bool small = !buffer || needed > room;
    if (size) *size = needed;
    return small ? 2 : 0;
}

// Text that fits Latin-1 becomes one byte per character; other text is percent-encoded from its
// UTF-8 form, so no character is lost. The caller owns the zero-terminated result and frees it
// with delete[].
char* HostTextToNarrow(const CHxText& text) {
    const std::string bytes = Utf8Of(text);
    std::string narrow;
    if (FitsLatin1(bytes)) {
        size_t size = 0;
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        // The measuring call normally returns 2, so 1 is the result to test for. Malformed text
        // ends up as an empty string.
        if (Utf8ToLatin1(in, bytes.size(), nullptr, &size) == 1) size = 0;
        narrow.resize(size);
        if (size)
            Utf8ToLatin1(in, bytes.size(), reinterpret_cast<unsigned char*>(narrow.data()), &size);
    } else {
        narrow = PercentEncoded(bytes);
    }
    char* out = new (std::nothrow) char[narrow.size() + 1];
    if (!out) throw std::bad_alloc();
    std::memcpy(out, narrow.data(), narrow.size());
    out[narrow.size()] = 0;
    return out;
}

// Cuts text that is too long but terminates it within the buffer. The bytes FE FF at the start
// mark UTF-16BE, which needs two zero bytes at its end and must not be cut inside a unit; other
// text gets one zero byte.
void CopyResourceText(const char* text, size_t textLength, char* buffer, size_t length) {
    if (!buffer || length == 0) return;
    const bool utf16 = textLength >= 2 && static_cast<unsigned char>(text[0]) == 0xFE &&
                       static_cast<unsigned char>(text[1]) == 0xFF;
    if (!utf16) {
        const size_t n = std::min(textLength, length - 1);
        std::memcpy(buffer, text, n);
        buffer[n] = 0;
        buffer[length - 1] = 0;
        return;
    }
    // Whole units up to and including the double-zero end, within an even byte count.
    const size_t even = length & ~size_t(1);
    // Too small for even the double zero, so a single zero byte is all that can be written.
    if (even < 2) {
        buffer[0] = 0;
        return;
    }
    // An odd last byte is dropped. With a buffer of 7 bytes, even is 6, so at most 4 bytes of text
    // are copied, the mark included, and two zeros follow.
    const size_t units = textLength & ~size_t(1);
    const size_t n = std::min(units, even - 2);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    buffer[n + 1] = 0;
}

// An index outside the table returns before anything is written, so callers should clear the
// buffer first. An empty text does write a terminator. The bytes are copied while the text object
// they come from is still alive.
void GetResourceStringByIndex(uint32_t index, char* buffer, size_t length) {
    if (index >= kStringTableSize || !buffer || length == 0) return;
    CHxText text(static_cast<uint16_t>(index));
    int32_t n = 0;
    const char* bytes = text.IsEmpty() ? "" : text.GetBytesRef(&n, TextEncoding::PDFText);
    CopyResourceText(bytes ? bytes : "", bytes ? static_cast<size_t>(n) : 0, buffer, length);
}

std::string DoubleAmpersands(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

// The buffer from GetBytes comes from the host, so it goes back through the host's own free
// procedure and not through delete. The length is taken from n, so zero bytes inside the text
// don't cut it short.
std::string Utf8Of(const CHxText& text) {
    if (text.IsEmpty()) return {};
    int32_t n = 0;
    char* bytes = text.GetBytes(&n, TextEncoding::Utf8);
    std::string out(bytes ? bytes : "", bytes ? static_cast<size_t>(n) : 0);
    if (bytes) HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(bytes);
    return out;
}

CHxText TextOfUtf8(const std::string& utf8) {
    return CHxText(utf8.data(), static_cast<int32_t>(utf8.size()), TextEncoding::Utf8);
}

void AppendNumberToText(CHxText& text, int32_t number) {
    text.EnsureText();
    text.AppendInt(number, 10);
}

// A preference that can't be read gives a null text instead of an exception, so callers treat a
// failure like a server that isn't configured.
CHxText GetRmxServerURL() {
    try {
        CPrefsCab rmx("Security");
        TarvText t = rmx.GetText("Rmx:ServerURL");
        CHxText url(t);
        if (t) CHxText::Adopt(t).Release(false);
        return url;
    } catch (...) {
        return CHxText(nullptr);
    }
}

bool GetRmxAllowConnectViaHTTP() {
    try {
        return CPrefsCab("Security").GetBool("Rmx:AllowConnectViaHTTP", false);
    } catch (...) {
        return false;
    }
}

// Built anew on each call, because the scheme follows a preference that can change. If that
// preference can't be read, GetRmxAllowConnectViaHTTP answers false and the scheme is https.
CHxText MakeOnlineServiceURL() {
    CHxText host(kOnlineServiceHost, TextEncoding::Viewer8Bit);
    return CHxText(BuildURL(GetRmxAllowConnectViaHTTP() ? kSchemeHttp : kSchemeHttps, &host,
                            443, nullptr, nullptr, nullptr, nullptr, nullptr)
                       .c_str(),
                   TextEncoding::Viewer8Bit);
}

// Both a missing setting and a failed read count as shown; it takes a stored false to hide the
// service.
bool IsProtectPDFShown() {
    try {
        return CPrefsCab("FeatureLockdown").GetBool("HostedServices:ProtectPDF:ShowMeets", true);
    } catch (...) {
        return true;
    }
}

bool IsSupportedRmxLocale() {
    char code[TarvViewLanguage::kLanguageCodeSize] = {};
    try {
        HX_HOST_CALL(kModule, (HostEntry<TarvViewLanguage::GetLanguageCodeProc>(
                                   gTarvViewHFT, TarvViewLanguage::kGetLanguageCode)(code),
                               0));
    } catch (...) {
        return false;
    }
    // The code may come in a three-letter or a language-region form, so both are listed for the
    // four languages. The comparison is exact, case included.
    for (const char* c : {"ENU", "FRA", "DEU", "JPN", "en-us", "fr-fr", "de-de", "ja-jp"})
        if (std::strcmp(code, c) == 0) return true;
    return false;
}

} // namespace secpolicy
