// A one-button alert over the viewer document that shows a PD document.
#pragma once
#include "CPDDoc.h"

#include <TarvTextHFT.h>

#include <cstdint>

// Shows message (owned set: the alert destroys it) over the document's viewer document, or
// over none when the host cannot give one; key names the do-not-show-again flag, or null.
// Answers the button pressed, 1 without showing when the key's flag is set.
int32_t ShowAlertOK_ForDoc(const CPDDoc& doc, TarvText message, const char* key, int32_t owned);
