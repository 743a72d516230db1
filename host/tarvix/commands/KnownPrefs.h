// The preferences the product reads and writes: the sections and cabinets it knows, and the
// keys it reads with a default of its own, so that tarvix prefs can refuse a misspelt section
// or cabinet and show what an unset key means.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::prefs {

// The sections the product knows, in order.
std::vector<std::string> KnownSections();
// The cabinets of a known section the product names itself, in order; empty for another
// section.
std::vector<std::string> KnownCabinets(std::string_view section);
// The product's default of a key, as tarvix prefs get prints a value; none when the product
// reads the key without one of its own (or does not know the key).
std::optional<std::string> DefaultOf(std::string_view section, std::string_view cabinet,
                                     std::string_view key);

} // namespace tarvix::prefs
