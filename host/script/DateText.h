// The text form in which the plug-in writes dates for scripts, "d MMMM yyyy HH:MM:ss GMT"
// with English month names ("31 December 2023 23:59:59 GMT").  The engine's own Date reads
// only the ISO form, so the scripting layer reads this one itself before handing a text on.
#pragma once
#include <duktape.h>

#include <optional>
#include <string_view>

namespace tarv::host::script {

// The moment the text names, in milliseconds from 1970-01-01T00:00:00Z, or nothing when the
// text is not of that form or names no real moment.  The zone is "GMT" or "UTC", optionally
// followed by +HHMM or -HHMM, or that offset alone.  Blanks around the fields may repeat.
std::optional<double> ParseDateText(std::string_view text);

// Replaces the global Date of the engine by one whose constructor and Date.parse also read
// the text form; every other use of Date (other arguments, instanceof, its prototype, UTC,
// now) stays the engine's.
void InstallDateText(duk_context* ctx);

} // namespace tarv::host::script
