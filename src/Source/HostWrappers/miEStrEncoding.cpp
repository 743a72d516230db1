// miEStr: conversion between encodings through the host's text services (CoreTool entries 3,
// 4 and 59), and reading characters.
#include "miEStr.h"

#include "Jq_MemImpl.h"
#include "miEStrHost.h"

#include <cstring>
#include <vector>

using namespace estr;

namespace {

// Both lookups below depend on this number. miEStrEncodingToHost also returns it for any encoding
// it doesn't know, so a test against it matches unknown targets as well as PDFDoc.
constexpr int32_t kPDFDocHost = kTarvEncPDFDoc;
constexpr uint16_t kBullet = 0x2022;

// Encodings 4 to 14 and 16 to 19 and their host values.
struct Mapping {
    int32_t encoding, host;
};
// The table is searched from the front in both directions and the first hit wins, so an encoding
// or host value entered twice would hide the later row. For example 9 gives host 29, and 29 gives
// 9 again.
constexpr Mapping kMappings[] = {{4, 1},  {5, 0},   {6, 7},   {7, 4},   {8, 5},
                                 {9, 29}, {10, 6},  {11, 35}, {12, 2},  {13, 25},
                                 {14, 3}, {16, 36}, {17, 37}, {18, 38}, {19, 152}};

template <class F> F Tool(TarvHFT table, unsigned n) {
    return TarvEntry<F>(table, n);
}

int32_t PlatformEncoding() {
    return Call(__LINE__, [] {
        return HostEntry<TarvPDModelText::GetPlatformEncodingProc>(
            gPDModelHFT, TarvPDModelText::kGetPlatformEncoding)();
    });
}

// The UTF-16 units after the marker of a wide value, in text order.
std::vector<uint16_t> UnitsOf(const miEStr* value) {
    std::vector<uint16_t> units;
    // Starts at 2 to skip the marker. An odd last byte is dropped: with length 7 the units come
    // from bytes 2 to 5, and byte 6 is left out. The casts to uint8_t keep a byte above 127 from
    // being sign-extended into the high half.
    for (int32_t i = 2; i + 1 < value->length; i += 2)
        units.push_back(static_cast<uint16_t>(static_cast<uint8_t>(value->buffer[i]) << 8 |
                                              static_cast<uint8_t>(value->buffer[i + 1])));
    return units;
}

std::vector<char> BigEndian(const std::vector<uint16_t>& units, size_t first, size_t end) {
    std::vector<char> bytes;
    for (size_t i = first; i < end; ++i) {
        bytes.push_back(static_cast<char>(units[i] >> 8));
        bytes.push_back(static_cast<char>(units[i] & 0xFF));
    }
    return bytes;
}

// 8-bit text in the host encoding to the value as UTF-16 (encoding 2); false when the host
// gives nothing.
bool ToUnicodeBuffer(miEStr* value, TarvHFT tool, int32_t host) {
    auto convert = Tool<TarvTextTool::ToUnicodeProc>(tool, TarvTextTool::kToUnicode);
    // With a null buffer the call only reports the size needed; the second call, with the same
    // input, writes the text.
    int32_t size =
        Call(__LINE__, [&] { return convert(host, value->buffer, value->length, nullptr, 0); });
    // Nothing has been allocated or changed yet, so the value keeps its old bytes and encoding.
    if (size < 0) return false;
    // The four extra bytes are two for the marker in front and two zeros behind. With size 6, ten
    // bytes are allocated: text at 2 to 7, zeros at 8 and 9, and the length handed on is 8, which
    // counts the marker but not the zeros.
    auto* wide = static_cast<char*>(Jq_MemAlloc(static_cast<uint32_t>(size + 4)));
    try {
        Call(__LINE__, [&] { convert(host, value->buffer, value->length, wide + 2, size); });
        wide[0] = '\xFE';
        wide[1] = '\xFF';
        wide[size + 2] = wide[size + 3] = 0;
        miEStrSetBytes(value, wide, kEStrUTF16, size + 2);
    } catch (...) {
        Jq_MemFree(wide);
        throw;
    }
    Jq_MemFree(wide);
    // Success is read from the value itself, not assumed from the store call.
    return value->encoding == kEStrUTF16;
}

// The UTF-16 units as 8-bit text in the host encoding; lost tells whether a character did
// not fit.
std::vector<char> FromUnicode(TarvHFT tool, int32_t host, const std::vector<char>& units,
                              bool& lost) {
    auto convert = Tool<TarvTextTool::FromUnicodeProc>(tool, TarvTextTool::kFromUnicode);
    auto count = static_cast<int32_t>(units.size());
    TarvBool32 anyLost = 0;
    int32_t size =
        Call(__LINE__, [&] { return convert(host, units.data(), count, nullptr, 0, nullptr); });
    // The extra byte keeps out.data() usable when the size is 0; the resize below takes it off
    // again.
    std::vector<char> out(static_cast<size_t>(size > 0 ? size : 0) + 1, '\0');
    Call(__LINE__, [&] { convert(host, units.data(), count, out.data(), size, &anyLost); });
    out.resize(static_cast<size_t>(size > 0 ? size : 0));
    lost = anyLost != 0;
    return out;
}

// Whether the units convert without loss, through a scratch buffer of 4,092 bytes.
bool Fits(TarvHFT tool, int32_t host, const std::vector<uint16_t>& units, size_t first,
          size_t end) {
    // Only the lost flag matters here. The converted bytes are never read, so one buffer serves
    // every step of the halving in MarkUnmappable.
    static char scratch[4092];
    auto convert = Tool<TarvTextTool::FromUnicodeProc>(tool, TarvTextTool::kFromUnicode);
    std::vector<char> bytes = BigEndian(units, first, end);
    TarvBool32 lost = 0;
    Call(__LINE__, [&] {
        convert(host, bytes.data(), static_cast<int32_t>(bytes.size()), scratch, sizeof scratch,
                &lost);
    });
    return lost == 0;
}

bool IsHigh(uint16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(uint16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Appends the units of [first, end) to out, each character the host encoding cannot hold
// replaced by a bullet; ranges that do not fit are halved (never inside a surrogate pair).
void MarkUnmappable(TarvHFT tool, int32_t host, const std::vector<uint16_t>& units, size_t first,
                    size_t end, std::vector<uint16_t>& out) {
    // Covers an empty text, for which no bullet may be added.
    if (first >= end) return;
    if (Fits(tool, host, units, first, end)) {
        out.insert(out.end(), units.begin() + static_cast<std::ptrdiff_t>(first),
                   units.begin() + static_cast<std::ptrdiff_t>(end));
        return;
    }
    // A surrogate pair is one character, so it gets one bullet, not two. A lone surrogate that
    // does not fit falls under the single-unit case.
    bool pair = end - first == 2 && IsHigh(units[first]) && IsLow(units[first + 1]);
    if (end - first == 1 || pair) {
        out.push_back(kBullet);
        return;
    }
    // If the middle falls between the halves of a pair, it moves left, or right when moving left
    // would leave the first part empty and repeat the same range for ever. For A, high, low, B the
    // middle goes from 2 to 1; the rest, high, low, B, is then cut after the pair. Moving right
    // cannot reach end, since a pair on its own was handled above.
    size_t mid = (first + end) / 2;
    if (IsLow(units[mid]) && IsHigh(units[mid - 1]) && mid - 1 > first)
        --mid;
    else if (IsLow(units[mid]) && IsHigh(units[mid - 1]))
        ++mid;
    MarkUnmappable(tool, host, units, first, mid, out);
    MarkUnmappable(tool, host, units, mid, end, out);
}

// Step 7 of a conversion: through UTF-16 to the target's 8-bit encoding.
void ConvertToEncoding(miEStr* value, TarvHFT tool, int32_t target) {
    // UTF-16 is the common middle step. This call returns before it could come back here, so the
    // two functions do not recurse further. If it fails, the value stays as that call left it.
    miEStrSetEncoding(value, kEStrUTF16);
    if (value->encoding != kEStrUTF16) return;
    int32_t host = miEStrEncodingToHost(target);
    std::vector<uint16_t> units = UnitsOf(value);
    // The swap comes before the fit test, so it is the replacement that is tested and not the
    // original unit.
    if (host == kPDFDocHost)
        for (uint16_t& u : units)
            if (u == 0xFF9B) u = 0x20AC;
    std::vector<uint16_t> marked;
    MarkUnmappable(tool, host, units, 0, units.size(), marked);
    bool lost = false;
    // The lost flag is not looked at: characters that failed the fit test have already become
    // bullets.
    std::vector<char> eight = FromUnicode(tool, host, BigEndian(marked, 0, marked.size()), lost);
    Store(value, eight.data(), static_cast<int32_t>(eight.size()), target);
}

} // namespace

namespace estr {

TarvHFT CoreTool() {
    static TarvHFT core = nullptr, tool = nullptr;
    // The table is kept with the host table it was asked under, so a changed gCoreHFT.hft makes
    // the kept one stale. A null answer is not remembered as final: the next call asks again.
    if (core != gCoreHFT.hft) { // a new host: ask again
        core = gCoreHFT.hft;
        tool = Call(__LINE__, [] { return HostGetTable(HostAtom("CoreTool"), 0x50010); });
    } else if (!tool) {
        tool = Call(__LINE__, [] { return HostGetTable(HostAtom("CoreTool"), 0x50010); });
    }
    return tool;
}

} // namespace estr

int32_t miEStrEncodingToHost(int32_t encoding) {
    // The platform encoding is the host's to tell and is asked for on each call, so it has no row
    // in the table.
    if (encoding == kEStrPlatform || encoding == kEStrPlatform2) return PlatformEncoding();
    for (const Mapping& m : kMappings)
        if (m.encoding == encoding) return m.host;
    return kPDFDocHost;
}

// The fallback differs from the other direction: an unknown host value becomes the platform
// encoding, while an unknown encoding becomes PDFDoc. Unknown numbers therefore do not survive a
// round trip.
int32_t miEStrHostToEncoding(int32_t host) {
    if (host == kPDFDocHost) return kEStrPDFDoc;
    for (const Mapping& m : kMappings)
        if (m.host == host) return m.encoding;
    return kEStrPlatform;
}

// Converts in place and reports nothing. Without the CoreTool table, or when the host gives no
// text, the old encoding stays, so a caller that needs the target must compare value->encoding
// afterwards, as the recursive callers here do.
void miEStrSetEncoding(miEStr* value, int32_t target) {
    if (value->encoding == target) return;
    // Cleared before the outcome is known, so it is gone even when the conversion then fails; only
    // the early return above keeps it.
    value->reserved = 0;
    // A wide value shorter than 3 bytes holds no more than its marker and counts as empty.
    if (miEStrIsEmpty(value) || (IsWide(value->encoding) && value->length < 3)) {
        StoreEmpty(value, target);
        return;
    }
    // UTF-16 to UTF-16: the same bytes under the other number.
    if (IsWide(value->encoding) && IsWide(target)) {
        miEStrSetBytes(value, value->buffer, target, value->length);
        return;
    }
    TarvHFT tool = CoreTool();
    if (target == kEStrUTF16) {
        if (tool) ToUnicodeBuffer(value, tool, miEStrEncodingToHost(value->encoding));
        return;
    }
    // Encoding 22 has the same bytes as 2, so after a successful conversion only the number
    // changes.
    if (target == kEStrUTF16Raw) {
        miEStrSetEncoding(value, kEStrUTF16);
        if (value->encoding == kEStrUTF16) value->encoding = kEStrUTF16Raw;
        return;
    }
    // Takes PDFDoc only when every character fits. One that does not keeps the whole text in
    // UTF-16, with no bullets put in. A value already in PDFDoc is left alone.
    if (target == kEStrAuto) {
        if (value->encoding == kEStrPDFDoc || !tool) return;
        miEStrSetEncoding(value, kEStrUTF16);
        if (value->encoding != kEStrUTF16) return;
        bool lost = false;
        std::vector<uint16_t> units = UnitsOf(value);
        std::vector<char> eight =
            FromUnicode(tool, kPDFDocHost, BigEndian(units, 0, units.size()), lost);
        if (!lost) Store(value, eight.data(), static_cast<int32_t>(eight.size()), kEStrPDFDoc);
        return;
    }
    // The guess may be the encoding the value already has, which is why the comparison is made
    // again below.
    if (target == kEStrGuess) target = miEStrGuessEncoding(value);
    if (!tool || value->encoding == target) return;
    ConvertToEncoding(value, tool, target);
}

// Only UTF-16 text is judged by the host. PDFDoc text is widened and judged in that form, and
// other 8-bit encodings answer with their own number. 0 means a table needed for the guess was not
// there.
int32_t miEStrGuessEncoding(const miEStr* value) {
    if (IsWide(value->encoding)) {
        // Only the presence of this table counts; its handle is not used.
        if (!Call(__LINE__, [] { return HostGetTable(HostAtom("TarvScriptInterface"), 0x70000); }))
            return 0;
        TarvHFT tool = CoreTool();
        if (!tool) return 0;
        auto guess = Tool<TarvTextTool::GuessEncodingProc>(tool, TarvTextTool::kGuessEncoding);
        // The marker is not text, so pointer and length both skip its two bytes.
        int32_t host = Call(__LINE__, [&] { return guess(value->buffer + 2, value->length - 2); });
        return miEStrHostToEncoding(host);
    }
    if (value->encoding == kEStrPDFDoc) {
        miEStr* wide = miEStrCloneAs(value, kEStrUTF16);
        int32_t guess = 0;
        try {
            // If the clone could not be widened, its own encoding is the answer. The clone belongs
            // to this function and is destroyed on both ways out.
            guess = wide->encoding == kEStrUTF16 ? miEStrGuessEncoding(wide) : wide->encoding;
        } catch (...) {
            miEStrDestroy(&wide);
            throw;
        }
        miEStrDestroy(&wide);
        return guess;
    }
    return value->encoding;
}

uint16_t miEStrCharAt(const miEStr* value, int32_t index) {
    if (index < 0) return 0;
    auto* b = reinterpret_cast<const uint8_t*>(value->buffer);
    if (value->encoding == kEStrUTF16) {
        // The index counts 16-bit units after the marker, so a surrogate pair takes two. With
        // length 8 the valid indexes are 0 to 2, and index 2 reads bytes 6 and 7.
        if (index >= (value->length - 2) / 2) return 0;
        return static_cast<uint16_t>(b[2 + 2 * index] << 8 | b[3 + 2 * index]);
    }
    if (index >= value->length) return 0;
    uint8_t byte = b[index];
    if (byte <= 127) return byte;
    TarvHFT tool = CoreTool();
    // Without the table the bare byte stands in for the character.
    if (!tool) return byte;
    unsigned char out[4] = {0, 0, 0, 0};
    auto convert = Tool<TarvTextTool::ToUnicodeProc>(tool, TarvTextTool::kToUnicode);
    Call(__LINE__, [&] { convert(kPDFDocHost, reinterpret_cast<const char*>(&byte), 1, out, 4); });
    // The host writes the high byte first. Since out starts as zeros, a conversion that writes
    // nothing yields 0, the same answer as an index out of range.
    return static_cast<uint16_t>(out[0] << 8 | out[1]);
}
