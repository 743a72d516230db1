// A host alert whose message is a string of the plug-in's table, with a text put in place of
// every "%s" when one is given; the appearance editor and the certificate viewer tell their
// errors so.
#pragma once
#include "WyAlert.h"

#include <TarvTextHFT.h>
#include <TarvUiViewer.h>

#include <cstdint>

// The host's alert box with a message taken from the string table.
class CWyAlertEx : public CWyAlert {
public:
    explicit CWyAlertEx(TarvUiWindow window = nullptr) : CWyAlert(window) {}
    // The string's text, every "%s" replaced by insertion when one is given; the button pressed,
    // mapped by the set, or 0 when the alert could not be shown.
    int32_t ShowResourceMessage(int32_t icon, uint16_t buttonSet, int32_t stringID,
                                TarvText insertion, uint16_t option);
};

// The button pressed, mapped by the button set as the host's alert wrapper maps it; 0 when the
// alert could not be shown.
int32_t ShowWyAlertExResource(int32_t icon, uint16_t buttonSet, int32_t stringID,
                              TarvText insertion, uint16_t option, TarvUiWindow parent);
