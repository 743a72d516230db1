// The digit shapes the signature-appearance dialog offers: each entry is the ten digits of
// one numeral system, zero to nine, identified by its zero digit.
#pragma once
#include "CHxText.h"

#include <cstdint>
#include <vector>

// The zero digits of the numeral systems the plug-in knows (process-wide, filled on first
// use of a list).
std::vector<uint16_t>& KnownZeroDigits();

class CDigitSetList {
public:
    // Appends the digit set of every known numeral system whose zero is zero (0: all); the
    // ASCII digits are always appended.
    void Fill(uint16_t zero);
    // The zero digit at position; U+0030 for a position outside the list or an empty text.
    uint16_t ZeroAt(int32_t position) const;
    // The position of the set whose zero digit is zero; 0 when none is.
    int32_t IndexOfZero(uint16_t zero) const;
    const std::vector<CHxText>& Sets() const { return sets_; }

private:
    std::vector<CHxText> sets_;
};
