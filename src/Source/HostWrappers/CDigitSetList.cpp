/*
 * Keeps texts of ten consecutive digits, one for each known zero digit that Fill admits, and
 * translates between a set's position and its zero. U+0030 stands in wherever no zero can be
 * found.
 */
#include "CDigitSetList.h"

#include <HostAccess.h>

#include <algorithm>

namespace {

constexpr uint16_t kAsciiZero = 0x30;

// The first UTF-16 unit of a non-empty text, or U+0030 when the host gives none.
uint16_t FirstUnit(const CHxText& text) {
    const uint16_t* units = HostEntry<TarvHxText::GetUnicodeRefProc>(
        gHxExtraHFT, TarvHxText::kGetUnicodeRef)(text.Text());
    return units && units[0] ? units[0] : kAsciiZero;
}

} // namespace

// One list shared by the whole process; a zero added through the reference affects later Fill
// calls.
std::vector<uint16_t>& KnownZeroDigits() {
    static std::vector<uint16_t> zeros;
    return zeros;
}

void CDigitSetList::Fill(uint16_t zero) {
    auto& known = KnownZeroDigits();
    if (known.empty()) {
        known.clear();
        if (std::find(known.begin(), known.end(), kAsciiZero) == known.end())
            known.push_back(kAsciiZero);
    }
    for (uint16_t z : known) {
        // Zero 0 admits every set. With U+0030, U+0660 and U+06F0 known, asking for U+0660 gives
        // the sets of U+0030 and U+0660.
        if (zero != 0 && zero != z && z != kAsciiZero) continue;
        uint16_t digits[10];
        for (uint16_t i = 0; i < 10; ++i)
            digits[i] = static_cast<uint16_t>(z + i);
        // The length is in bytes: ten units of two bytes.
        sets_.emplace_back(digits, 20, static_cast<int16_t>(1));
    }
}

uint16_t CDigitSetList::ZeroAt(int32_t position) const {
    if (position < 0 || static_cast<size_t>(position) >= sets_.size()) return kAsciiZero;
    CHxText copy(sets_[static_cast<size_t>(position)]);
    return copy.IsEmpty() ? kAsciiZero : FirstUnit(copy);
}

int32_t CDigitSetList::IndexOfZero(uint16_t zero) const {
    for (size_t i = 0; i < sets_.size(); ++i) {
        if (sets_[i].IsEmpty()) continue;
        if (FirstUnit(sets_[i]) == zero) return static_cast<int32_t>(i);
    }
    // Not found also gives 0, the same as a match at the first position.
    return 0;
}
