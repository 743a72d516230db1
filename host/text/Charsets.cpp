/*
 * Converts text between UTF-16 and the byte forms the host meets: UTF-8, UTF-16BE, PDFDocEncoding,
 * PDF text strings, the platform character sets and plain Latin-1 or ASCII. The platform sets go
 * through iconv with UTF-32BE in between, so that one character is always four bytes on the
 * Unicode side; the others are worked out here. Decoders put U+FFFD where input cannot be read.
 * Encoders for the host sets write '?' and set the caller's lost flag, while ToPDFDoc gives up as
 * a whole. An empty optional otherwise means that the encoding is not supported.
 */
#include "Charsets.h"

#include <TarvTextHFT.h>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace tarv::host::text {
namespace {

// Fits in one UTF-16 unit, so the casts to char16_t below lose nothing.
constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
bool IsSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp <= 0xDFFF;
}

// Bytes 0x18 to 0x1F and 0x80 to 0xA0 of PDFDocEncoding; 0 marks an undefined byte.
constexpr char16_t kPDFDocLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// The only undefined entry is at index 31, byte 0x9F; the last one, the euro sign, is byte 0xA0.
constexpr char16_t kPDFDocHigh[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC};

} // namespace

// Gives the iconv name for an encoding. Null means there is none, and DecodeHost and EncodeHost
// pass that on as an empty optional; PDFDocEncoding is not listed because both handle it before
// they ask.
const char* HostCharset(int32_t encoding) {
    switch (encoding) {
    case kTarvEncRoman:
        return "MACINTOSH";
    case kTarvEncJapanese:
        return "CP932";
    case kTarvEncTradChinese:
        return "CP950";
    case kTarvEncKorean:
        return "CP949";
    case kTarvEncArabic:
        return "CP1256";
    case kTarvEncHebrew:
        return "CP1255";
    case kTarvEncGreek:
        return "CP1253";
    case kTarvEncCyrillic:
        return "MAC-CYRILLIC";
    case kTarvEncSimpChinese:
        return "CP936";
    case kTarvEncCentralEuropean:
        return "MAC-CENTRALEUROPE";
    case kTarvEncTurkish:
        return "CP1254";
    case kTarvEncCroatian:
        return "CP1250";
    case kTarvEncIcelandic:
        return "MAC-IS";
    case kTarvEncRomanian:
        return "ISO-8859-16";
    case kTarvEncUkrainian:
        return "MAC-UK";
    default:
        return nullptr;
    }
}

namespace {

// The cast matters where char is signed: byte 0xE9 would be negative there and pass as less than
// 0x80.
bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}
bool IsAscii(std::u16string_view units) {
    return std::all_of(units.begin(), units.end(), [](char16_t u) { return u < 0x80; });
}

// Owns one iconv descriptor. It cannot be copied, as two owners would close the same descriptor
// twice.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (Ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as -1 and not as null. Run must not be called unless this is
    // true.
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts in, calling skip(in, out) at each input that does not convert; skip answers
    // how many input bytes to pass over and may append to out.
    template <class Skip> std::string Run(std::string_view in, size_t unit, Skip skip) {
        std::string out;
        char buf[512];
        // iconv's signature wants a non-const pointer, though it only moves the pointer and does
        // not write to the input.
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        while (left > 0) {
            char* dst = buf;
            size_t room = sizeof buf;
            size_t r = iconv(cd_, &src, &left, &dst, &room);
            // Output is kept before the result is looked at, because iconv may convert a good part
            // of the input before it stops. src and left have already moved past that part.
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r != static_cast<size_t>(-1)) break;
            // Only the 512-byte buffer was full: go round again with an empty one and the rest of
            // the input.
            if (errno == E2BIG) continue;
            // Input is invalid or ends within a character. The limit keeps a skip of 4 from
            // running past the end when fewer bytes are left.
            size_t n = std::min(left, skip(out));
            // At least one byte has to be passed over, or the loop would meet the same bad input
            // forever.
            if (n == 0) n = std::min(left, unit);
            src += n;
            left -= n;
            // Puts the descriptor back into its initial shift state, so that what follows the bad
            // input is read afresh.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        // A call without input writes whatever a stateful set needs to end in its initial state;
        // for other sets it normally adds nothing.
        char* dst = buf;
        size_t room = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        return out;
    }

private:
    iconv_t cd_;
};

std::string ToUTF32BE(std::u16string_view units) {
    std::string out;
    for (char32_t cp : CodePoints(units))
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((cp >> shift) & 0xFF);
    return out;
}

