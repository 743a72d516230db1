#include "StringTableFile.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>
#include <vector>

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

std::optional<std::string> Unescape(std::string_view s) {
    if (s.find('\\') == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const size_t run = std::min(s.find('\\', i), s.size());
        out.append(s.substr(i, run - i));
        if ((i = run) == s.size()) break;
        if (++i == s.size()) return std::nullopt;
        switch (s[i]) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 's':
            out += ' ';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

StringTable ParseStringTable(std::string_view content) {
    StringTable table;
    std::vector<bool> numbers(32768);
    std::unordered_set<std::string_view> names; // views into content, which outlives them
    const size_t lines = static_cast<size_t>(std::count(content.begin(), content.end(), '\n')) + 1;
    table.entries.reserve(lines);
    names.reserve(lines);
    size_t lineNo = 0;
    while (!content.empty()) {
        size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        auto problem = [&](const char* why) {
            table.problems.push_back("line " + std::to_string(lineNo) + ": " + why);
        };
        size_t t1 = line.find('\t');
        size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) {
            problem("fewer than three fields");
            continue;
        }
        auto number = ParseNumber(line.substr(0, t1));
        std::string_view name = line.substr(t1 + 1, t2 - t1 - 1);
        auto text = Unescape(line.substr(t2 + 1));
        if (!number) {
            problem("bad number");
        } else if (!ValidName(name)) {
            problem("bad name");
        } else if (!text) {
            problem("bad escape in text");
        } else if (numbers[static_cast<size_t>(*number)]) {
            problem("number used twice");
        } else if (names.contains(name)) {
            problem("name used twice");
        } else {
            numbers[static_cast<size_t>(*number)] = true;
            names.insert(name);
            table.entries.push_back({*number, std::string(name), std::move(*text)});
        }
    }
    return table;
}

std::optional<StringTable> ReadStringTable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::string content(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(content.data(), size)) return std::nullopt;
    return ParseStringTable(content);
}

} // namespace tarv::host::os
