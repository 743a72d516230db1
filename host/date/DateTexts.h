// The text forms of host dates (see TarvDateHFT.h): PDF dates, the general form, and the
// UTCTime and GeneralizedTime texts of X.680.
#pragma once
#include "Calendar.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarv::host::date {

// A moment read from a text of the form, or none when the text is not of that form.  An
// unknown form gives none as well; IsForm tells the two apart.
bool IsForm(int32_t form);
std::optional<Moment> ParseDate(int32_t form, std::string_view text);
// The text of a moment in the form, or none when the form cannot hold it.
std::optional<std::string> FormatDate(int32_t form, const Moment& m);

// The viewer's localised text of a record's own fields: "29 Feb 2024 14:30:00".
std::string LocalisedText(const TarvDateRec& r);

} // namespace tarv::host::date