std::u16string FromUTF32BE(std::string_view bytes) {
    std::u16string out;
    // A last group of fewer than four bytes is ignored.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        char32_t cp = 0;
        for (size_t k = 0; k < 4; ++k)
            cp = (cp << 8) | static_cast<uint8_t>(bytes[i + k]);
        AppendCodePoint(out, cp);
    }
    return out;
}

// Empty when iconv does not know the set. Bad bytes do not make it fail: each one skipped becomes
// one U+FFFD.
std::optional<std::u16string> DecodeCharset(const char* charset, std::string_view bytes) {
    Iconv cd("UTF-32BE", charset);
    if (!cd.Ok()) return std::nullopt;
    std::string wide = cd.Run(bytes, 1, [](std::string& out) {
        // U+FFFD in UTF-32BE. The length is given because the literal starts with zero bytes,
        // where a plain C string would end.
        out.append("\0\0\xFF\xFD", 4);
        return size_t{1};
    });
    return FromUTF32BE(wide);
}

// lost may be null; it is set on a loss but not cleared otherwise, so the caller starts it at
// false.
std::optional<std::string> EncodeCharset(const char* charset, std::u16string_view units,
                                         bool* lost) {
    Iconv cd(charset, "UTF-32BE");
    if (!cd.Ok()) return std::nullopt;
    return cd.Run(ToUTF32BE(units), 4, [lost](std::string& out) {
        out += '?';
        if (lost) *lost = true;
        // Four bytes are one code point in UTF-32BE, so each character the set lacks gives a
        // single '?'.
        return size_t{4};
    });
}

// Latin-1 or US-ASCII: every character up to the limit is its own byte.
std::u16string DecodeDirect(std::string_view bytes, char16_t limit) {
    std::u16string out;
    for (char c : bytes) {
        auto b = static_cast<uint8_t>(c);
        // With limit 0x7F byte 0xE9 becomes U+FFFD; with 0xFF each byte is its own character and
        // nothing is replaced.
        out += b <= limit ? static_cast<char16_t>(b) : static_cast<char16_t>(kReplacement);
    }
    return out;
}

// Works on code points and not units, so a surrogate pair counts as one character and gives one
// '?'.
std::string EncodeDirect(std::u16string_view units, char32_t limit, bool* lost) {
    std::string out;
    for (char32_t cp : CodePoints(units)) {
        if (cp <= limit) {
            out += static_cast<char>(cp);
        } else {
            out += '?';
            if (lost) *lost = true;
        }
    }
    return out;
}

struct Composition {
    char16_t base, mark, composed;
};
constexpr Composition kLatin1Compositions[] = {
    {0x41, 0x0300, 0xC0}, {0x41, 0x0301, 0xC1}, {0x41, 0x0302, 0xC2}, {0x41, 0x0303, 0xC3},
    {0x41, 0x0308, 0xC4}, {0x41, 0x030A, 0xC5}, {0x43, 0x0327, 0xC7}, {0x45, 0x0300, 0xC8},
    {0x45, 0x0301, 0xC9}, {0x45, 0x0302, 0xCA}, {0x45, 0x0308, 0xCB}, {0x49, 0x0300, 0xCC},
    {0x49, 0x0301, 0xCD}, {0x49, 0x0302, 0xCE}, {0x49, 0x0308, 0xCF}, {0x4E, 0x0303, 0xD1},
    {0x4F, 0x0300, 0xD2}, {0x4F, 0x0301, 0xD3}, {0x4F, 0x0302, 0xD4}, {0x4F, 0x0303, 0xD5},
    {0x4F, 0x0308, 0xD6}, {0x55, 0x0300, 0xD9}, {0x55, 0x0301, 0xDA}, {0x55, 0x0302, 0xDB},
    {0x55, 0x0308, 0xDC}, {0x59, 0x0301, 0xDD}, {0x61, 0x0300, 0xE0}, {0x61, 0x0301, 0xE1},
    {0x61, 0x0302, 0xE2}, {0x61, 0x0303, 0xE3}, {0x61, 0x0308, 0xE4}, {0x61, 0x030A, 0xE5},
    {0x63, 0x0327, 0xE7}, {0x65, 0x0300, 0xE8}, {0x65, 0x0301, 0xE9}, {0x65, 0x0302, 0xEA},
    {0x65, 0x0308, 0xEB}, {0x69, 0x0300, 0xEC}, {0x69, 0x0301, 0xED}, {0x69, 0x0302, 0xEE},
    {0x69, 0x0308, 0xEF}, {0x6E, 0x0303, 0xF1}, {0x6F, 0x0300, 0xF2}, {0x6F, 0x0301, 0xF3},
    {0x6F, 0x0302, 0xF4}, {0x6F, 0x0303, 0xF5}, {0x6F, 0x0308, 0xF6}, {0x75, 0x0300, 0xF9},
    {0x75, 0x0301, 0xFA}, {0x75, 0x0302, 0xFB}, {0x75, 0x0308, 0xFC}, {0x79, 0x0301, 0xFD},
    {0x79, 0x0308, 0xFF},
};

} // namespace

