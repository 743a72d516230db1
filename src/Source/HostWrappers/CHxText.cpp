// CHxText: ownership, writing and reading in the encodings.
#include "CHxText.h"

#include "CaughtFailure.h"
#include "CHxTextHost.h"
#include "CResContext.h"
#include "Jq_MemImpl.h"
#include "Jq_TextImpl.h"

#include <cstdio>
#include <cstring>

using namespace hxtext;
namespace T = TarvHxText;

namespace {

// The wrapper's ways to reach the host entries: 0 PDF text string, 1 a conversion number,
// 2 the host encoding given, 3 the platform's, 4 the viewer's, 5 a Unicode form, 6 UTF-16BE
// with its marker; with the number of the host that goes with it.
struct Mode {
    int32_t way;
    int32_t parameter;
};

Mode ModeOf(TextEncoding encoding, int32_t host) {
    switch (encoding) {
    case TextEncoding::PDFText:
        return {0, 0};
    case TextEncoding::Latin1:
        return {1, 0}; // the host's conversion to ISO 8859-1
    case TextEncoding::Ascii:
        return {1, 1}; // the host's conversion to US-ASCII
    case TextEncoding::Host:
        return {2, host};
    case TextEncoding::Platform:
        return {3, 0};
    case TextEncoding::Viewer8Bit:
        return {4, 0};
    case TextEncoding::Utf16:
        return {5, T::kFormUTF16Native};
    case TextEncoding::Utf16BE:
        return {5, T::kFormUTF16BE};
    case TextEncoding::Utf8:
        return {5, T::kFormUTF8};
    case TextEncoding::Utf16BEMarked:
        return {6, 0};
    }
    return {-1, 0};
}

int32_t DefaultParameter(int32_t encoding, int32_t parameter) {
    if (parameter != CHxText::kDefault) return parameter;
    if (encoding == 2) return ViewerEncoding();
    if (encoding == 5) return T::kFormUTF16Native;
    return 0;
}

// The host encoding of encodings 2 to 4.
int32_t HostEncoding(int32_t encoding, int32_t parameter) {
    if (encoding == 3) return PlatformEncoding();
    if (encoding == 4) return ViewerEncoding();
    return parameter;
}

// A new text from bytes by the write entry of the encoding: zero-terminated when length is
// negative.
TarvText NewFromBytes(const void* bytes, int32_t length, int32_t encoding, int32_t parameter) {
    if (encoding < 1 || encoding > 5) encoding = 0;
    parameter = DefaultParameter(encoding, parameter);
    auto* chars = static_cast<const char*>(bytes);
    bool z = length < 0;
    switch (encoding) {
    case 1:
        return z ? Hx<T::NewFromConvertedProc>(T::kNewFromConverted)(chars, parameter)
                 : Hx<T::NewFromConvertedLenProc>(T::kNewFromConvertedLen)(bytes, length,
                                                                           parameter);
    case 2:
    case 3:
    case 4: {
        int32_t host = HostEncoding(encoding, parameter);
        return z ? Hx<T::NewFromEncodedProc>(T::kNewFromEncoded)(chars, host)
                 : Hx<T::NewFromEncodedLenProc>(T::kNewFromEncodedLen)(bytes, length, host);
    }
    case 5:
        return z ? Hx<T::NewFromUnicodeProc>(T::kNewFromUnicode)(bytes, parameter)
                 : Hx<T::NewFromUnicodeLenProc>(T::kNewFromUnicodeLen)(bytes, parameter, length);
    default:
        return z ? Hx<T::NewFromPDFTextProc>(T::kNewFromPDFText)(chars)
                 : Hx<T::NewFromPDFTextLenProc>(T::kNewFromPDFTextLen)(bytes, length);
    }
}

int32_t UnicodeLength(const char* bytes, int32_t format) {
    return format == T::kFormUTF8 ? static_cast<int32_t>(Jq_StrLen(bytes)) : 2 * UnitCount(bytes);
}

} // namespace

