// A host alert whose message is a string of the plug-in's table, with a text put in place of
// every "%s" when one is given; the appearance editor and the certificate viewer tell their
// errors so.
#pragma once
#include <TarvTextHFT.h>
#include <TarvUiViewer.h>

#include <cstdint>

// The button pressed, mapped by the button set as the host's alert wrapper maps it; 0 when the
// alert could not be shown.
int32_t ShowWyAlertExResource(int32_t icon, uint16_t buttonSet, int32_t stringID,
                              TarvText insertion, uint16_t option, TarvUiWindow parent);
