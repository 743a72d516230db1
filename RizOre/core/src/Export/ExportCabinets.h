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

} // namespace exportcab