CHxText::CHxText() : text_(Call(192, [] { return Hx<T::NewProc>(T::kNew)(); })) {}

CHxText::CHxText(TarvText text) {
    if (text) text_ = Call(200, [&] { return Hx<T::DupProc>(T::kDup)(text); });
}

CHxText::CHxText(const CHxText& other) {
    if (other.text_) text_ = Call(226, [&] { return Hx<T::DupProc>(T::kDup)(other.text_); });
}

CHxText::CHxText(const CHxText& a, TarvText b) : CHxText(a) {
    Append(b);
}

CHxText::CHxText(const char* bytes, TextEncoding encoding) {
    SetString(bytes, encoding);
}

CHxText::CHxText(const void* bytes, int32_t length, TextEncoding encoding, int32_t host) {
    SetBytes(bytes, length, encoding, host);
}

CHxText::CHxText(uint16_t resource) {
    LoadString(resource);
}

CHxText::CHxText(int32_t number)
    : text_(Call(208, [&] { return Hx<T::NewFromSignedProc>(T::kNewFromSigned)(number); })) {}

CHxText::CHxText(uint32_t number) {
    SetUnsigned(number);
}

CHxText::CHxText(const uint16_t* units, int32_t byteLength, int16_t format) {
    SetUnicode(units, byteLength, format);
}

CHxText::~CHxText() {
    try {
        Release(true);
    } catch (...) {
        // A destructor cannot report the host's failure.
        LogCaughtFailure("CHxText", __LINE__, "destroying the text");
    }
}

TarvText CHxText::Handover() {
    TarvText text = text_;
    if (text && !owned_) text = Call(226, [&] { return Hx<T::DupProc>(T::kDup)(text); });
    text_ = nullptr;
    owned_ = true;
    HostRelease(cache_);
    cache_ = nullptr;
    return text;
}

void CHxText::DropHeld() {
    TarvText held = text_;
    bool owned = owned_;
    text_ = nullptr;
    owned_ = true;
    if (held && owned) Hx<T::DestroyProc>(T::kDestroy)(held);
}

void CHxText::Release(bool finish) {
    TarvText held = text_;
    bool owned = owned_;
    text_ = nullptr; // gone whatever the host answers
    owned_ = true;
    if (held && owned) {
        Call(251, [&] {
            if (finish) Hx<T::FinishProc>(T::kFinish)(held);
            Hx<T::DestroyProc>(T::kDestroy)(held);
        });
    }
    HostRelease(cache_);
    cache_ = nullptr;
}

CHxText& CHxText::operator=(TarvText text) {
    if (text && text == text_) return *this;
    Release(true);
    if (text) text_ = Call(414, [&] { return Hx<T::DupProc>(T::kDup)(text); });
    owned_ = true;
    return *this;
}

CHxText& CHxText::operator=(const CHxText& other) {
    if (this == &other) return *this;
    if (!other.text_) {
        Release(true);
        return *this;
    }
    return *this = other.text_;
}

void CHxText::EnsureText() {
    if (!text_) {
        text_ = Call(240, [] { return Hx<T::NewProc>(T::kNew)(); });
        owned_ = true;
    }
}

void CHxText::MakeEmpty() {
    if (text_) Call(671, [&] { Hx<T::MakeEmptyProc>(T::kMakeEmpty)(text_); });
}

void CHxText::Wipe() {
    if (text_) Call(672, [&] { Hx<T::FinishProc>(T::kFinish)(text_); });
}

bool CHxText::IsEmpty() const {
    return !text_ || Call(661, [&] { return Hx<T::IsEmptyProc>(T::kIsEmpty)(text_) != 0; });
}

