#include "WyAlert.h"

#include "HostAccess.h"
#include "HostProc.h"

#include <cstring>

CWyAlert::CWyAlert(TarvUiWindow w) : window(w) {
    std::memset(&record, 0, sizeof record);
}

int32_t CWyAlert::Show(int32_t icon, uint16_t buttonSet, TarvText message, TarvText first,
                       TarvText second, TarvText third, uint16_t option) {
    record.size = sizeof(TarvAlertRecord);
    record.parent = window;
    record.icon = icon;
    record.message = message;
    record.option = option;
    record.buttons[0].label = first;
    record.buttons[1].label = second;
    record.buttons[2].label = third;
    record.buttonSet = buttonSet;
    return SwallowHostErrors([&]() -> int32_t {
        return HostEntry<TarvUiAlert::ShowAlertProc>(gTarvViewHFT,
                                                     TarvUiAlert::kShowAlert)(&record);
    });
}

int32_t CWyAlert::ResultOf(uint16_t buttonSet, int32_t pressed) {
    static const int32_t kResults[4][3] = {{1, 0, 0}, {1, 2, 0}, {3, 4, 0}, {3, 4, 2}};
    if (buttonSet < 1 || buttonSet > 4 || pressed < 1 || pressed > 3) return 0;
    return kResults[buttonSet - 1][pressed - 1];
}

int32_t CWyAlert::Ask(int32_t icon, uint16_t buttonSet, TarvText message, TarvText first,
                      TarvText second, TarvText third, uint16_t option) {
    return ResultOf(buttonSet, Show(icon, buttonSet, message, first, second, third, option));
}

bool ShowWyAlertError(TarvText message) {
    CWyAlert alert;
    return alert.Show(3, 1, message, nullptr, nullptr, nullptr, 0) == 1;
}
