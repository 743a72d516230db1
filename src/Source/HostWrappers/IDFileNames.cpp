// Digital-ID files recognised by the extension of their name.
#include "IDFileNames.h"

#include <cctype>
#include <cstring>

namespace {

char Lower(unsigned char c) {
    return static_cast<char>(std::tolower(c));
}

// The name's extension, or empty when the name lacks a base name or an extension.
std::string ExtensionOf(const CHxPathName& path) {
    std::string base, extension;
    if (path.IsEmpty() || !path.SplitName(base, extension) || base.empty()) return {};
    return extension;
}

} // namespace

bool ExtensionMatches(const std::string& extension, const char* wanted) {
    const size_t n = std::strlen(wanted);
    if (extension.size() >= 2 && static_cast<unsigned char>(extension[0]) == 0xFE &&
        static_cast<unsigned char>(extension[1]) == 0xFF) {
        // UTF-16BE: two bytes a character, the low byte lower-cased under a zero high byte.
        if (extension.size() != 2 + 2 * n) return false;
        for (size_t i = 0; i < n; ++i) {
            const char high = extension[2 + 2 * i], low = extension[3 + 2 * i];
            if (high != 0 || Lower(static_cast<unsigned char>(low)) != Lower(wanted[i]))
                return false;
        }
        return true;
    }
    if (extension.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(static_cast<unsigned char>(extension[i])) != Lower(wanted[i])) return false;
    return true;
}

bool IsPKCS12FileName(const CHxPathName& path) {
    const std::string e = ExtensionOf(path);
    return !e.empty() && (ExtensionMatches(e, "pfx") || ExtensionMatches(e, "p12"));
}

bool IsProfileFileName(const CHxPathName& path) {
    const std::string e = ExtensionOf(path);
    return !e.empty() && ExtensionMatches(e, "tpf");
}

bool IsOtherIDFileName(const CHxPathName& path) {
    const std::string e = ExtensionOf(path);
    return !e.empty() && !ExtensionMatches(e, "pfx") && !ExtensionMatches(e, "p12") &&
           !ExtensionMatches(e, "tpf");
}
