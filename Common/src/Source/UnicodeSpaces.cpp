/*
 * Strips spaces in place from strings of big-endian 16-bit units ended by a zero unit. Trimming
 * and removal both step over a leading U+FEFF marker, which therefore survives, move the kept
 * units down and write a new zero unit after them. They return whether any unit is left.
 */
#include "UnicodeSpaces.h"

#include <cstring>

namespace {

uint32_t UnitAt(const char* p, uint32_t i) {
    auto* u = reinterpret_cast<const unsigned char*>(p) + 2 * size_t{i};
    return uint32_t{u[0]} << 8 | u[1];
}

// The units after a leading U+FEFF marker, if there is one.
char* Body(char* units) {
    return UnitAt(units, 0) == 0xFEFF ? units + 2 : units;
}

uint32_t UnitCount(const char* units) {
    uint32_t n = 0;
    while (UnitAt(units, n) != 0)
        ++n;
    return n;
}

void Terminate(char* units, uint32_t at) {
    units[2 * size_t{at}] = 0;
    units[2 * size_t{at} + 1] = 0;
}

} // namespace

bool IsASCIISpace(uint32_t c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// Differs from IsASCIISpace below U+0020 too: U+000B and U+000C are not in this set, U+0001 to
// U+0008 are.
bool IsUnicodeSpace(uint32_t u) {
    return (u >= 0x0001 && u <= 0x000A) || u == 0x000D || u == 0x0020 || u == 0x00A0 ||
           (u >= 0x2001 && u <= 0x2003) || (u >= 0x2007 && u <= 0x200B) || u == 0x3000 ||
           u == 0xE009 || u == 0xFEFF || u == 0xFF01 || u == 0xFF9F;
}

bool TrimUnicodeSpaces(char* units) {
    char* body = Body(units);
    uint32_t n = UnitCount(body);
    uint32_t first = 0;
    while (first < n && IsUnicodeSpace(UnitAt(body, first)))
        ++first;
    uint32_t last = n;
    // Stopping at first keeps the count from going negative when the string is all spaces.
    while (last > first && IsUnicodeSpace(UnitAt(body, last - 1)))
        --last;
    uint32_t kept = last - first;
    if (kept) std::memmove(body, body + 2 * size_t{first}, 2 * size_t{kept});
    Terminate(body, kept);
    return kept > 0;
}

bool RemoveUnicodeSpaces(char* units) {
    char* body = Body(units);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        // kept never passes i, so the writes below cannot overwrite a unit not yet read.
        uint32_t u = UnitAt(body, i);
        if (u == 0) break;
        if (IsUnicodeSpace(u)) continue;
        body[2 * size_t{kept}] = static_cast<char>(u >> 8);
        body[2 * size_t{kept} + 1] = static_cast<char>(u & 0xFF);
        ++kept;
    }
    Terminate(body, kept);
    return kept > 0;
}
