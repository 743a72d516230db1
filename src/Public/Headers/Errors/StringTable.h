// The plug-in's string table: string numbers and the names of the string resources they
// stand for.  Every user-visible text is addressed by its number; the text itself is loaded
// by name from the plug-in's resources (CResContext.h).
#pragma once
#include "StringTableSize.h" // kStringTableSize, written at build time from strings.txt

#include <cstdint>

// The name of string number n ("IDS_..."), an empty name for a number that has no string, or
// null for a number outside the table.
const char* StringTableName(uint32_t number);

// The number of the string named name, or -1.
int32_t StringTableNumber(const char* name);
