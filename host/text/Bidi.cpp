// Bidirectional classes and the text services' direction entry ("TarvTextServices" 3).
#include "Bidi.h"

#include "HostTexts.h"
#include "core/Host.h"

#include <TarvTextServicesHFT.h>

namespace tarv::host::text {

// Tests whole ranges, not single letters. U+061C lies in the first one, so FirstStrongDirection
// needs no separate test for that mark.
bool IsRightToLeft(char16_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

bool IsLeftToRight(char16_t c) {
    // In ASCII only letters are strong; digits, spaces and punctuation leave the direction open.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // U+00D7 and U+00F7 are the multiplication and division signs, which stand among the letters.
    if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) return true;
    // Ends where the right-to-left ranges begin, so no character is in both classes.
    return c >= 0x0370 && c < 0x0590;
}

bool IsDirectionalMark(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || c == 0x200E || c == 0x200F || c == 0x061C ||
           (c >= 0x2066 && c <= 0x2069);
}

// The first strong character decides and the rest is not read: "12 a" passes over the digits and
// the space and gives 1 at the letter.
int FirstStrongDirection(std::u16string_view text) {
    for (char16_t c : text) {
        if (c == 0x202B || c == 0x202E || c == 0x200F || IsRightToLeft(c)) return 2;
        if (c == 0x202A || c == 0x202D || c == 0x200E || IsLeftToRight(c)) return 1;
    }
    return 0;
}

namespace {

int32_t TextDirection(TarvText text) {
    return FirstStrongDirection(Units(text));
}

void Install(Host& h) {
    h.Define<&TextDirection>("TarvTextServices", TarvTextServices::kTextDirection);
}

const HostModule module("TarvTextServices", &Install);

} // namespace
} // namespace tarv::host::text
