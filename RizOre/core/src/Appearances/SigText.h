// Host texts as UTF-8 and back, for messages composed from string resources.
#pragma once
#include "CHxText.h"

#include <string>

namespace sig {

// The text's characters as UTF-8 ("" for an empty wrapper).
std::string Utf8Of(const CHxText& text);
CHxText TextOfUtf8(const std::string& utf8);
// The text of a string resource by its name, as UTF-8.
std::string ResourceUtf8(const char* id);

} // namespace sig