// Joins surrogate pairs: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate
// without its partner is passed on as it is, so callers that cannot take one must check, as ToUTF8
// does.
std::u32string CodePoints(std::u16string_view units) {
    std::u32string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        if (IsHigh(u) && i + 1 < units.size() && IsLow(units[i + 1])) {
            out += 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
            ++i;
        } else {
            out += u;
        }
    }
    return out;
}

// The reverse of the joining in CodePoints: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
// give D83D and lower ten bits 0x200 give DE00. Values above 0x10FFFF become U+FFFD.
void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp > 0x10FFFF) cp = kReplacement;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

std::u16string FromUTF8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size()); // never more units than bytes: a large text is not grown twice
    size_t i = 0;
    while (i < bytes.size()) {
        auto b = static_cast<uint8_t>(bytes[i]);
        // Number of continuation bytes the lead byte asks for. 9 marks a byte that cannot start a
        // character: a stray continuation byte or 0xF8 and above.
        size_t need = b < 0x80             ? 0
                      : (b & 0xE0) == 0xC0 ? 1
                      : (b & 0xF0) == 0xE0 ? 2
                      : (b & 0xF8) == 0xF0 ? 3
                                           : 9;
        if (need == 0) {
            out += b;
            ++i;
            continue;
        }
        char32_t cp = need == 1 ? (b & 0x1F) : need == 2 ? (b & 0x0F) : (b & 0x07);
        // k counts the bytes taken, lead byte included, so k <= need after the loop means that the
        // sequence was cut short.
        size_t k = 1;
        for (; need != 9 && k <= need && i + k < bytes.size(); ++k) {
            auto c = static_cast<uint8_t>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) break;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Smallest value each length may encode. C0 AF would give 0x2F, which is below 0x80 and
        // belongs in one byte, so it is refused.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // need == 9 has to be tested first, because kMin has only four entries and must not be
        // indexed with 9.
        if (need == 9 || k <= need || cp < kMin[need] || cp > 0x10FFFF || IsSurrogate(cp)) {
            out += static_cast<char16_t>(kReplacement);
            // E2 82 41 stops with k = 2: one U+FFFD stands for E2 82, and 41 is then read as 'A'.
            // A complete but forbidden sequence is skipped whole.
            i += need == 9 ? 1 : k; // resume at the first byte that did not continue
            continue;
        }
        AppendCodePoint(out, cp);
        i += need + 1;
    }
    return out;
}

