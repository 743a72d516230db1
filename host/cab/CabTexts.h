// The host texts that cabinets hold: the few text services the cabinets and the preference
// store use, over the host's text area.
#pragma once
#include <TarvTextHFT.h>

#include <string>

namespace tarv::host::cab::texts {

bool IsText(TarvText text);
TarvText Dup(TarvText text);
void Destroy(TarvText text);
std::u16string Units(TarvText text);
TarvText New(std::u16string units);
// The cabinet now holds the text.
void Hold(TarvText text);
std::string UTF8(TarvText text);

} // namespace tarv::host::cab::texts
