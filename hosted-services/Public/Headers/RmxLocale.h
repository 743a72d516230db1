// What the envelope choice asks of the rights-management settings: whether the interface
// language is one the rights-management service supports, and its server's address.
#pragma once
#include <TarvTextHFT.h>

// The viewer's interface language (its 40-byte language record of kind 3) is exactly "en-us",
// "fr-fr", "de-de" or "ja-jp".
bool IsSupportedRmxLocale();
// A new host text of the preference "Rmx:ServerURL" (the caller owns it), null when absent.
TarvText NewRmxServerURLText();
