// Host texts: the text entries of the host's "HxExtra" table, and the text services of the
// "CoreTool", "TarvView" and "PDModel" tables.
//
// A host text is an opaque, Unicode-capable text object.  Texts are created, changed and
// destroyed only through these entries; a text handed out by one of them belongs to the
// caller, who destroys it with kDestroy.
//
// Unicode forms (entries 4, 5, 14, 22): 0 UTF-16 big-endian, 1 UTF-16 in the machine's byte
// order, 2 UTF-8.
//
// PDF text strings (entries 10, 11, 27): 8-bit PDFDocEncoding, or UTF-16 big-endian beginning
// with the bytes FE FF.  Reading one (entry 27) gives PDFDocEncoding exactly when every
// character has a PDFDocEncoding byte and the result would not itself begin FE FF; otherwise
// UTF-16 with the marker.  Writing one also accepts UTF-8 beginning EF BB BF.
//
// Host encodings (entries 6, 7, 23, 24, CoreTool 3, 4, 59): the values below.  The stand-in
// host converts them with the character sets named beside them.
//
// Conversion numbers (entries 8, 9, 25, 26, 29): 0 ISO 8859-1, 1 US-ASCII.
//
// Byte arguments with a count are passed as untyped pointers, zero-terminated ones as
// character pointers.
//
// Results: "new" memory comes from the host allocator (TarvSupport entry 1) and the caller
// frees it with TarvSupport entry 3; "borrowed" memory belongs to the text and stays valid
// until the text changes or is destroyed.  Every 8-bit result ends in two zero bytes and every
// UTF-16 result in a zero unit; lengths never count terminators.
//
// Failures raise: a null text where a text is required, an unknown form, encoding or
// conversion number, or a bad argument raise kTarvTextErrParameter.
#pragma once
#include "TarvBase.h"

extern "C" {
typedef struct TarvTextRec* TarvText;
}

constexpr uint32_t kTarvTextErrParameter = 0x00300001; // bad argument to a text entry
constexpr uint32_t kTarvTextErrEncoding = 0x00300002;  // unknown encoding or conversion

// Host encoding values.
enum TarvHostEncoding : int32_t {
    kTarvEncPDFDoc = -10,         // PDFDocEncoding (the host's own table)
    kTarvEncRoman = 0,            // MACINTOSH
    kTarvEncJapanese = 1,         // CP932
    kTarvEncTradChinese = 2,      // CP950
    kTarvEncKorean = 3,           // CP949
    kTarvEncArabic = 4,           // CP1256
    kTarvEncHebrew = 5,           // CP1255
    kTarvEncGreek = 6,            // CP1253
    kTarvEncCyrillic = 7,         // MAC-CYRILLIC
    kTarvEncSimpChinese = 25,     // CP936
    kTarvEncCentralEuropean = 29, // MAC-CENTRALEUROPE
    kTarvEncTurkish = 35,         // CP1254
    kTarvEncCroatian = 36,        // CP1250
    kTarvEncIcelandic = 37,       // MAC-IS
    kTarvEncRomanian = 38,        // ISO-8859-16
    kTarvEncUkrainian = 152,      // MAC-UK
    kTarvEncUnicode = 0x7E,       // answer of CoreTool entry 59 when no 8-bit encoding fits
};

