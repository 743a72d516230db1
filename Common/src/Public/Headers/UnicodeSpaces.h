// Blank characters, and trimming UTF-16 texts in place.  The texts are UTF-16 big-endian
// units ending in a zero unit, as in host strings; a leading FE FF marker is kept.
#pragma once
#include <cstdint>

bool IsASCIISpace(uint32_t c);
bool IsUnicodeSpace(uint32_t unit);

// Removes blank units at both ends; answers whether a non-blank unit remains.
bool TrimUnicodeSpaces(char* units);
// Removes every blank unit (examining at most 65,535 units); answers whether text remains.
bool RemoveUnicodeSpaces(char* units);
