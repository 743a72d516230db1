#include "PrefsFormat.h"

#include "cab/CabTexts.h"
#include "core/HexDigits.h"
#include "core/Host.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tarv::host::prefs {
namespace {

constexpr std::string_view kMagic = "tarvix-preferences 1";
constexpr size_t kMaxDepth = 64;
const char kHex[] = "0123456789ABCDEF";

// Bytes as "x" and their hex digits (so that no bytes is "x").
std::string Hex(std::string_view bytes) {
    std::string out = "x";
    out.reserve(bytes.size() * 2 + 1);
    for (unsigned char b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

bool DecodeName(std::string_view token, std::string& out) {
    if (token.empty() || token[0] != ':') return false;
    out.clear();
    for (size_t i = 1; i < token.size(); ++i) {
        if (token[i] != '%') {
            out += token[i];
            continue;
        }
        std::string byte;
        if (i + 2 >= token.size() || !Unhex(token.substr(i + 1, 2), byte)) return false;
        out += byte;
        i += 2;
    }
    return true;
}

std::string UnitsBE(const std::u16string& units) {
    std::string out;
    for (char16_t u : units) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

std::u16string FromBE(std::string_view bytes) {
    std::u16string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += static_cast<char16_t>(uint8_t(bytes[i]) << 8 | uint8_t(bytes[i + 1]));
    return out;
}

void WriteCab(std::string& out, const cab::Cab& c, size_t depth) {
    std::string indent(2 * depth, ' ');
    char num[64];
    for (auto& e : c.entries) {
        const cab::Value& v = e.value;
        std::string key = EncodeName(e.key);
        switch (v.type) {
        case kTarvCabInt:
            snprintf(num, sizeof num, "%" PRId32, v.i);
            break;
        case kTarvCabUns:
            snprintf(num, sizeof num, "%" PRIu32, v.u);
            break;
        case kTarvCabBool:
            snprintf(num, sizeof num, "%d", v.i ? 1 : 0);
            break;
        case kTarvCabDouble:
            snprintf(num, sizeof num, "%a", v.d);
            break;
        default:
            break;
        }
        switch (v.type) {
        case kTarvCabInt:
            out += indent + "int " + key + " " + num + "\n";
            break;
        case kTarvCabUns:
            out += indent + "uns " + key + " " + num + "\n";
            break;
        case kTarvCabBool:
            out += indent + "bool " + key + " " + num + "\n";
            break;
        case kTarvCabDouble:
            out += indent + "double " + key + " " + num + "\n";
            break;
        case kTarvCabAtom: {
            const char* name = Host::Get().AtomName(v.atom);
            // The null atom has no name: nothing to keep.
            if (name) out += indent + "atom " + key + " " + EncodeName(name) + "\n";
            break;
        }
        case kTarvCabString:
            out += indent + "string " + key + " " +
                   (v.block ? Hex(cab::StringBytes(v.block)) : std::string("-")) + "\n";
            break;
        case kTarvCabText:
            out += indent + "text " + key + " " + Hex(UnitsBE(cab::texts::Units(v.text))) + "\n";
            break;
        case kTarvCabBinary:
            out += indent + "binary " + key + " " +
                   Hex({v.block, static_cast<size_t>(v.block ? v.size : 0)}) + "\n";
            break;
        case kTarvCabNull:
            out += indent + "null " + key + " -\n";
            break;
        case kTarvCabCab:
            out += indent + "cab " + key + "\n";
            WriteCab(out, *v.cab, depth + 1);
            out += indent + "end\n";
            break;
        default:
            break; // typed pointers stay in memory
        }
    }
}

std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    while (i < line.size()) {
        size_t j = line.find(' ', i);
        if (j == std::string_view::npos) j = line.size();
        out.push_back(line.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

template <class T> bool Number(std::string_view token, T& out) {
    std::string s(token);
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    if constexpr (std::is_same_v<T, int32_t>) {
        long long v = std::strtoll(s.c_str(), &end, 10);
        if (v < INT32_MIN || v > INT32_MAX) return false;
        out = static_cast<int32_t>(v);
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        if (s[0] == '-') return false;
        unsigned long long v = std::strtoull(s.c_str(), &end, 10);
        if (v > UINT32_MAX) return false;
        out = static_cast<uint32_t>(v);
    } else {
        out = std::strtod(s.c_str(), &end);
    }
    return errno == 0 && end && *end == '\0';
}

bool UnhexValue(std::string_view token, std::string& out) {
    return !token.empty() && token[0] == 'x' && Unhex(token.substr(1), out);
}

// Parses one entry line into v; false when it does not fit.
bool ParseValue(std::string_view kind, std::string_view token, cab::Value& v) {
    std::string bytes;
    if (kind == "int") return v.type = kTarvCabInt, Number(token, v.i);
    if (kind == "uns") return v.type = kTarvCabUns, Number(token, v.u);
    if (kind == "double") return v.type = kTarvCabDouble, Number(token, v.d);
    if (kind == "null") return v.type = kTarvCabNull, token == "-";
    if (kind == "bool") {
        v.type = kTarvCabBool;
        v.i = token == "1";
        return token == "0" || token == "1";
    }
    if (kind == "atom") {
        if (!DecodeName(token, bytes)) return false;
        v.type = kTarvCabAtom;
        v.atom = Host::Get().Atom(bytes);
        return true;
    }
    if (kind == "string") {
        v.type = kTarvCabString;
        if (token == "-") return true;
        if (!UnhexValue(token, bytes)) return false;
        v.block = cab::HostString(bytes);
        return cab::StringBytes(v.block) == bytes; // no terminator inside
    }
    if (kind == "text") {
        if (!UnhexValue(token, bytes) || bytes.size() % 2) return false;
        v.type = kTarvCabText;
        v.text = cab::texts::New(FromBE(bytes));
        return true;
    }
    if (kind == "binary") {
        if (!UnhexValue(token, bytes)) return false;
        v.type = kTarvCabBinary;
        v.size = static_cast<int32_t>(bytes.size());
        v.block = bytes.empty() ? nullptr : cab::HostBlock(bytes);
        return true;
    }
    return false;
}

// Cabinets read so far; released unless handed out.
struct Kept {
    NamedCabs done;
    cab::Cab* current = nullptr;
    ~Kept() {
        if (current) cab::DestroyCab(current, true);
        for (auto& nc : done)
            cab::DestroyCab(nc.second, true);
    }
};

} // namespace

std::string EncodeName(std::string_view name) {
    std::string out = ":";
    for (unsigned char c : name) {
        if (c > ' ' && c <= '~' && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string WriteSection(std::string_view section, const NamedCabs& cabs) {
    std::string out = std::string(kMagic) + "\nsection " + EncodeName(section) + "\n";
    for (auto& [name, c] : cabs) {
        out += "cab " + EncodeName(name) + "\n";
        WriteCab(out, *c, 1);
        out += "end\n";
    }
    return out + "eof\n";
}

bool ReadSection(std::string_view file, std::string_view section, NamedCabs& out,
                 std::string* error) {
    Kept kept;
    std::vector<cab::Cab*> stack; // open cabinets, the top-level one first
    std::string name;
    size_t lineNo = 0;
    bool ended = false;
    auto fail = [&](const char* why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    size_t pos = 0;
    while (pos < file.size()) {
        size_t nl = file.find('\n', pos);
        if (nl == std::string_view::npos) return fail("unterminated line");
        std::string_view line = file.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        if (ended) return fail("text after the end");
        if (lineNo == 1) {
            if (line != kMagic) return fail("not a preference file");
            continue;
        }
        std::vector<std::string_view> t = Tokens(line);
        if (lineNo == 2) {
            if (t.size() != 2 || t[0] != "section" || !DecodeName(t[1], name) || name != section)
                return fail("not the file of this section");
            continue;
        }
        if (t.empty()) return fail("empty line");
        if (t[0] == "eof" && t.size() == 1) {
            if (!stack.empty()) return fail("open cabinet at the end");
            ended = true;
        } else if (t[0] == "end" && t.size() == 1) {
            if (stack.empty()) return fail("end without cabinet");
            stack.pop_back();
            if (stack.empty()) {
                kept.done.emplace_back(name, kept.current);
                kept.current = nullptr;
            }
        } else if (t[0] == "cab" && t.size() == 2) {
            std::string key;
            if (!DecodeName(t[1], key)) return fail("bad name");
            if (stack.size() >= kMaxDepth) return fail("cabinets nested too deep");
            cab::Cab* c = cab::NewCab();
            if (stack.empty()) {
                kept.current = c;
                name = key;
            } else {
                cab::Value v;
                v.type = kTarvCabCab;
                v.cab = c;
                cab::Put(*stack.back(), key.c_str(), v);
            }
            stack.push_back(c);
        } else if (t.size() == 3 && !stack.empty()) {
            std::string key;
            cab::Value v;
            if (!DecodeName(t[1], key)) return fail("bad key");
            bool ok = ParseValue(t[0], t[2], v);
            if (!ok) {
                cab::Release(v);
                return fail("bad entry");
            }
            cab::Put(*stack.back(), key.c_str(), v);
        } else {
            return fail("unknown line");
        }
    }
    if (!ended) return fail("no end mark");
    for (auto& nc : kept.done)
        out.push_back(nc);
    kept.done.clear();
    return true;
}

} // namespace tarv::host::prefs
