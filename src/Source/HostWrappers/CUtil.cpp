#include "CUtil.h"

#include "HostFrame.h"
#include "HostStrings.h"
#include "Jq_Require.h"
#include "PercentEncoding.h"
#include "StringTable.h"
#include "URLTexts.h"

#include <TarvCoreToolHFT.h>
#include <TarvUiViewer.h>

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kSource = "CUtil";
constexpr uint32_t kErrNoProductValue = 0x10000009;

// "TarvView": the user's identity items.
constexpr unsigned kGetIdentity = 343;
constexpr unsigned kSetIdentity = 344;
using GetIdentityProc = void (*)(int32_t item, TarvText out);
using SetIdentityProc = void (*)(int32_t item, TarvText value);

void* HostMalloc(uint32_t size) {
    return HostEntry<TarvSupport::MallocProc>(gTarvSupportHFT, TarvSupport::kMalloc)(size);
}
void HostFree(void* block) {
    if (block) HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(block);
}

// What HostTextToURLString escapes: 0x00 to 0x20, " % < > \ ^ ` { } ~, 0x7F and 0x80 to 0xFF.
struct URLMask {
    uint8_t bits[32] = {};
    URLMask() {
        for (int c = 0; c < 256; ++c)
            if (c <= 0x20 || c >= 0x7F || std::strchr("\"%<>\\^`{}~", c))
                bits[c >> 3] |= static_cast<uint8_t>(1 << (c & 7));
    }
};

// Whether the UTF-8 bytes hold only characters below U+0100.
bool FitsLatin1(const uint8_t* b, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (b[i] >= 0x80 && (b[i] & 0xC0) != 0x80 && (b[i] < 0xC0 || b[i] > 0xC3)) return false;
    return true;
}

// The Latin-1 form of UTF-8 bytes that FitsLatin1 accepts, in host memory; null without memory.
char* Latin1Copy(const uint8_t* utf8, uint32_t n) {
    uint32_t m = 0;
    for (uint32_t i = 0; i < n; ++i)
        m += (utf8[i] & 0xC0) != 0x80;
    auto* out = static_cast<char*>(HostMalloc(m + 1));
    if (!out) return nullptr;
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (utf8[i] >= 0xC0 && i + 1 < n) {
            out[k++] = static_cast<char>((utf8[i] & 3) << 6 | (utf8[i + 1] & 0x3F));
            ++i;
        } else if ((utf8[i] & 0xC0) != 0x80) {
            out[k++] = static_cast<char>(utf8[i]);
        }
    }
    out[k] = 0;
    return out;
}

// The escaped form of UTF-8 bytes in host memory; null without memory.
char* EscapedCopy(const uint8_t* utf8, uint32_t n) {
    static const URLMask mask;
    const auto* src = reinterpret_cast<const char*>(utf8);
    uint32_t m = 0;
    PercentEncode(src, n, nullptr, &m, false, mask.bits);
    auto* out = static_cast<char*>(HostMalloc(m + 1));
    if (!out) return nullptr;
    PercentEncode(src, n, out, &m, false, mask.bits);
    out[m] = 0;
    return out;
}

struct RightToLeft {
    bool known = false;
    bool value = false;
};
RightToLeft& RightToLeftState() {
    static RightToLeft state;
    return state;
}

} // namespace

const char* CUtil::GetProductName() {
    auto* value = static_cast<const char*>(
        HX_HOST_CALL(kSource, HostEntry<TarvCore::GetConfigurationProc>(
                                  gCoreHFT, TarvCore::kGetConfiguration)(HostAtom("Product"))));
    Jq_Require(value != nullptr, kErrNoProductValue, kSource, __LINE__);
    return value;
}

CHxText CUtil::GetIdentity(int32_t item) {
    CHxText text;
    HX_HOST_CALL(kSource,
                 HostEntry<GetIdentityProc>(gTarvViewHFT, kGetIdentity)(item, text.Text()));
    return text;
}

