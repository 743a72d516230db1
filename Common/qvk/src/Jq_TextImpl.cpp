#include "Jq_TextImpl.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "Jq_MemImpl.h"
#include "Jq_Require.h"

#include "HxUtil/Exception.h"
#include "HxUtil/MemBlob.h"

#include <cstring>
#include <utility>

namespace {

const char* const kSource = "Jq_TextImpl";

template <class F> F Hx(unsigned n) {
    return HostEntry<F>(gHxExtraHFT, n);
}

// Characters of the PrintableString set of X.680, indexed by byte - 0x20 (0x20 to 0x7A).
constexpr bool kPrintable[91] = {
    1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, // space ' ( ) + , - . /
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, // 0-9 : = ?
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // A-O
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, // P-Z
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // a-o
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,                // p-z
};

bool PassesCharacterTest(uint8_t b, uint32_t format) {
    switch (format) {
    case kJq_PrintableString:
        return b >= 0x20 && b <= 0x7A && kPrintable[b - 0x20];
    case kJq_IA5String:
        return true;
    case kJq_VisibleString:
        return b >= 0x20 && b <= 0x7E;
    default:
        return false;
    }
}

bool IsEightBit(uint32_t format) {
    return format == kJq_PrintableString || format == kJq_IA5String ||
           format == kJq_VisibleString || format == kJq_T61String;
}

// Bytes of a Unicode copy before its terminator: a zero byte for UTF-8, a zero unit (two
// zero bytes at an even offset) for UTF-16.
uint32_t UnicodeLength(const char* p, bool utf16) {
    if (!utf16) return static_cast<uint32_t>(std::strlen(p));
    uint32_t n = 0;
    while (p[n] || p[n + 1])
        n += 2;
    return n;
}

[[noreturn]] void ThrowEncoding(int line) {
    throw HxUtil::SimpleException(kJq_ErrTextEncoding, kSource, line);
}

// A host call whose raise is reported as the layer's encoding failure (the host's code is
// not kept).
template <class Body> auto EncodingCall(int line, Body&& body) {
    return WithHostFrame(body, [line](uint32_t) -> decltype(body()) { ThrowEncoding(line); });
}

} // namespace

TarvText Jq_TextNew() {
    return HostCall(kSource, __LINE__, [] { return Hx<TarvHxText::NewProc>(TarvHxText::kNew)(); });
}

void Jq_TextDestroy(TarvText text) {
    if (!text) return;
    HostCall(kSource, __LINE__, [&] { Hx<TarvHxText::DestroyProc>(TarvHxText::kDestroy)(text); });
}

TarvText Jq_TextDup(TarvText text) {
    if (!text) return nullptr;
    return HostCall(kSource, __LINE__,
                    [&] { return Hx<TarvHxText::DupProc>(TarvHxText::kDup)(text); });
}

bool Jq_TextIsEmpty(TarvText text) {
    if (!text) return true;
    return HostCall(kSource, __LINE__,
                    [&] { return Hx<TarvHxText::IsEmptyProc>(TarvHxText::kIsEmpty)(text) != 0; });
}

bool Jq_TextIsFormat(uint32_t format) {
    return format == kJq_UTF8String || format == kJq_BMPString || IsEightBit(format);
}

bool Jq_TextCanEncode(TarvText text, uint32_t format) {
    if (format == kJq_UTF8String || format == kJq_BMPString) return true;
    if (format != kJq_PrintableString && format != kJq_IA5String && format != kJq_VisibleString)
        return false;
    if (!text) return true; // no characters to test
    return HostCall(kSource, __LINE__, [&] {
        Hx<TarvHxText::NormalizeProc>(TarvHxText::kNormalize)(text, TarvHxText::kNormalizeCompose);
        if (Hx<TarvHxText::CannotConvertProc>(TarvHxText::kCannotConvert)(text, 0)) return false;
        const char* eight =
            Hx<TarvHxText::GetConvertedRefProc>(TarvHxText::kGetConvertedRef)(text, 0);
        if (!eight) return false;
        for (const char* p = eight; *p; ++p)
            if (!PassesCharacterTest(static_cast<uint8_t>(*p), format)) return false;
        return true;
    });
}

