/*
 * Turns a tab-separated string table into a searchable index or a plain list of strings.
 * OpenStringTable first tries the index file beside the table; when that is absent or refused by
 * Load, IndexLines walks the lines, hands the good ones to a StringIndexWriter and names the
 * others in problems. Text is only checked while indexing and stays escaped until UnescapeText is
 * called on an entry. Every index returned here owns, through its keep pointer, the bytes it
 * points into.
 */
#include "StringTableFile.h"

#include "MappedFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <fstream>

namespace tarv::host::os {
namespace {

// Digits only, so "-1" and "+1" are refused. Five digits at most keep n under 100000, far from
// overflow; "00007" is 7, "32768" is refused by the range check.
std::optional<int16_t> ParseNumber(std::string_view s) {
    if (s.empty() || s.size() > 5) return std::nullopt;
    int32_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > 32767) return std::nullopt;
    return static_cast<int16_t>(n);
}

// The bytes a name may hold, by byte: one look-up a byte where four ranges cost eight tests.
constexpr std::array<bool, 256> kNameBytes = [] {
    std::array<bool, 256> ok{};
    for (int c = 0; c < 256; ++c)
        ok[size_t(c)] =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    return ok;
}();

bool ValidName(std::string_view s) {
    // At least one character must follow the prefix, so "IDS_" alone is no name.
    if (s.size() < 5 || s.substr(0, 4) != "IDS_") return false;
    bool ok = true;
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    for (char c : s.substr(4))
        ok &= kNameBytes[static_cast<unsigned char>(c)];
    return ok;
}

char Escaped(char c) {
    switch (c) {
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 's':
        return ' ';
    case '\\':
        return '\\';
    default:
        // Zero marks an unknown escape; no known one yields it, so ValidEscapes can test for it.
        return 0;
    }
}

bool ValidEscapes(std::string_view s) {
    // Steps over both characters of an escape, so that two backslashes and an n are a backslash
    // and a plain n, not a line break. A backslash at the very end is refused.
    for (size_t i = s.find('\\'); i != std::string_view::npos; i = s.find('\\', i + 2))
        if (i + 1 == s.size() || !Escaped(s[i + 1])) return false;
    return true;
}

// memchr looks at a word at a time where std::count looks at every byte.
size_t CountLines(std::string_view s) {
    // Starts at 1 to count a last line without a line break. "a" with a line break after it also
    // counts 2, which only makes the name slots roomier.
    size_t lines = 1;
    for (const char* at = s.data();
         const void* nl = std::memchr(at, '\n', size_t(s.data() + s.size() - at)); ++lines)
        at = static_cast<const char*>(nl) + 1;
    return lines;
}

} // namespace

// Expects text that passed ValidEscapes. For a, backslash, t, b it appends "a", then a tab, and
// goes on at index 3 with "b".
std::string UnescapeText(std::string_view s) {
    std::string out;
    // An escape shrinks from two characters to one, so the result never outgrows this.
    out.reserve(s.size());
    size_t i = 0;
    for (size_t at = s.find('\\'); at != std::string_view::npos; at = s.find('\\', i)) {
        out.append(s.substr(i, at - i));
        if (at + 1 < s.size()) out += Escaped(s[at + 1]);
        i = at + 2;
        if (i >= s.size()) return out;
    }
    out.append(s.substr(i));
    return out;
}

