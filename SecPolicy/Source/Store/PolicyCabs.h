// Small helpers over policy cabinets that the store, the handlers and the apply share.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <TarvBase.h>

#include <string>

namespace secpolicy {

// The sub-cabinet under key, borrowed (null when there is none).
TarvCab SubCab(const CHxCab& cab, const char* key);
// The 8-bit string under key ("" when there is none).
std::string StringOf(const CHxCab& cab, const char* key);
// A copy of the text under key (empty wrapper when there is none).
CHxText TextOf(const CHxCab& cab, const char* key);
// Stores a copy of the sub-cabinet under key.
void PutCabCopy(CHxCab& cab, const char* key, TarvCab sub);
// Appends a copy of sub under the next free decimal key ("0", "1", ...).
void Append(CHxCab& cab, TarvCab sub);
// Copies every entry of from into to (sub-cabinets deeply; typed pointers are left out).
void CopyEntries(const CHxCab& from, CHxCab& to);
// The atom of a name, made when missing.
TarvAtom Atom(const char* name);

inline constexpr const char* kSource = "SecPolicy";

} // namespace secpolicy
