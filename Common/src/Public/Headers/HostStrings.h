// Host strings: zero-terminated 8-bit text, or UTF-16 big-endian text that begins with the
// marker bytes FE FF and ends in a zero unit.  Every function tells the kinds apart by the
// marker.
#pragma once
#include <cstdint>

// Bytes before the terminator, the marker included; 0 for null.
uint32_t TextByteLength(const char* s);
// Copies source with its terminator (source must not be null); returns target.
char* CopyHostString(char* target, const char* source);
// A copy in host memory; null for null, or when the host has no memory.
char* DupHostString(const char* s);
bool IsHostStringEmpty(const char* s);
// Bytes of UTF-16 text (no marker) before its first zero unit.
uint32_t UTF16ByteLength(const char* units);

// -1, 0 or 1.  Two UTF-16 strings compare unit by unit after their markers, ASCII letters
// without case; otherwise as strcasecmp.
int HostStrCaseCmp(const char* a, const char* b);
// -1, 0 or 1 over at most n bytes; two UTF-16 strings compare from their first byte.
int HostStrNCmp(const char* a, const char* b, uint32_t n);
// The first unit (UTF-16, counted from the marker) or byte equal to c; null when none.
const char* HostStrChr(const char* s, uint32_t c);
// -1, 0 or 1.  Two UTF-16 strings compare unit by unit; otherwise as strcmp.
int CompareHostStrings(const char* a, const char* b);

// memmove of count bytes when count is at least 1; returns target.
void* SafeMemmove(void* target, const void* source, int32_t count);
