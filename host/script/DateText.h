// The text form of dates that plug-ins hand the scripting layer's Date: "d MMMM yyyy HH:MM:ss
// ZONE" with English month names and the zone "GMT" or an offset from UTC ("31 December 2023
// 23:59:59 GMT", "1 January 2023 00:00:00 +0100").  Duktape's own Date reads ISO 8601 only, so
// the layer's Date reads this form first.
#pragma once
#include <optional>
#include <string_view>

namespace tarv::host::script {

// Milliseconds since 1970-01-01 UTC, or none when the text is not of that form (a month name
// that is not one, a day, hour, minute or second out of range).
std::optional<double> ParseDateText(std::string_view text);

} // namespace tarv::host::script
