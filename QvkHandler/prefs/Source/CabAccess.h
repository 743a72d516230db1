// Copies out of host cabinets: sub-cabinets and texts the cabinet keeps are copied through
// borrowing handles.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <cstdint>
#include <string>

namespace QvkPrefs {

inline CHxCab CabCopy(const CHxCab& parent, const char* key) {
    CHxCab borrowed = parent.GetCab(key);
    CHxCab copy;
    copy = borrowed.Cab();
    return copy;
}
inline CHxCab CabCopy(const CHxCab& parent, int32_t index) {
    return CabCopy(parent, std::to_string(index).c_str());
}

inline CHxText TextCopy(const CHxCab& parent, const char* key) {
    CHxText borrowed = parent.GetText(key);
    CHxText copy(static_cast<TarvText>(nullptr));
    if (!borrowed.IsEmpty()) copy = borrowed.Text();
    return copy;
}

// The text's UTF-8 bytes ("" for none).
std::string UTF8(const CHxText& text);

} // namespace QvkPrefs
