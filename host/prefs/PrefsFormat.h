// The preference file of one section.
//
// A text file of lines; leading spaces (the nesting indent) are not significant:
//
//   tarvix-preferences 1
//   section :<section name>
//   cab :<cabinet name>
//     int :<key> <signed decimal>
//     uns :<key> <unsigned decimal>
//     bool :<key> 0|1
//     double :<key> <C99 hexadecimal floating constant, exact>
//     atom :<key> :<atom name>
//     string :<key> x<bytes in hex>|-       (- is a null string; a UTF-16 string keeps FE FF)
//     text :<key> x<UTF-16BE bytes in hex>
//     binary :<key> x<bytes in hex>            (x alone: no bytes)
//     null :<key> -                            (a null value: the key is present)
//     cab :<key>
//       ...entries...
//     end
//   end
//   eof
//
// Names and keys follow a ":"; bytes outside "!" to "~", and "%", are written as "%" and two
// upper-case hex digits, so the empty name is a lone ":".  Typed pointers are not written.
// Entries keep their order.  A file without its final "eof" line, or with any line that does
// not fit, is refused as a whole.
#pragma once
#include "cab/Cabinets.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarv::host::prefs {

using NamedCabs = std::vector<std::pair<std::string, cab::Cab*>>;

std::string WriteSection(std::string_view section, const NamedCabs& cabs);

// Parses a file; on success the cabinets are new and held by the caller.  On failure nothing
// is kept and error tells the line.
bool ReadSection(std::string_view file, std::string_view section, NamedCabs& out,
                 std::string* error);

std::string EncodeName(std::string_view name);

} // namespace tarv::host::prefs
