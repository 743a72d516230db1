// Character conversions of the host's texts: UTF-8, UTF-16, PDFDocEncoding and the 8-bit host
// encodings (through iconv).  Texts are held as UTF-16 code units.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarv::host::text {

// Code points of UTF-16 units; a lone surrogate is returned as it stands.
std::u32string CodePoints(std::u16string_view units);
void AppendCodePoint(std::u16string& out, char32_t cp);

// UTF-8 in and out; malformed input becomes U+FFFD, lone surrogates are written as U+FFFD.
std::u16string FromUTF8(std::string_view bytes);
std::string ToUTF8(std::u16string_view units);

// UTF-16 big-endian bytes in and out (an odd last byte is ignored).
std::u16string FromUTF16BE(std::string_view bytes);
std::string ToUTF16BE(std::u16string_view units);

// PDFDocEncoding.  The undefined bytes 0x7F, 0x9F and 0xAD read as U+FFFD; a character
// without a byte gives no result.
char16_t PDFDocToUnicode(uint8_t byte);
std::optional<uint8_t> UnicodeToPDFDoc(char16_t unit);
std::u16string FromPDFDoc(std::string_view bytes);
std::optional<std::string> ToPDFDoc(std::u16string_view units);

// PDF text strings: FE FF marks UTF-16BE, EF BB BF UTF-8, anything else is PDFDocEncoding.
std::u16string FromPDFText(std::string_view bytes);
// PDFDocEncoding when every character fits and the bytes do not begin with a marker;
// otherwise FE FF followed by UTF-16BE.
std::string ToPDFText(std::u16string_view units);

// 8-bit text in a host encoding (TarvHostEncoding) or through a conversion number.  An
// unknown number gives no result.  Bytes that the character set cannot read become U+FFFD;
// characters it cannot hold become '?' and set *lost.
// The iconv name of a host encoding's character set (every one reads and writes 0x00 to 0x7F
// as ASCII), or null.
const char* HostCharset(int32_t encoding);
std::optional<std::u16string> DecodeHost(int32_t encoding, std::string_view bytes);
std::optional<std::string> EncodeHost(int32_t encoding, std::u16string_view units, bool* lost);
std::optional<std::u16string> DecodeConversion(int32_t conversion, std::string_view bytes);
std::optional<std::string> EncodeConversion(int32_t conversion, std::u16string_view units,
                                            bool* lost);

// Canonical composition of an ASCII letter followed by a combining mark into its Latin-1
// letter.
std::u16string ComposeLatin1(std::u16string_view units);

} // namespace tarv::host::text
