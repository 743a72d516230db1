#include "StringTableFile.h"

#include <algorithm>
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

bool ValidName(std::string_view s) {
    if (s.size() < 5 || s.substr(0, 4) != "IDS_") return false;
    for (char c : s) {
        bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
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

StringIndex IndexStringTable(std::string text) {
    StringIndex index;
    auto shared = std::make_shared<const std::string>(std::move(text));
    index.content = shared;
    std::string_view content = *shared;
    index.byNumber.assign(32768, -1);
    const size_t lines = CountLines(content);
    index.entries.reserve(lines);
    index.byName.reserve(lines);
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
        if (!number) {
            problem("bad number");
        } else if (!ValidName(name)) {
            problem("bad name");
        } else if (!ValidEscapes(escaped)) {
            problem("bad escape in text");
        } else if (index.byNumber[static_cast<size_t>(*number)] >= 0) {
            problem("number used twice");
        } else if (!index.byName.emplace(name, int32_t(index.entries.size())).second) {
            problem("name used twice");
        } else {
            index.byNumber[static_cast<size_t>(*number)] = int32_t(index.entries.size());
            index.entries.push_back({*number, name, escaped});
        }
    }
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
