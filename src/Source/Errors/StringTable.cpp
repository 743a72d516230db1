// The string table: the name of every string resource of the plug-in, by string number.
// Numbers without a string hold an empty name.  The rows are written at build time from the
// bundle's "Resources/strings.txt" (cmake/string_table.py), which also holds the texts.
#include "StringTable.h"

#include <cstring>

namespace {

const char* const kNames[kStringTableSize] = {
#include "StringTableNames.inc"
};

} // namespace

const char* StringTableName(uint32_t number) {
    return number < kStringTableSize ? kNames[number] : nullptr;
}

int32_t StringTableNumber(const char* name) {
    if (!name || !*name) return -1;
    for (uint32_t n = 0; n < kStringTableSize; ++n)
        if (std::strcmp(kNames[n], name) == 0) return static_cast<int32_t>(n);
    return -1;
}
