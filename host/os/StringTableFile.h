// The string table file of a bundle ("Resources/strings.txt", format in TarvResourceHFT.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::host::os {

struct StringEntry {
    int16_t number = 0;
    std::string name;
    std::string text; // UTF-8, escapes resolved
};

struct StringTable {
    std::vector<StringEntry> entries;  // in file order
    std::vector<std::string> problems; // "line N: why" for every line left out
};

// Reads the table from the file's content.  Never fails: bad lines are left out and named in
// problems.
StringTable ParseStringTable(std::string_view content);

// Reads the file at path; no result when it cannot be read.
std::optional<StringTable> ReadStringTable(const std::string& path);

} // namespace tarv::host::os