namespace TarvHxText {
enum Entry : unsigned {
    kNew = 3,                 // () -> new empty text
    kNewFromUnicode = 4,      // (zero-terminated units, form) -> text
    kNewFromUnicodeLen = 5,   // (bytes, form, byte count) -> text
    kNewFromEncoded = 6,      // (zero-terminated 8-bit, host encoding) -> text
    kNewFromEncodedLen = 7,   // (bytes, byte count, host encoding) -> text
    kNewFromConverted = 8,    // (zero-terminated 8-bit, conversion) -> text
    kNewFromConvertedLen = 9, // (bytes, byte count, conversion) -> text
    kNewFromPDFText = 10,     // (zero-terminated PDF text string) -> text
    kNewFromPDFTextLen = 11,  // (bytes, byte count) -> text
    kDestroy = 12,            // (text); null does nothing
    kSetUnicode = 14,         // (text, bytes, form, byte count): replaces the characters
    kGetUnicodeRef = 21,      // (text) -> borrowed machine-order UTF-16, zero-terminated
    kGetUnicode = 22,         // (text, form) -> new Unicode copy, terminated
    kGetEncodedRef = 23,      // (text, host encoding) -> borrowed 8-bit
    kGetEncoded = 24,         // (text, host encoding) -> new 8-bit copy
    kGetConvertedRef = 25,    // (text, conversion) -> borrowed 8-bit
    kGetConverted = 26,       // (text, conversion) -> new 8-bit copy
    kGetPDFText = 27,         // (text, out byte count or null) -> new PDF text string
    kCannotConvert = 29,      // (text, conversion) -> non-zero when a character does not fit
    kAppend = 34,             // (target, source)
    kDup = 37,                // (text) -> new text with the same characters
    kCompare = 38,            // (a, b) -> -1, 0, 1; code points, ASCII letters without case
    kReplaceToken = 40,       // (text, zero-terminated token, value): every occurrence
    kIsEmpty = 90,            // (text) -> non-zero when it has no characters
    kNewFromUnsigned = 92,    // (unsigned 32-bit) -> decimal text
    kNewFromSigned = 93,      // (signed 32-bit) -> decimal text
    kMakeEmpty = 94,          // (text)
    kCompareExact = 139,      // (a, b) -> -1, 0, 1 by code points
    kNormalize = 141,         // (text, flags): flag 8 composes base letters and combining marks
    kFinish = 147,            // (text): wipes the text's characters and cached forms
};
constexpr int32_t kFormUTF16BE = 0;
constexpr int32_t kFormUTF16Native = 1;
constexpr int32_t kFormUTF8 = 2;
constexpr uint32_t kNormalizeCompose = 8;

using NewProc = TarvText (*)(void);
using NewFromUnicodeProc = TarvText (*)(const void* units, int32_t form);
using NewFromUnicodeLenProc = TarvText (*)(const void* bytes, int32_t form, int32_t count);
using NewFromEncodedProc = TarvText (*)(const char* bytes, int32_t encoding);
using NewFromEncodedLenProc = TarvText (*)(const void* bytes, int32_t count, int32_t encoding);
using NewFromConvertedProc = TarvText (*)(const char* bytes, int32_t conversion);
using NewFromConvertedLenProc = TarvText (*)(const void* bytes, int32_t count, int32_t conversion);
using NewFromPDFTextProc = TarvText (*)(const char* bytes);
using NewFromPDFTextLenProc = TarvText (*)(const void* bytes, int32_t count);
using DestroyProc = void (*)(TarvText text);
using SetUnicodeProc = void (*)(TarvText text, const void* bytes, int32_t form, int32_t count);
using GetUnicodeRefProc = const uint16_t* (*)(TarvText text);
using GetUnicodeProc = void* (*)(TarvText text, int32_t form);
using GetEncodedRefProc = const char* (*)(TarvText text, int32_t encoding);
using GetEncodedProc = char* (*)(TarvText text, int32_t encoding);
using GetConvertedRefProc = const char* (*)(TarvText text, int32_t conversion);
using GetConvertedProc = char* (*)(TarvText text, int32_t conversion);
using GetPDFTextProc = char* (*)(TarvText text, int32_t* count);
using CannotConvertProc = TarvBool32 (*)(TarvText text, int32_t conversion);
using AppendProc = void (*)(TarvText target, TarvText source);
using DupProc = TarvText (*)(TarvText text);
using CompareProc = int32_t (*)(TarvText a, TarvText b);
using ReplaceTokenProc = void (*)(TarvText text, const char* token, TarvText value);
using IsEmptyProc = TarvBool32 (*)(TarvText text);
using NewFromUnsignedProc = TarvText (*)(uint32_t value);
using NewFromSignedProc = TarvText (*)(int32_t value);
using MakeEmptyProc = void (*)(TarvText text);
using NormalizeProc = void (*)(TarvText text, uint32_t flags);
using FinishProc = void (*)(TarvText text);
} // namespace TarvHxText

// Text services of the "CoreTool" table.
namespace TarvTextTool {
enum Entry : unsigned {
    kToUnicode = 3,      // 8-bit text in a host encoding to UTF-16 big-endian
    kFromUnicode = 4,    // UTF-16 big-endian to 8-bit text in a host encoding
    kFindUnicode = 9,    // first occurrence of UTF-16 units in UTF-16 units
    kGuessEncoding = 59, // the host encoding that holds UTF-16 text best
};
// Converts count bytes in the host encoding to UTF-16BE (no marker, no terminator).  Writes at
// most capacity bytes to out (which may be null when capacity is 0) and answers the byte count
// of the whole result.
using ToUnicodeProc = int32_t (*)(int32_t encoding, const void* bytes, int32_t count, void* out,
                                  int32_t capacity);
// Converts count bytes of UTF-16BE to the host encoding (no terminator); a character that does
// not fit becomes '?' and sets *lost (when lost is not null).  Writes at most capacity bytes to
// out and answers the byte count of the whole result.
using FromUnicodeProc = int32_t (*)(int32_t encoding, const void* units, int32_t count, void* out,
                                    int32_t capacity, TarvBool32* lost);
// Searches machine-order UTF-16 units (byte counts) from the byte offset start; answers the byte
// offset of the first occurrence of the needle, or -1.  An empty needle is found at start.
using FindUnicodeProc = int32_t (*)(const uint16_t* text, int32_t textBytes, const uint16_t* needle,
                                    int32_t needleBytes, int32_t start);
// Answers the first of PDFDocEncoding, Roman, Central European, Cyrillic, Greek, Turkish,
// Hebrew, Arabic, Japanese, Simplified Chinese, Traditional Chinese and Korean that holds
// every character of count bytes of UTF-16BE, or kTarvEncUnicode.
using GuessEncodingProc = int32_t (*)(const void* units, int32_t count);
} // namespace TarvTextTool

// Numbers as text, in the "TarvSupport" table.
namespace TarvSupportText {
enum Entry : unsigned { kFixedToText = 14 };
// Writes a signed 16.16 fixed-point number in decimal into buffer (at most size bytes with the
// terminator), rounded to at most precision fraction digits, without trailing zeros.
using FixedToTextProc = void (*)(int32_t fixed, void* buffer, int32_t size, int32_t precision);
} // namespace TarvSupportText

// Encodings of the viewer and of the document layer.
namespace TarvViewText {
enum Entry : unsigned { kGetUIEncoding = 384 }; // () -> host encoding of the user interface
using GetUIEncodingProc = int32_t (*)(void);
} // namespace TarvViewText
namespace TarvPDModelText {
enum Entry : unsigned { kGetPlatformEncoding = 306 }; // () -> the platform's host encoding
using GetPlatformEncodingProc = int32_t (*)(void);
} // namespace TarvPDModelText
