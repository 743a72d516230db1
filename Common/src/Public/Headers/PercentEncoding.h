// Percent escapes of URL bytes.  Capacities and lengths go in and out through *length:
// in, the room of target (a null target has none); out, the bytes the result needs.
#pragma once
#include <cstdint>

enum PercentResult : int {
    kPercentOK = 0,
    kPercentBadEscape = 1, // strict decoding met "%" without two hex digits
    kPercentTooSmall = 2,  // target too small; *length tells the bytes needed
};

// Decodes "%XY" escapes.  With onlyHighBytes, escapes of bytes below 0x80 are kept as they
// stand.  Outside strict mode a "%" without two hex digits is copied.
int PercentDecode(const char* source, uint32_t sourceLength, char* target, uint32_t* length,
                  bool onlyHighBytes, bool strict);

// Escapes as "%XY" (upper case) the space, "#" and "%" in web mode, otherwise the bytes whose
// bit is set in the 256-bit mask (bit b & 7 of mask[b >> 3]).  A "%" already followed by two
// hex digits is copied unchanged.
int PercentEncode(const char* source, uint32_t sourceLength, char* target, uint32_t* length,
                  bool webMode, const uint8_t* mask);

// The UTF-8 text for percent-encoded URL bytes: their strict decoding when that is
// well-formed UTF-8 with at least one multi-byte sequence, otherwise the undecoded bytes read
// as Latin-1.  buffer holds 2 * sourceLength + 1 bytes; answers the text's length (a zero
// byte follows it).
uint32_t URLBytesToUTF8(const char* source, uint32_t sourceLength, bool onlyHighBytes,
                        char* buffer);

// Whether bytes are well-formed UTF-8 holding at least one multi-byte sequence.  Overlong
// forms, surrogates and values above U+10FFFF are not well-formed.
bool IsMultiByteUTF8(const uint8_t* bytes, uint32_t n);
