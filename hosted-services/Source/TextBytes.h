// The bytes of a host text in one of CHxText's encodings, for code that keeps them only as long
// as it must: the host's copy is wiped before it is freed, and Wipe clears the caller's.
#pragma once
#include "CHxText.h"

#include <HxUtil/Base.h>

#include <algorithm>
#include <cstring>
#include <string>

inline void Wipe(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
}

// "" for no text or an empty one.
inline std::string TextBytes(const CHxText& t, TextEncoding encoding) {
    if (!t.Text() || t.IsEmpty()) return {};
    int32_t n = 0;
    char* b = t.GetBytes(&n, encoding);
    std::string out(b ? b : "", b ? static_cast<size_t>(n) : 0);
    if (b) {
        std::memset(b, 0, static_cast<size_t>(n));
        HxUtil::HostFree(b);
    }
    return out;
}
