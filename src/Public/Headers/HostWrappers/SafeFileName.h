// File names made from what a user or a certificate says: safe to put in a folder, and cut to a
// length in bytes without splitting a character.
#pragma once
#include "CHxText.h"

#include <cstddef>
#include <string>
#include <string_view>

// Removes blanks and turns ".", "/", "\\" and ":" into "_", in place.
void MakeFileNameSafe(CHxText& name);
// Blanks removed; '.', '/', '\\', ':' and control characters each become '_'.
std::string MakeSafeFileName(std::string_view name);
// The longest start of the UTF-8 text that is at most limit bytes and ends on a character's
// boundary.
std::string CutUtf8(std::string_view text, size_t limit);
