// The string table: the name of every string resource of the plug-in, by string number.
// Numbers without a string hold an empty name.  The rows are written at build time from the
// bundle's "Resources/strings.txt" (cmake/string_table.py), which also holds the texts.
#include "StringTable.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

const char* const kNames[kStringTableSize] = {
#include "StringTableNames.inc"
};

// The numbers that have a name, in the byte order of their names (strcmp's).
const uint16_t kByName[] = {
#include "StringTableByName.inc"
};

} // namespace

const char* StringTableName(uint32_t number) {
    return number < kStringTableSize ? kNames[number] : nullptr;
}

int32_t StringTableNumber(const char* name) {
    if (!name || !*name) return -1;
    const uint16_t* end = std::end(kByName);
    const uint16_t* at =
        std::lower_bound(std::begin(kByName), end, name, [](uint16_t n, const char* key) {
            return std::strcmp(kNames[n], key) < 0;
        });
    return at != end && std::strcmp(kNames[*at], name) == 0 ? *at : -1;
}
