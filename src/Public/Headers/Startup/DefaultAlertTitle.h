// The string id of the title an alert without one is shown with; set when the signature layer
// starts, read by the dialog toolkit's alert wrapper.  0: no default title.
#pragma once
#include <cstdint>

extern int16_t gDefaultAlertTitle;
