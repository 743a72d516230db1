// The accessor of the process's wallet file system, and the rules of names and link files.
#include "ArcotCrypto/WalletFileSys.h"

#include <cstring>
#include <strings.h>

namespace ArcotCrypto {

namespace {
IWalletFileSys* (*gAccessor)() = nullptr;

bool EndsWithOneOf(const char* name, const char* lower, const char* upper) {
    const size_t n = name ? std::strlen(name) : 0;
    if (n < 5) return false;
    const char* tail = name + n - 4;
    return std::strcmp(tail, lower) == 0 || std::strcmp(tail, upper) == 0;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
} // namespace

IWalletFileSys* GetWalletFileSys() {
    return gAccessor ? gAccessor() : nullptr;
}

void SetWalletFileSysAccessor(IWalletFileSys* (*accessor)()) {
    gAccessor = accessor;
}

bool IsWalletFileName(const char* name) {
    return EndsWithOneOf(name, ".aid", ".AID") || EndsWithOneOf(name, ".wlt", ".WLT");
}

bool IsLinkFileName(const char* name) {
    return EndsWithOneOf(name, ".wlx", ".WLX");
}

HxUtil::STLBasicString LinkFilePath(const char* data, uint32_t size) {
    constexpr uint32_t kMaxData = 4096, kMaxLine = 4095;
    if (size > kMaxData) size = kMaxData;
    HxUtil::STLBasicString path;
    uint32_t pos = 0;
    while (pos < size) {
        uint32_t end = pos;
        while (end < size && data[end] != '\n' && end - pos < kMaxLine)
            ++end;
        HxUtil::STLBasicString line(data + pos, end - pos);
        pos = end < size && data[end] == '\n' ? end + 1 : end;
        if (line.empty() || line[0] == '\r' || line[0] == '#' || line[0] == ';') continue;
        const size_t eq = line.find('=');
        if (eq == HxUtil::STLBasicString::npos) continue;
        HxUtil::STLBasicString key = line.substr(0, eq);
        while (!key.empty() && IsBlank(key.back()))
            key.pop_back();
        HxUtil::STLBasicString value = line.substr(eq + 1);
        while (!value.empty() && (IsBlank(value.back()) || value.back() == '\r'))
            value.pop_back();
        if (key.size() != 4 || strncasecmp(key.c_str(), "path", 4) != 0) continue;
        if (!value.empty() && value.back() == '/') value.pop_back();
        path = value;
    }
    return path;
}

} // namespace ArcotCrypto
