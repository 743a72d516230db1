// Whether bytes (a file, a folder, an output) hold a secret in any form the host's stores can
// write it: as it is (UTF-8), as UTF-16 in either byte order, the hexadecimal of each of
// those in either case (the preference file writes texts as UTF-16BE hex and byte strings
// as their hex), a name escaped with "%XX", and Base64 at any alignment.
#pragma once
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace secretforms {

inline std::string Hex(std::string_view bytes, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// UTF-8 to UTF-16 code units in the given byte order; bytes that are not UTF-8 go as one unit.
inline std::string Utf16(std::string_view utf8, bool bigEndian) {
    std::string out;
    auto unit = [&](unsigned u) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        unsigned cp = extra ? (c & (0x3F >> extra)) : c;
        if (extra && i + extra >= utf8.size()) extra = 0, cp = c;
        for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += 1 + extra;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 | (cp >> 10));
            unit(0xDC00 | (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// The part of Base64(k filler bytes + secret) that only the secret's bits decide, k = 0..2.
inline std::string Base64Core(std::string_view secret, size_t k) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string in(k, '\0');
    in.append(secret);
    std::string enc;
    unsigned bits = 0;
    int have = 0;
    for (unsigned char c : in) {
        bits = bits << 8 | c;
        have += 8;
        while (have >= 6) enc += alphabet[(bits >> (have -= 6)) & 63];
    }
    size_t start = (8 * k + 5) / 6, end = 8 * in.size() / 6;
    return end > start ? enc.substr(start, end - start) : std::string();
}

// Every form the secret is looked for in.
inline std::vector<std::string> Forms(std::string_view secret) {
    std::vector<std::string> forms;
    if (secret.empty()) return forms;
    const std::string plain(secret), be = Utf16(secret, true), le = Utf16(secret, false);
    for (const std::string& f : {plain, be, le}) {
        forms.push_back(f);
        forms.push_back(Hex(f, true));
        forms.push_back(Hex(f, false));
    }
    std::string escaped; // the preference file's escaping of names and keys
    for (unsigned char c : secret)
        escaped += (c > ' ' && c <= '~' && c != '%') ? std::string(1, char(c))
                                                     : "%" + Hex(std::string(1, char(c)), true);
    forms.push_back(escaped);
    // Shorter cores would match by chance; a secret of a few bytes is found in its other forms.
    for (size_t k = 0; k < 3; ++k)
        if (std::string core = Base64Core(secret, k); core.size() >= 6) forms.push_back(core);
    std::sort(forms.begin(), forms.end());
    forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
    return forms;
}

// The first form of secret that bytes hold; empty when none.
inline std::string FormIn(std::string_view bytes, std::string_view secret) {
    for (const std::string& f : Forms(secret))
        if (bytes.find(f) != std::string_view::npos) return f;
    return {};
}

inline bool Holds(std::string_view bytes, std::string_view secret) {
    return !FormIn(bytes, secret).empty();
}

// The files under path (or path itself) that hold the secret in some form.
inline std::vector<std::string> FilesHolding(const std::filesystem::path& path,
                                             std::string_view secret) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    auto check = [&](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (Holds(bytes, secret)) found.push_back(p.string());
    };
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        check(path);
    } else if (fs::is_directory(path, ec)) {
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::end(it);
             it.increment(ec))
            if (it->is_regular_file(ec)) check(it->path());
    }
    return found;
}

} // namespace secretforms