TarvText Jq_TextFromBytes(const void* bytes, uint32_t count, uint32_t format) {
    Jq_Require(Jq_TextIsFormat(format), kJq_ErrTextFormat, kSource, __LINE__);
    if (count == 0) return Jq_TextNew();
    auto n = static_cast<int32_t>(count);
    return HostCall(kSource, __LINE__, [&] {
        if (format == kJq_UTF8String)
            return Hx<TarvHxText::NewFromUnicodeLenProc>(TarvHxText::kNewFromUnicodeLen)(
                bytes, TarvHxText::kFormUTF8, n);
        if (format == kJq_BMPString)
            return Hx<TarvHxText::NewFromUnicodeLenProc>(TarvHxText::kNewFromUnicodeLen)(
                bytes, TarvHxText::kFormUTF16BE, n);
        return Hx<TarvHxText::NewFromConvertedLenProc>(TarvHxText::kNewFromConvertedLen)(bytes, n,
                                                                                         0);
    });
}

HxUtil::CMemBlob& Jq_TextToBytes(TarvText text, HxUtil::CMemBlob& buffer, uint32_t format) {
    buffer.Clear();
    if (!text) return buffer;
    Jq_Require(Jq_TextCanEncode(text, format), kJq_ErrTextEncoding, kSource, __LINE__);
    if (format != kJq_UTF8String && format != kJq_BMPString) {
        const char* eight = EncodingCall(__LINE__, [&] {
            return Hx<TarvHxText::GetConvertedRefProc>(TarvHxText::kGetConvertedRef)(text, 0);
        });
        Jq_Require(eight != nullptr, kJq_ErrTextEncoding, kSource, __LINE__);
        buffer.Append(eight, Jq_StrLen(eight));
        return buffer;
    }
    bool utf16 = format == kJq_BMPString;
    auto* copy = static_cast<char*>(EncodingCall(__LINE__, [&] {
        return Hx<TarvHxText::GetUnicodeProc>(TarvHxText::kGetUnicode)(
            text, utf16 ? TarvHxText::kFormUTF16BE : TarvHxText::kFormUTF8);
    }));
    if (!copy) ThrowEncoding(__LINE__);
    try {
        buffer.Append(copy, UnicodeLength(copy, utf16));
    } catch (...) {
        Jq_MemFree(copy);
        throw;
    }
    Jq_MemFree(copy);
    return buffer;
}

int Jq_TextCompare(TarvText a, TarvText b) {
    bool emptyA = Jq_TextIsEmpty(a), emptyB = Jq_TextIsEmpty(b);
    if (emptyA || emptyB) return emptyA == emptyB ? 0 : emptyA ? -1 : 1;
    int32_t c = HostCall(kSource, __LINE__,
                         [&] { return Hx<TarvHxText::CompareProc>(TarvHxText::kCompare)(a, b); });
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void Jq_TextAppend(TarvText target, TarvText source) {
    if (!target || Jq_TextIsEmpty(source)) return;
    HostCall(kSource, __LINE__,
             [&] { Hx<TarvHxText::AppendProc>(TarvHxText::kAppend)(target, source); });
}

char* IntToText(int32_t value, char* buffer, int radix) {
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    auto base = static_cast<uint32_t>(radix);
    char* p = buffer;
    do {
        uint32_t d = magnitude % base;
        *p++ = static_cast<char>(d <= 9 ? '0' + d : 'A' + d - 10);
        magnitude /= base;
    } while (magnitude != 0);
    if (value < 0) *p++ = '-';
    *p = '\0';
    for (char *l = buffer, *r = p - 1; l < r; ++l, --r)
        std::swap(*l, *r);
    return buffer;
}
