#include "StringTableFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fstream>

namespace tarv::host::os {
namespace {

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
    if (s.size() < 5 || s.substr(0, 4) != "IDS_") return false;
    bool ok = true;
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
        return 0;
    }
}

bool ValidEscapes(std::string_view s) {
    for (size_t i = s.find('\\'); i != std::string_view::npos; i = s.find('\\', i + 2))
        if (i + 1 == s.size() || !Escaped(s[i + 1])) return false;
    return true;
}

// memchr looks at a word at a time where std::count looks at every byte.
size_t CountLines(std::string_view s) {
    size_t lines = 1;
    for (const char* at = s.data();
         const void* nl = std::memchr(at, '\n', size_t(s.data() + s.size() - at)); ++lines)
        at = static_cast<const char*>(nl) + 1;
    return lines;
}

} // namespace

std::string UnescapeText(std::string_view s) {
    std::string out;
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

int32_t StringIndex::OfNumber(int16_t number) const {
    if (number < 0 || static_cast<size_t>(number) >= byNumber_.size()) return -1;
    return byNumber_[static_cast<size_t>(number)];
}

size_t StringIndex::Slot(std::string_view name) const {
    const size_t mask = byName_.size() - 1;
    size_t at = std::hash<std::string_view>{}(name) & mask;
    while (byName_[at] >= 0 && entries[static_cast<size_t>(byName_[at])].name != name)
        at = (at + 1) & mask;
    return at;
}

int32_t StringIndex::OfName(std::string_view name) const {
    if (byName_.empty()) return -1;
    const int32_t i = byName_[Slot(name)];
    return i < 0 || dropped_[static_cast<size_t>(i)] ? -1 : i;
}

bool StringIndex::AddName(int32_t i) {
    const size_t at = Slot(entries[static_cast<size_t>(i)].name);
    if (byName_[at] >= 0) return false;
    byName_[at] = i;
    return true;
}

void StringIndex::Drop(int32_t i) {
    const auto e = static_cast<size_t>(i);
    byNumber_[static_cast<size_t>(entries[e].number)] = -1;
    dropped_[e] = true;
}

StringIndex IndexStringTable(std::string text) {
    StringIndex index;
    auto shared = std::make_shared<const std::string>(std::move(text));
    index.content = shared;
    std::string_view content = *shared;
    const size_t lines = CountLines(content);
    index.entries.reserve(lines);
    // At most half full, so that a probe ends soon.
    index.byName_.assign(std::bit_ceil(2 * lines), -1);
    size_t lineNo = 0;
    while (!content.empty()) {
        size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        auto problem = [&](const char* why) {
            index.problems.push_back("line " + std::to_string(lineNo) + ": " + why);
        };
        size_t t1 = line.find('\t');
        size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) {
            problem("fewer than three fields");
            continue;
        }
        auto number = ParseNumber(line.substr(0, t1));
        std::string_view name = line.substr(t1 + 1, t2 - t1 - 1);
        std::string_view escaped = line.substr(t2 + 1);
        const auto i = static_cast<int32_t>(index.entries.size());
        if (!number) {
            problem("bad number");
        } else if (!ValidName(name)) {
            problem("bad name");
        } else if (!ValidEscapes(escaped)) {
            problem("bad escape in text");
        } else if (index.OfNumber(*number) >= 0) {
            problem("number used twice");
        } else if (index.entries.push_back({*number, name, escaped}); !index.AddName(i)) {
            index.entries.pop_back();
            problem("name used twice");
        } else {
            const auto n = static_cast<size_t>(*number);
            if (n >= index.byNumber_.size()) index.byNumber_.resize(n + 1, -1);
            index.byNumber_[n] = i;
        }
    }
    index.dropped_.assign(index.entries.size(), false);
    return index;
}

StringTable ParseStringTable(std::string_view content) {
    StringIndex index = IndexStringTable(std::string(content));
    StringTable table;
    table.problems = std::move(index.problems);
    table.entries.reserve(index.entries.size());
    for (const StringIndexEntry& e : index.entries)
        table.entries.push_back({e.number, std::string(e.name), UnescapeText(e.escaped)});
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
    if (!in.read(content.data(), size)) return std::nullopt;
    return content;
}

std::optional<StringTable> ReadStringTable(const std::string& path) {
    std::optional<std::string> content = ReadStringTableFile(path);
    if (!content) return std::nullopt;
    return ParseStringTable(*content);
}

} // namespace tarv::host::os