void CHxText::SetString(const char* bytes, TextEncoding encoding, int32_t host) {
    if (gHxExtraHFT.version == 0) return;
    const Mode mode = ModeOf(encoding, host);
    Call(524, [&] {
        DropHeld();
        text_ = NewFromBytes(bytes ? bytes : "", -1, mode.way, mode.parameter);
    });
}

void CHxText::SetBytes(const void* bytes, int32_t length, TextEncoding encoding, int32_t host) {
    const Mode mode = ModeOf(encoding, host);
    Call(557, [&] {
        DropHeld();
        text_ = NewFromBytes(bytes, length < 0 ? 0 : length, mode.way, mode.parameter);
    });
}

void CHxText::SetUnicode(const uint16_t* units, int32_t byteLength, int16_t format) {
    Call(462, [&] {
        DropHeld();
        text_ = byteLength == 0 ? Hx<T::NewFromUnicodeProc>(T::kNewFromUnicode)(units, format)
                                : Hx<T::NewFromUnicodeLenProc>(T::kNewFromUnicodeLen)(units, format,
                                                                                      byteLength);
    });
}

void CHxText::SetUnsigned(uint32_t number) {
    Call(446, [&] {
        DropHeld();
        text_ = Hx<T::NewFromUnsignedProc>(T::kNewFromUnsigned)(number);
    });
}

void CHxText::LoadString(uint16_t resource) {
    Call(433, [&] {
        EnsureText();
        LoadPluginString(resource, text_);
    });
}

CHxText& CHxText::Append(TarvText text) {
    if (!text) return *this;
    Call(574, [&] {
        if (Hx<T::IsEmptyProc>(T::kIsEmpty)(text)) return;
        if (!text_) {
            text_ = Hx<T::DupProc>(T::kDup)(text);
            owned_ = true;
        } else
            Hx<T::AppendProc>(T::kAppend)(text_, text);
    });
    return *this;
}

CHxText& CHxText::Append(const char* pdfText) {
    CHxText part(pdfText, TextEncoding::PDFText);
    return Append(part.text_);
}

CHxText& CHxText::Append(uint16_t resource) {
    CHxText part(resource);
    return Append(part.text_);
}

void CHxText::AppendInt(int32_t number, int radix) {
    if (radix == 10) {
        CHxText digits(number);
        Append(digits.text_);
        return;
    }
    char buffer[34];
    Append(IntToText(number, buffer, radix));
}

void CHxText::ReplaceToken(const char* token, const CHxText& value) {
    if (text_)
        Call(872, [&] { Hx<T::ReplaceTokenProc>(T::kReplaceToken)(text_, token, value.text_); });
}

char* CHxText::GetBytes(int32_t* length, TextEncoding named, int32_t host) const {
    if (length) *length = 0;
    const auto [encoding, parameter] = ModeOf(named, host);
    if (encoding < 0 || encoding > 6 || IsEmpty()) return nullptr;
    int32_t n = 0;
    char* bytes = Call(795, [&]() -> char* {
        int32_t param = DefaultParameter(encoding, parameter);
        switch (encoding) {
        case 0:
            return Hx<T::GetPDFTextProc>(T::kGetPDFText)(text_, &n);
        case 1:
            return Hx<T::GetConvertedProc>(T::kGetConverted)(text_, param);
        case 5: {
            auto* p = static_cast<char*>(Hx<T::GetUnicodeProc>(T::kGetUnicode)(text_, param));
            if (p) n = UnicodeLength(p, param);
            return p;
        }
        case 6: {
            auto* units =
                static_cast<char*>(Hx<T::GetUnicodeProc>(T::kGetUnicode)(text_, T::kFormUTF16BE));
            if (!units) return nullptr;
            int32_t count = UnitCount(units);
            auto* marked = static_cast<char*>(HostMalloc(static_cast<uint32_t>(2 * count + 4)));
            if (marked) {
                marked[0] = '\xFE';
                marked[1] = '\xFF';
                std::memcpy(marked + 2, units, static_cast<size_t>(2 * count));
                marked[2 * count + 2] = marked[2 * count + 3] = 0;
                n = 2 + 2 * count;
            }
            HostRelease(units);
            return marked;
        }
        default:
            return Hx<T::GetEncodedProc>(T::kGetEncoded)(text_, HostEncoding(encoding, param));
        }
    });
    if (bytes && encoding >= 1 && encoding <= 4) n = static_cast<int32_t>(Jq_StrLen(bytes));
    if (length) *length = bytes ? n : 0;
    return bytes;
}

