// A question in the viewer's alert, its texts by string number.
#pragma once
#include <cstdint>

// Shows the alert with that title, icon and message and two buttons labelled first and second
// (a zero label: the host's own for that button); answers the button pressed (0 when the host
// could not show the alert).  Host errors raise as source's.
int32_t AskTwoButtons(const char* source, uint16_t title, int32_t icon, uint16_t message,
                      uint16_t first, uint16_t second);
