// The export's view of the caller's cabinets: borrowed for the length of a step, never
// destroyed here.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <string>

namespace exportcab {

// The sub-cabinet under key, inside c (null when c is empty or has none).
template <class Key> TarvCab Sub(const CHxCab& c, Key key) {
    if (c.IsEmpty()) return nullptr;
    CHxCab sub = c.GetCab(key);
    TarvCab t = sub.Cab();
    return t;
}

// The text as UTF-8 ("" for none).
inline std::string Utf8(const CHxText& t) {
    int32_t n = 0;
    const char* b = (!t.Text() || t.IsEmpty()) ? nullptr : t.GetBytesRef(&n, 4);
    return b ? std::string(b, static_cast<size_t>(n)) : std::string();
}

} // namespace exportcab
