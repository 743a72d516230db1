// The lookups of a bundle's string table: which line holds a number or a name.  They are kept
// in one byte form, which the build writes beside the table ("Resources/strings.idx", by
// cmake/string_table.py) and which the host builds itself when that file is missing or is not
// the index of the table beside it.  All numbers are little-endian:
//
//   "TVSTRIDX", u32 version (1), u32 entries E, u32 numbers N, u32 name slots S,
//   u64 size and u64 digest of the table,
//   E records {u32 name offset, u32 text end, u16 name size, i16 number} in file order
//   (the text, still escaped, starts one tab after the name),
//   N u16 entries by number, S u16 entries by name (open addressing on the name's digest,
//   probing on to the next slot), 0xffff where none,
//   u64 digest of all bytes before it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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

// The digest of the index form: of the table, of the index's own bytes and of names.
uint64_t StringDigest(std::string_view bytes);

// Builds the form of a table line by line.
class StringIndexWriter {
public:
    // lines: the table's line count, which sizes the name slots (twice the lines, at most
    // 32768 of them, rounded up to a power of two).
    explicit StringIndexWriter(size_t lines);
    bool HasNumber(int16_t number) const;
    // Adds the entry whose name starts at nameAt and whose text ends at textEnd in table;
    // false, adding nothing, when its name is taken.
    bool Add(std::string_view table, int16_t number, size_t nameAt, size_t nameSize,
             size_t textEnd);
    std::string Form(std::string_view table) const;

private:
    std::string records_;
    std::vector<uint16_t> byNumber_;
    std::vector<uint16_t> byName_;
    size_t entries_ = 0;
};

// A table's index: what a bundle keeps until a string is looked up.
class StringIndex {
public:
    StringIndex() = default; // an index of no entries

    std::vector<std::string> problems; // "line N: why" for every line left out
    bool fromIndexFile = false;         // read through the index the build wrote

    // The index of table in form, both kept alive by keep; none when form is not a sound
    // index of exactly this table (every offset in it is checked before it is used).
    static std::optional<StringIndex> Load(std::shared_ptr<const void> keep,
                                           std::string_view table, std::string_view form);

    size_t Size() const { return entries_; }
    StringIndexEntry Entry(int32_t i) const;
    // The entry of a number or of a name, or -1.
    int32_t OfNumber(int16_t number) const;
    int32_t OfName(std::string_view name) const;
    // Leaves entry i out of both lookups.
    void Drop(int32_t i);

private:
    std::shared_ptr<const void> keep_; // owns what the views below point into
    std::string_view table_;
    const char* records_ = nullptr;
    const char* byNumber_ = nullptr;
    const char* byName_ = nullptr;
    size_t entries_ = 0, numbers_ = 0, slots_ = 0;
    std::vector<bool> dropped_; // by entry
};

} // namespace tarv::host::os
