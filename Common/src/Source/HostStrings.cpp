#include "HostStrings.h"

#include "HostMemory.h"
#include "Jq_MemImpl.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

using Bytes = const unsigned char*;

Bytes B(const char* s) {
    return reinterpret_cast<Bytes>(s);
}

int Sign(int r) {
    return (r > 0) - (r < 0);
}
int Order(unsigned a, unsigned b) {
    return a < b ? -1 : 1;
}

} // namespace

uint32_t TextByteLength(const char* s) {
    return Jq_StrLen(s);
}

char* CopyHostString(char* target, const char* source) {
    return Jq_StrCpy(target, source);
}

char* DupHostString(const char* s) {
    if (!s) return nullptr;
    auto* copy = static_cast<char*>(Jq_MemAllocNoThrow(TextByteLength(s) + 2));
    return copy ? CopyHostString(copy, s) : nullptr;
}

bool IsHostStringEmpty(const char* s) {
    if (!s) return true;
    if (Jq_StrIsUTF16(s)) return s[2] == 0 && s[3] == 0;
    return s[0] == 0;
}

uint32_t UTF16ByteLength(const char* units) {
    uint32_t n = 0;
    while (units[n] != 0 || units[n + 1] != 0)
        n += 2;
    return n;
}

int HostStrCaseCmp(const char* a, const char* b) {
    if (!Jq_StrIsUTF16(a) || !Jq_StrIsUTF16(b)) return Sign(strcasecmp(a, b));
    Bytes x = B(a), y = B(b);
    for (uint32_t i = 2;; i += 2) {
        unsigned xh = x[i], yh = y[i], xl = x[i + 1], yl = y[i + 1];
        if (xh != yh) return Order(xh, yh);
        if (xh == 0) {
            xl = static_cast<unsigned>(std::tolower(static_cast<int>(xl)));
            yl = static_cast<unsigned>(std::tolower(static_cast<int>(yl)));
        }
        if (xl != yl) return Order(xl, yl);
        if (xh == 0 && xl == 0) return 0;
    }
}

int HostStrNCmp(const char* a, const char* b, uint32_t n) {
    if (!Jq_StrIsUTF16(a) || !Jq_StrIsUTF16(b)) return Sign(std::strncmp(a, b, n));
    Bytes x = B(a), y = B(b);
    for (uint32_t i = 0; i < n; ++i) {
        if (x[i] != y[i]) return Order(x[i], y[i]);
        if (i % 2 == 1 && i >= 3 && x[i - 1] == 0 && x[i] == 0) return 0;
    }
    return 0;
}

const char* HostStrChr(const char* s, uint32_t c) {
    if (!Jq_StrIsUTF16(s)) return std::strchr(s, static_cast<int>(c));
    Bytes u = B(s);
    for (uint32_t i = 0;; i += 2) {
        uint32_t unit = uint32_t{u[i]} << 8 | u[i + 1];
        if (unit == c) return s + i;
        if (unit == 0) return nullptr;
    }
}

int CompareHostStrings(const char* a, const char* b) {
    return Jq_StrCmp(a, b);
}

void* SafeMemmove(void* target, const void* source, int32_t count) {
    return Jq_MemMove(target, source, count);
}
