// The string table file of a bundle ("Resources/strings.txt", format in TarvResourceHFT.h).
#pragma once
#include "StringIndex.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::host::os {

// Never fails: bad lines are left out and named in problems.
StringIndex IndexStringTable(std::string content);
// The index form of a table's good lines, as the build writes it beside the table.
std::string StringIndexForm(std::string_view table);
// The table at tablePath, mapped, through the index at indexPath when that is the index of this
// very table, else indexed here as IndexStringTable does; no result when the table cannot be
// read.
std::optional<StringIndex> OpenStringTable(const std::string& tablePath,
                                           const std::string& indexPath);
// The text of an entry's escaped form (which the index has checked).
std::string UnescapeText(std::string_view escaped);

struct StringEntry {
    int16_t number = 0;
    std::string name;
    std::string text; // UTF-8, escapes resolved
};

struct StringTable {
    std::vector<StringEntry> entries;  // in file order
    std::vector<std::string> problems; // as the index's
};

// The table with every text resolved.
StringTable ParseStringTable(std::string_view content);

// The file at path; no result when it cannot be read.
std::optional<std::string> ReadStringTableFile(const std::string& path);
std::optional<StringTable> ReadStringTable(const std::string& path);

} // namespace tarv::host::os
