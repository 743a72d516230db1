// Host texts from percent-encoded URL bytes: their decoding when it is well-formed UTF-8 with
// at least one multi-byte sequence, otherwise the bytes as they stand, read as Latin-1.  An
// escape "%00" is never decoded into a text: where one would be, only the escapes of bytes
// 0x80 to 0xFF are decoded, so that the text cannot end early when it is read as a string.
//
// These run where host errors are raised to the host (Core entry 1), as host entries do: call
// them inside a host frame (HX_HOST_CALL).
#pragma once
#include <TarvTextHFT.h>

#include <cstdint>

// The host's out-of-memory error.
constexpr uint32_t kHostErrNoMemory = 0x40000002;

// Replaces the characters of text with those of the URL bytes.
void SetHostTextFromURLBytes(TarvText text, const char* source, uint32_t length,
                             bool onlyHighBytes);
// A new host text (the caller owns it) of the URL bytes.
TarvText NewHostTextFromURLBytes(const char* source, uint32_t length, bool onlyHighBytes);
// The same for a zero-terminated URL string (8-bit or UTF-16 host string).
TarvText NewHostTextFromURLString(const char* source, bool onlyHighBytes);
