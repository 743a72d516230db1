// The text entries of the "HxExtra" table.
#include "Charsets.h"
#include "HostTexts.h"
#include "core/Host.h"

#include <cstring>

namespace tarv::host::text {
namespace {

// Byte count of zero-terminated UTF-16 (two zero bytes at an even offset).
size_t UTF16Length(const void* p) {
    auto* b = static_cast<const uint8_t*>(p);
    size_t n = 0;
    while (b[n] || b[n + 1])
        n += 2;
    return n;
}

std::u16string FromNative(std::string_view bytes) {
    std::u16string out(bytes.size() / 2, u'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::u16string FromUnicode(std::string_view bytes, int32_t form) {
    switch (form) {
    case TarvHxText::kFormUTF16BE:
        return FromUTF16BE(bytes);
    case TarvHxText::kFormUTF16Native:
        return FromNative(bytes);
    case TarvHxText::kFormUTF8:
        return FromUTF8(bytes);
    default:
        Fail(kTarvTextErrParameter);
    }
}

std::string ToUnicode(const std::u16string& units, int32_t form) {
    switch (form) {
    case TarvHxText::kFormUTF16BE:
        return ToUTF16BE(units);
    case TarvHxText::kFormUTF16Native:
        return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
    case TarvHxText::kFormUTF8:
        return ToUTF8(units);
    default:
        Fail(kTarvTextErrParameter);
    }
}

std::string_view CString(const char* p) {
    return p ? std::string_view(p) : std::string_view();
}

template <class T> T Required(std::optional<T> v) {
    if (!v) Fail(kTarvTextErrEncoding);
    return std::move(*v);
}

int32_t Sign(int c) {
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

char32_t FoldASCII(char32_t cp) {
    return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
}

int32_t CompareUnits(TarvText a, TarvText b, bool exact) {
    std::u32string x = CodePoints(Units(a)), y = CodePoints(Units(b));
    for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
        char32_t p = exact ? x[i] : FoldASCII(x[i]), q = exact ? y[i] : FoldASCII(y[i]);
        if (p != q) return p < q ? -1 : 1;
    }
    return Sign(static_cast<int>(x.size() > y.size()) - static_cast<int>(x.size() < y.size()));
}

int64_t Key(unsigned entry, int32_t param) {
    return (int64_t{entry} << 32) | uint32_t(param);
}

// Entries.

TarvText New() {
    return NewText();
}
TarvText NewFromUnicode(const void* units, int32_t form) {
    if (!units) return NewText();
    size_t n = form == TarvHxText::kFormUTF8 ? std::strlen(static_cast<const char*>(units))
                                             : UTF16Length(units);
    return NewText(FromUnicode({static_cast<const char*>(units), n}, form));
}
TarvText NewFromUnicodeLen(const void* bytes, int32_t form, int32_t count) {
    return NewText(FromUnicode(ArgBytes(bytes, count), form));
}
TarvText NewFromEncoded(const char* bytes, int32_t encoding) {
    return NewText(Required(DecodeHost(encoding, CString(bytes))));
}
TarvText NewFromEncodedLen(const void* bytes, int32_t count, int32_t encoding) {
    return NewText(Required(DecodeHost(encoding, ArgBytes(bytes, count))));
}
TarvText NewFromConverted(const char* bytes, int32_t conversion) {
    return NewText(Required(DecodeConversion(conversion, CString(bytes))));
}
TarvText NewFromConvertedLen(const void* bytes, int32_t count, int32_t conversion) {
    return NewText(Required(DecodeConversion(conversion, ArgBytes(bytes, count))));
}
TarvText NewFromPDFText(const char* bytes) {
    if (!bytes) return NewText();
    bool wide = static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF;
    size_t n = wide ? 2 + UTF16Length(bytes + 2) : std::strlen(bytes);
    return NewText(FromPDFText({bytes, n}));
}
TarvText NewFromPDFTextLen(const void* bytes, int32_t count) {
    return NewText(FromPDFText(ArgBytes(bytes, count)));
}
void Destroy(TarvText text) {
    DestroyText(text);
}
void SetUnicode(TarvText text, const void* bytes, int32_t form, int32_t count) {
    Units(text);
    SetUnits(text, FromUnicode(ArgBytes(bytes, count), form));
}
const uint16_t* GetUnicodeRef(TarvText text) {
    return reinterpret_cast<const uint16_t*>(Units(text).c_str());
}
void* GetUnicode(TarvText text, int32_t form) {
    return HostCopy(ToUnicode(Units(text), form));
}
const char* GetEncodedRef(TarvText text, int32_t encoding) {
    std::string bytes = Required(EncodeHost(encoding, Units(text), nullptr));
    return Borrow(text, Key(TarvHxText::kGetEncodedRef, encoding), std::move(bytes)).c_str();
}
char* GetEncoded(TarvText text, int32_t encoding) {
    return HostCopy(Required(EncodeHost(encoding, Units(text), nullptr)));
}
const char* GetConvertedRef(TarvText text, int32_t conversion) {
    std::string bytes = Required(EncodeConversion(conversion, Units(text), nullptr));
    return Borrow(text, Key(TarvHxText::kGetConvertedRef, conversion), std::move(bytes)).c_str();
}
char* GetConverted(TarvText text, int32_t conversion) {
    return HostCopy(Required(EncodeConversion(conversion, Units(text), nullptr)));
}
char* GetPDFText(TarvText text, int32_t* count) {
    std::string bytes = ToPDFText(Units(text));
    char* p = HostCopy(bytes);
    if (count) *count = p ? static_cast<int32_t>(bytes.size()) : 0;
    return p;
}
TarvBool32 CannotConvert(TarvText text, int32_t conversion) {
    bool lost = false;
    Required(EncodeConversion(conversion, Units(text), &lost));
    return lost ? 1 : 0;
}
void Append(TarvText target, TarvText source) {
    std::u16string joined = Units(target) + Units(source);
    SetUnits(target, std::move(joined));
}
TarvText Dup(TarvText text) {
    return DupText(text);
}
int32_t Compare(TarvText a, TarvText b) {
    return CompareUnits(a, b, false);
}
int32_t CompareExact(TarvText a, TarvText b) {
    return CompareUnits(a, b, true);
}
void ReplaceToken(TarvText text, const char* token, TarvText value) {
    std::u16string in = Units(text);
    std::u16string with = value ? Units(value) : std::u16string();
    std::u16string what = Required(DecodeConversion(0, CString(token)));
    if (what.empty()) return;
    // One pass from left to right; the inserted value is not searched again.
    std::u16string out;
    for (size_t pos = 0;;) {
        size_t hit = in.find(what, pos);
        if (hit == std::u16string::npos) {
            out.append(in, pos);
            break;
        }
        out.append(in, pos, hit - pos).append(with);
        pos = hit + what.size();
    }
    SetUnits(text, std::move(out));
}
TarvBool32 IsEmpty(TarvText text) {
    return Units(text).empty() ? 1 : 0;
}
TarvText NewFromUnsigned(uint32_t value) {
    return NewText(FromUTF8(std::to_string(value)));
}
TarvText NewFromSigned(int32_t value) {
    return NewText(FromUTF8(std::to_string(value)));
}
void MakeEmpty(TarvText text) {
    SetUnits(text, {});
}
void Normalize(TarvText text, uint32_t flags) {
    if (flags & TarvHxText::kNormalizeCompose)
        SetUnits(text, ComposeLatin1(Units(text)));
    else
        Units(text);
}
void Finish(TarvText text) {
    WipeText(text);
}

void Install(Host& h) {
    using namespace TarvHxText;
    ResetTexts();
    const char* t = "HxExtra";
    h.Define<&New>(t, kNew);
    h.Define<&NewFromUnicode>(t, kNewFromUnicode);
    h.Define<&NewFromUnicodeLen>(t, kNewFromUnicodeLen);
    h.Define<&NewFromEncoded>(t, kNewFromEncoded);
    h.Define<&NewFromEncodedLen>(t, kNewFromEncodedLen);
    h.Define<&NewFromConverted>(t, kNewFromConverted);
    h.Define<&NewFromConvertedLen>(t, kNewFromConvertedLen);
    h.Define<&NewFromPDFText>(t, kNewFromPDFText);
    h.Define<&NewFromPDFTextLen>(t, kNewFromPDFTextLen);
    h.Define<&Destroy>(t, kDestroy);
    h.Define<&SetUnicode>(t, kSetUnicode);
    h.Define<&GetUnicodeRef>(t, kGetUnicodeRef);
    h.Define<&GetUnicode>(t, kGetUnicode);
    h.Define<&GetEncodedRef>(t, kGetEncodedRef);
    h.Define<&GetEncoded>(t, kGetEncoded);
    h.Define<&GetConvertedRef>(t, kGetConvertedRef);
    h.Define<&GetConverted>(t, kGetConverted);
    h.Define<&GetPDFText>(t, kGetPDFText);
    h.Define<&CannotConvert>(t, kCannotConvert);
    h.Define<&Append>(t, kAppend);
    h.Define<&Dup>(t, kDup);
    h.Define<&Compare>(t, kCompare);
    h.Define<&ReplaceToken>(t, kReplaceToken);
    h.Define<&IsEmpty>(t, kIsEmpty);
    h.Define<&NewFromUnsigned>(t, kNewFromUnsigned);
    h.Define<&NewFromSigned>(t, kNewFromSigned);
    h.Define<&MakeEmpty>(t, kMakeEmpty);
    h.Define<&CompareExact>(t, kCompareExact);
    h.Define<&Normalize>(t, kNormalize);
    h.Define<&Finish>(t, kFinish);
}

const HostModule module("HxExtra texts", &Install);

} // namespace
} // namespace tarv::host::text