bool CUtil::SetIdentity(int32_t item, const CHxText& value, bool onlyIfEmpty) {
    if (onlyIfEmpty && !GetIdentity(item).IsEmpty()) return false;
    HX_HOST_CALL(kSource,
                 HostEntry<SetIdentityProc>(gTarvViewHFT, kSetIdentity)(item, value.Text()));
    return true;
}

bool CUtil::HasURLScheme(TarvText url, int32_t scheme) {
    static const char* const kNames[] = {"http", "https", "ftp", "file"};
    std::string s = url ? TextToURLString(CHxText(url)) : std::string();
    if (s.empty() || scheme < kHTTP || scheme > kFile) return false;
    std::string prefix = std::string(kNames[scheme - 1]) + "://";
    return strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

std::string CUtil::TextToURLString(const CHxText& text) {
    if (!text.Text()) return {};
    char* bytes = HX_HOST_CALL(kSource, HostTextToURLString(text.Text()));
    std::string s = bytes ? std::string(bytes) : std::string();
    HostFree(bytes);
    return s;
}

CHxText CUtil::URLStringToText(const std::string& url) {
    if (url.empty()) return CHxText();
    TarvText made = HX_HOST_CALL(kSource, NewHostTextFromURLString(url.c_str(), false));
    CHxText text(made);
    CHxText::Adopt(made).Release(false);
    return text;
}

char* HostTextToURLString(TarvText text) {
    auto* utf8 = static_cast<uint8_t*>(HostEntry<TarvHxText::GetUnicodeProc>(
        gHxExtraHFT, TarvHxText::kGetUnicode)(text, TarvHxText::kFormUTF8));
    const auto n = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(utf8)));
    char* out = FitsLatin1(utf8, n) ? Latin1Copy(utf8, n) : EscapedCopy(utf8, n);
    HostFree(utf8);
    if (!out) HostRaise(kHostErrNoMemory);
    return out;
}

bool SafeStrEqual(const char* a, const char* b) {
    if (!a || !b) return !a && !b;
    return CompareHostStrings(a, b) == 0;
}

char* LoadResourceStringIntoBuffer(uint16_t number, char* buffer, uint16_t length) {
    if (number >= kStringTableSize || !buffer || length == 0) return nullptr;
    CHxText text(number);
    int32_t n = 0;
    const char* bytes = text.GetBytesRef(&n, TextEncoding::Viewer8Bit);
    if (!bytes || n <= 0) return nullptr;
    const auto copied = static_cast<uint32_t>(std::min<int32_t>(n, length - 1));
    std::memcpy(buffer, bytes, copied);
    buffer[copied] = 0;
    return copied ? buffer : nullptr;
}

char* GetResourceString(uint16_t number, char* buffer, uint16_t length) {
    if (!buffer || length == 0) return buffer;
    buffer[0] = 0;
    try {
        if (!LoadResourceStringIntoBuffer(number, buffer, length)) buffer[0] = 0;
    } catch (...) {
        buffer[0] = 0; // no string to be had
    }
    buffer[length - 1] = 0;
    return buffer;
}

bool IsRightToLeftUI() {
    RightToLeft& state = RightToLeftState();
    if (state.known) return state.value;
    return WithHostFrame(
        [&] {
            if (!gCoreToolHFT.hft) {
                TarvHFT t = HostGetTable(HostAtom("CoreTool"), 0x80090001);
                if (!t) return false;
                gCoreToolHFT = HostTable{t, 0x80090001};
            }
            if (!gTarvViewUserInterfaceHFT.hft) {
                TarvHFT t =
                    HostEntry<TarvCoreTool::GetHFTProc>(gCoreToolHFT, TarvCoreTool::kGetHFT)(
                        HostAtom("TarvViewUserInterface"), 0x60000);
                if (!t) return false;
                gTarvViewUserInterfaceHFT = HostTable{t, 0x60000};
            }
            state.value = HostEntry<TarvUiUserInterface::RightToLeftProc>(
                              gTarvViewUserInterfaceHFT, TarvUiUserInterface::kRightToLeft)() != 0;
            state.known = true;
            return state.value;
        },
        [](uint32_t) { return false; });
}

void ForgetRightToLeftUI() {
    RightToLeftState() = RightToLeft{};
}