// Writes the shortest form: U+20AC takes three bytes, E2 82 AC.
std::string ToUTF8(std::u16string_view units) {
    std::string out;
    for (char32_t cp : CodePoints(units)) {
        // CodePoints leaves only unpaired surrogates in this range, and UTF-8 has no valid form
        // for them.
        if (IsSurrogate(cp)) cp = kReplacement;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Takes the bytes after any marker; an odd last byte is dropped. Surrogates are copied unit by
// unit without a check.
std::u16string FromUTF16BE(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += static_cast<char16_t>((static_cast<uint8_t>(bytes[i]) << 8) |
                                     static_cast<uint8_t>(bytes[i + 1]));
    return out;
}

// Adds no byte order mark; ToPDFText puts it in front.
std::string ToUTF16BE(std::u16string_view units) {
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

char16_t PDFDocToUnicode(uint8_t b) {
    char16_t u = b;
    if (b >= 0x18 && b <= 0x1F)
        u = kPDFDocLow[b - 0x18];
    else if (b >= 0x80 && b <= 0xA0)
        u = kPDFDocHigh[b - 0x80];
    else if (b == 0x7F || b == 0xAD)
        u = 0;
    // 0 stands for undefined up to here, and byte 0 is the exception that really means U+0000. So
    // 0x9F gives U+FFFD, while 0x00 stays.
    return u == 0 && b != 0 ? static_cast<char16_t>(kReplacement) : u;
}

std::optional<uint8_t> UnicodeToPDFDoc(char16_t u) {
    // These characters have their own value as their byte. The gaps are the bytes that stand for
    // something else or nothing: U+00A0 is left out since byte 0xA0 is the euro sign.
    if (u < 0x18 || (u >= 0x20 && u < 0x7F) || (u >= 0xA1 && u <= 0xFF && u != 0xAD))
        return static_cast<uint8_t>(u);
    // The rest is searched in the tables, and the index gives the byte: U+20AC is at 32 in the
    // second one, hence 0xA0.
    for (uint8_t i = 0; i < 8; ++i)
        if (kPDFDocLow[i] == u) return static_cast<uint8_t>(0x18 + i);
    for (uint8_t i = 0; i < 33; ++i)
        if (kPDFDocHigh[i] == u && u != 0) return static_cast<uint8_t>(0x80 + i);
    return std::nullopt;
}

std::u16string FromPDFDoc(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out += PDFDocToUnicode(static_cast<uint8_t>(c));
    return out;
}

// All or nothing: one character outside the encoding gives an empty optional, which makes
// ToPDFText turn to UTF-16BE.
std::optional<std::string> ToPDFDoc(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (char16_t u : units) {
        auto b = UnicodeToPDFDoc(u);
        if (!b) return std::nullopt;
        out += static_cast<char>(*b);
    }
    return out;
}

// The marker at the start decides: FE FF is UTF-16BE, EF BB BF is UTF-8, and text without either
// is PDFDocEncoding. The marker is not part of the result.
std::u16string FromPDFText(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return FromUTF16BE(bytes.substr(2));
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return FromUTF8(bytes.substr(3));
    return FromPDFDoc(bytes);
}

// Prefers one byte per character. The two characters U+00FE U+00FF would fit, but as FE FF they
// would read back as an empty UTF-16 text, so they are written as FE FF 00 FE 00 FF.
std::string ToPDFText(std::u16string_view units) {
    if (auto doc = ToPDFDoc(units)) {
        // 8-bit text that begins like a marker would read back as something else.
        bool marked = doc->starts_with("\xFE\xFF") || doc->starts_with("\xEF\xBB\xBF");
        if (!marked) return *doc;
    }
    return "\xFE\xFF" + ToUTF16BE(units);
}

std::optional<std::u16string> DecodeHost(int32_t encoding, std::string_view bytes) {
    if (encoding == kTarvEncPDFDoc) return FromPDFDoc(bytes);
    const char* charset = HostCharset(encoding);
    if (!charset) return std::nullopt;
    // Every host set reads 0x00 to 0x7F as ASCII: such text needs no descriptor (opening one
    // loads the set's conversion module).
    return IsAscii(bytes) ? DecodeDirect(bytes, 0x7F) : DecodeCharset(charset, bytes);
}

// An unknown encoding gives an empty optional; a character the encoding lacks only gives '?' and
// sets lost, if the caller passed one.
std::optional<std::string> EncodeHost(int32_t encoding, std::u16string_view units, bool* lost) {
    if (encoding == kTarvEncPDFDoc) {
        std::string out;
        for (char16_t u : units) {
            auto b = UnicodeToPDFDoc(u);
            if (!b && lost) *lost = true;
            out += b ? static_cast<char>(*b) : '?';
        }
        return out;
    }
    const char* charset = HostCharset(encoding);
    if (!charset) return std::nullopt;
    // ASCII text is its own bytes in each of these sets, so it skips iconv and cannot lose
    // anything.
    return IsAscii(units) ? EncodeDirect(units, 0x7F, lost) : EncodeCharset(charset, units, lost);
}

// Conversion 0 is Latin-1 and 1 is US-ASCII; other numbers give an empty optional.
std::optional<std::u16string> DecodeConversion(int32_t conversion, std::string_view bytes) {
    if (conversion == 0) return DecodeDirect(bytes, 0xFF);
    if (conversion == 1) return DecodeDirect(bytes, 0x7F);
    return std::nullopt;
}

std::optional<std::string> EncodeConversion(int32_t conversion, std::u16string_view units,
                                            bool* lost) {
    if (conversion == 0) return EncodeDirect(units, 0xFF, lost);
    if (conversion == 1) return EncodeDirect(units, 0x7F, lost);
    return std::nullopt;
}

// Replaces a base letter and the combining mark right after it by the single Latin-1 character:
// U+0041 U+0300 becomes U+00C0. Pairs not in the table stay as they are.
std::u16string ComposeLatin1(std::u16string_view units) {
    std::u16string out;
    for (size_t i = 0; i < units.size(); ++i) {
        if (i + 1 < units.size()) {
            bool composed = false;
            for (const auto& c : kLatin1Compositions) {
                if (c.base == units[i] && c.mark == units[i + 1]) {
                    out += c.composed;
                    composed = true;
                    break;
                }
            }
            if (composed) {
                // Passes over the mark, which is now part of the composed character. That
                // character is not tried again as a base, so a second mark after it is copied
                // unchanged.
                ++i;
                continue;
            }
        }
        out += units[i];
    }
    return out;
}

} // namespace tarv::host::text
