// Text services outside the text objects: CoreTool entries 3, 4, 9 and 59, numbers as text
// (TarvSupport 14), the viewer's user interface encoding (TarvView 384) and the platform
// encoding (PDModel 306).  The two
// encodings are the host configuration values "UIEncoding" and "PlatformEncoding" (decimal
// host encoding values), Roman when not configured.
#include "Charsets.h"
#include "HostTexts.h"
#include "core/Host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tarv::host::text {
namespace {

int32_t Deliver(const std::string& bytes, void* out, int32_t capacity) {
    if (capacity < 0 || (capacity > 0 && !out)) Fail(kTarvTextErrParameter);
    size_t n = std::min(bytes.size(), static_cast<size_t>(capacity));
    if (n) std::memcpy(out, bytes.data(), n);
    return static_cast<int32_t>(bytes.size());
}

int32_t ConfiguredEncoding(const char* key) {
    auto& conf = Host::Get().Config().configuration;
    auto it = conf.find(key);
    return it == conf.end() ? kTarvEncRoman
                            : static_cast<int32_t>(std::strtol(it->second.c_str(), nullptr, 10));
}

int32_t ToUnicode(int32_t encoding, const void* bytes, int32_t count, void* out, int32_t capacity) {
    auto units = DecodeHost(encoding, ArgBytes(bytes, count));
    if (!units) Fail(kTarvTextErrEncoding);
    return Deliver(ToUTF16BE(*units), out, capacity);
}

int32_t FromUnicode(int32_t encoding, const void* units, int32_t count, void* out, int32_t capacity,
                    TarvBool32* lost) {
    bool lostAny = false;
    auto bytes = EncodeHost(encoding, FromUTF16BE(ArgBytes(units, count)), &lostAny);
    if (!bytes) Fail(kTarvTextErrEncoding);
    if (lost) *lost = lostAny ? 1 : 0;
    return Deliver(*bytes, out, capacity);
}

int32_t FindUnicode(const uint16_t* text, int32_t textBytes, const uint16_t* needle,
                    int32_t needleBytes, int32_t start) {
    ArgBytes(text, textBytes);
    ArgBytes(needle, needleBytes);
    if (start < 0 || start > textBytes) return -1;
    std::u16string_view hay(reinterpret_cast<const char16_t*>(text),
                            static_cast<size_t>(textBytes) / 2);
    std::u16string_view what(reinterpret_cast<const char16_t*>(needle),
                             static_cast<size_t>(needleBytes) / 2);
    size_t at = hay.find(what, static_cast<size_t>(start) / 2);
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at * 2);
}

int32_t GuessEncoding(const void* units, int32_t count) {
    static constexpr int32_t kOrder[] = {
        kTarvEncPDFDoc,   kTarvEncRoman,       kTarvEncCentralEuropean, kTarvEncCyrillic,
        kTarvEncGreek,    kTarvEncTurkish,     kTarvEncHebrew,          kTarvEncArabic,
        kTarvEncJapanese, kTarvEncSimpChinese, kTarvEncTradChinese,     kTarvEncKorean};
    std::u16string text = FromUTF16BE(ArgBytes(units, count));
    for (int32_t encoding : kOrder) {
        bool lost = false;
        if (EncodeHost(encoding, text, &lost) && !lost) return encoding;
    }
    return kTarvEncUnicode;
}

void FixedToText(int32_t fixed, void* out, int32_t size, int32_t precision) {
    auto* buffer = static_cast<char*>(out);
    if (!buffer || size < 1 || precision < 0 || precision > 9) Fail(kTarvTextErrParameter);
    int64_t scale = 1;
    for (int32_t i = 0; i < precision; ++i)
        scale *= 10;
    // Round the magnitude half away from zero to precision digits.
    int64_t magnitude = fixed < 0 ? -int64_t{fixed} : fixed;
    int64_t scaled = (magnitude * scale * 2 + 65536) / (2 * 65536);
    std::string text = std::to_string(scaled / scale);
    if (int64_t frac = scaled % scale) {
        std::string digits = std::to_string(frac);
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        while (digits.back() == '0')
            digits.pop_back();
        text += "." + digits;
    }
    if (fixed < 0 && scaled != 0) text.insert(0, "-");
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

int32_t GetUIEncoding() {
    return ConfiguredEncoding("UIEncoding");
}
int32_t GetPlatformEncoding() {
    return ConfiguredEncoding("PlatformEncoding");
}

void Install(Host& h) {
    h.Define<&ToUnicode>("CoreTool", TarvTextTool::kToUnicode);
    h.Define<&FromUnicode>("CoreTool", TarvTextTool::kFromUnicode);
    h.Define<&FindUnicode>("CoreTool", TarvTextTool::kFindUnicode);
    h.Define<&GuessEncoding>("CoreTool", TarvTextTool::kGuessEncoding);
    h.Define<&FixedToText>("TarvSupport", TarvSupportText::kFixedToText);
    h.Define<&GetUIEncoding>("TarvView", TarvViewText::kGetUIEncoding);
    h.Define<&GetPlatformEncoding>("PDModel", TarvPDModelText::kGetPlatformEncoding);
}

const HostModule module("text services", &Install);

} // namespace
} // namespace tarv::host::text
