// The host's text services ("TarvTextServices"): the writing direction of a text by the
// Unicode bidirectional classes of its characters.
#pragma once
#include "TarvBase.h"
#include "TarvTextHFT.h"

namespace TarvTextServices {
enum Direction : int32_t {
    kNeutral = 0,     // no strong character (or an empty text)
    kLeftToRight = 1, // the first strong character is left to right
    kRightToLeft = 2, // the first strong character is right to left
};
enum Entry : unsigned {
    kTextDirection = 3, // (text) -> Direction; marks U+202A, U+202D (left to right) and
                        // U+202B, U+202E (right to left) count as strong
};
using TextDirectionProc = int32_t (*)(TarvText text);
} // namespace TarvTextServices
