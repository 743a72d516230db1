// The string table file of a bundle ("Resources/strings.txt", format in TarvResourceHFT.h).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::host::os {

// One good line of the table: views into the table's content, the text still escaped.
struct StringIndexEntry {
    int16_t number = 0;
    std::string_view name;
    std::string_view escaped;
};

// The table checked line by line without copying a text: what a bundle keeps until a string
// is looked up.  Its lookups are flat arrays, so that indexing a bundle's table at start-up
// allocates a few blocks instead of a node per name.
struct StringIndex {
    std::shared_ptr<const std::string> content; // what the views point into
    std::vector<StringIndexEntry> entries;      // in file order
    std::vector<std::string> problems; // "line N: why" for every line left out

    // The entry of a number or of a name, or -1.
    int32_t OfNumber(int16_t number) const;
    int32_t OfName(std::string_view name) const;
    // Leaves entry i out of both lookups.
    void Drop(int32_t i);

private:
    friend StringIndex IndexStringTable(std::string content);
    // Files entry i under its name; false when the name is taken.
    bool AddName(int32_t i);
    size_t Slot(std::string_view name) const;

    std::vector<int32_t> byNumber_; // the entry of each number up to the largest, or -1
    std::vector<int32_t> byName_;   // open addressing on the name's hash, -1 where free
    std::vector<bool> dropped_;     // by entry
};

// Never fails: bad lines are left out and named in problems.
StringIndex IndexStringTable(std::string content);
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
