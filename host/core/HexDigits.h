// Hex digits to bytes, for the host's text forms.
#pragma once
#include <string>
#include <string_view>

namespace tarv::host {

// Bytes from pairs of hex digits of either case; false for an odd count or another
// character.
bool Unhex(std::string_view hex, std::string& out);

} // namespace tarv::host
