// A short message or question in the host's alert box; the button pressed becomes a result
// code that depends on the set of buttons asked for.
#pragma once
#include <TarvUiAlert.h>

#include <cstdint>

class CWyAlert {
public:
    explicit CWyAlert(TarvUiWindow window = nullptr);
    virtual ~CWyAlert() = default;

    // The button pressed (1 to 3), or 0 when the host could not show the alert.
    int32_t Show(int32_t icon, uint16_t buttonSet, TarvText message, TarvText first,
                 TarvText second, TarvText third, uint16_t option);
    // Show, mapped: set 1 and 2 give 1 and 2; sets 3 and 4 give 3, 4 and (set 4) 2; 0 else.
    int32_t Ask(int32_t icon, uint16_t buttonSet, TarvText message, TarvText first, TarvText second,
                TarvText third, uint16_t option);
    static int32_t ResultOf(uint16_t buttonSet, int32_t pressed);

    TarvUiWindow window;
    TarvAlertRecord record;
};

// The message in an error alert (icon kind 3) with one button and no viewer window: true when
// its button was pressed.
bool ShowWyAlertError(TarvText message);