const char* CHxText::GetBytesRef(int32_t* length, TextEncoding named, int32_t host) const {
    if (length) *length = 0;
    const auto [encoding, parameter] = ModeOf(named, host);
    if (encoding < 0 || encoding > 5 || IsEmpty()) return nullptr;
    int32_t n = 0;
    const char* bytes = Call(849, [&]() -> const char* {
        int32_t param = DefaultParameter(encoding, parameter);
        switch (encoding) {
        case 0: {
            char* copy = Hx<T::GetPDFTextProc>(T::kGetPDFText)(text_, &n);
            HostRelease(cache_);
            cache_ = copy;
            return copy;
        }
        case 1:
            return Hx<T::GetConvertedRefProc>(T::kGetConvertedRef)(text_, param);
        case 5: {
            if (param != T::kFormUTF16Native) {
                // The host lends machine-order units only; other forms are the wrapper's copy.
                auto* copy =
                    static_cast<char*>(Hx<T::GetUnicodeProc>(T::kGetUnicode)(text_, param));
                if (copy) n = UnicodeLength(copy, param);
                HostRelease(cache_);
                cache_ = copy;
                return static_cast<const char*>(copy);
            }
            auto* units =
                reinterpret_cast<const char*>(Hx<T::GetUnicodeRefProc>(T::kGetUnicodeRef)(text_));
            if (units) n = 2 * UnitCount(units);
            return units;
        }
        default:
            return Hx<T::GetEncodedRefProc>(T::kGetEncodedRef)(text_,
                                                               HostEncoding(encoding, param));
        }
    });
    if (bytes && encoding >= 1 && encoding <= 4) n = static_cast<int32_t>(Jq_StrLen(bytes));
    if (length) *length = bytes ? n : 0;
    return bytes;
}

int32_t CHxText::ByteLength(TextEncoding encoding, int32_t host) const {
    int32_t n = 0;
    HostRelease(GetBytes(&n, encoding, host));
    return n;
}

int32_t CHxText::Compare(const CHxText& other) const {
    if (!text_) return other.text_ ? -1 : 0;
    if (!other.text_) return 1;
    return Call(608, [&] { return Hx<T::CompareProc>(T::kCompare)(text_, other.text_); });
}

int32_t CHxText::CompareExact(const CHxText& other) const {
    if (!text_) return other.text_ ? -1 : 0;
    if (!other.text_) return 1;
    return Call(645, [&] { return Hx<T::CompareProc>(T::kCompareExact)(text_, other.text_); });
}

int32_t CHxText::GetUnitCount() const {
    if (!text_) return 0;
    const uint16_t* units = Hx<T::GetUnicodeRefProc>(T::kGetUnicodeRef)(text_);
    return units ? UnitCount(units) : 0;
}

TarvAtom CHxText::ToAtom() const {
    if (IsEmpty()) return kTarvNullAtom;
    const char* name = GetBytesRef(nullptr, TextEncoding::Viewer8Bit);
    return Call(__LINE__, [&] { return HostAtom(name); });
}

const uint16_t* CHxText::Units(int32_t* byteLength) const {
    return reinterpret_cast<const uint16_t*>(GetBytesRef(byteLength, TextEncoding::Utf16));
}

char* FormatLong(char* buffer, int32_t number) {
    std::snprintf(buffer, kFormatLongBytes, "%ld", static_cast<long>(number));
    return buffer;
}