namespace {

// The lookups of the table's good lines; the others are named in problems.
StringIndexWriter IndexLines(std::string_view table, std::vector<std::string>& problems) {
    StringIndexWriter writer(CountLines(table));
    std::string_view content = table;
    size_t lineNo = 0;
    while (!content.empty()) {
        size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
        ++lineNo;
        // The carriage return goes before textEnd is computed, so it does not become part of the
        // text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank and comment lines are already counted in lineNo, so problems name the line as an
        // editor shows it.
        if (line.empty() || line.front() == '#') continue;

        auto problem = [&](const char* why) {
            problems.push_back("line " + std::to_string(lineNo) + ": " + why);
        };
        size_t t1 = line.find('\t');
        // Only the first two tabs separate fields; later ones belong to the text.
        size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) {
            problem("fewer than three fields");
            continue;
        }
        auto number = ParseNumber(line.substr(0, t1));
        std::string_view name = line.substr(t1 + 1, t2 - t1 - 1);
        std::string_view escaped = line.substr(t2 + 1);
        // The line and the name are views into table, so the pointer difference is the name's
        // offset there.
        const auto nameAt = static_cast<size_t>(name.data() - table.data());
        const size_t textEnd = nameAt + name.size() + 1 + escaped.size();
        // The first failing check names the problem. HasNumber must come before Add, which would
        // overwrite the number's earlier entry.
        if (!number) {
            problem("bad number");
        } else if (!ValidName(name) || name.size() > UINT16_MAX) {
            problem("bad name");
        } else if (!ValidEscapes(escaped)) {
            problem("bad escape in text");
        } else if (textEnd > UINT32_MAX) {
            problem("past the first 4 GiB of the table");
        } else if (writer.HasNumber(*number)) {
            problem("number used twice");
        } else if (!writer.Add(table, *number, nameAt, name.size(), textEnd)) {
            problem("name used twice");
        }
    }
    return writer;
}

// Indexes the table content, which keep holds.
StringIndex IndexTable(std::shared_ptr<const void> keep, std::string_view table) {
    std::vector<std::string> problems;
    const StringIndexWriter writer = IndexLines(table, problems);
    // Load takes a single owner, so the table's owner and the new form are put into one object.
    struct Kept {
        std::shared_ptr<const void> table;
        std::string form;
    };
    auto kept = std::make_shared<Kept>(Kept{std::move(keep), writer.Form(table)});
    // The view is taken once the form has reached its final place, and before kept is moved;
    // moving the pointer leaves the object where it is.
    const std::string_view form = kept->form;
    // The form written here is always sound.
    StringIndex index = *StringIndex::Load(std::move(kept), table, form);
    index.problems = std::move(problems);
    return index;
}

} // namespace

std::string StringIndexForm(std::string_view table) {
    std::vector<std::string> problems;
    return IndexLines(table, problems).Form(table);
}

StringIndex IndexStringTable(std::string text) {
    auto content = std::make_shared<const std::string>(std::move(text));
    // Taken before content is moved away in the call below.
    const std::string_view table = *content;
    return IndexTable(std::move(content), table);
}

std::optional<StringIndex> OpenStringTable(const std::string& tablePath,
                                           const std::string& indexPath) {
    std::shared_ptr<const MappedFile> table = MappedFile::Open(tablePath);
    // Without the table the index file is not even tried, as it holds offsets but no text.
    if (!table) return std::nullopt;
    if (std::shared_ptr<const MappedFile> index = MappedFile::Open(indexPath)) {
        struct Kept {
            std::shared_ptr<const MappedFile> table, index;
        };
        const std::string_view form = index->Bytes();
        // The table is copied, not moved, because it is needed again when Load refuses the index
        // file.
        auto kept = std::make_shared<const Kept>(Kept{table, std::move(index)});
        if (std::optional<StringIndex> read = StringIndex::Load(kept, table->Bytes(), form)) {
            // On this path problems stays empty: the index file does not carry the lines that were
            // left out.
            read->fromIndexFile = true;
            return read;
        }
    }
    const std::string_view bytes = table->Bytes();
    return IndexTable(std::move(table), bytes);
}

// Copies all names and texts, so the result does not depend on content afterwards. Entries keep
// the file's order.
StringTable ParseStringTable(std::string_view content) {
    StringIndex index = IndexStringTable(std::string(content));
    StringTable table;
    table.problems = std::move(index.problems);
    table.entries.reserve(index.Size());
    for (size_t i = 0; i < index.Size(); ++i) {
        const StringIndexEntry e = index.Entry(static_cast<int32_t>(i));
        table.entries.push_back({e.number, std::string(e.name), UnescapeText(e.escaped)});
    }
    return table;
}

std::optional<std::string> ReadStringTableFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::string content(static_cast<size_t>(size), '\0');
    in.seekg(0);
    // A short read gives none rather than part of a table; an empty file gives an empty string.
    if (!in.read(content.data(), size)) return std::nullopt;
    return content;
}

std::optional<StringTable> ReadStringTable(const std::string& path) {
    std::optional<std::string> content = ReadStringTableFile(path);
    if (!content) return std::nullopt;
    return ParseStringTable(*content);
}

} // namespace tarv::host::os
