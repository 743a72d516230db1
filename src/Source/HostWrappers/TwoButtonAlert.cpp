/*
 * Fills a host alert record from resource string numbers, shows it with two buttons and returns
 * the host's answer unchanged.
 */
#include "TwoButtonAlert.h"

#include "CHxText.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvUiAlert.h>

int32_t AskTwoButtons(const char* source, uint16_t title, int32_t icon, uint16_t message,
                      uint16_t first, uint16_t second) {
    // The record holds only the handles of these texts, so they are named locals that live until
    // the alert has been answered.
    const CHxText titleText(title), messageText(message), firstText(first);
    // A zero label is no text: the host then labels the button itself.
    const CHxText secondText = second ? CHxText(second) : CHxText();
    // Starting from zeros leaves each field not set below at zero.
    TarvAlertRecord alert{};
    alert.size = sizeof alert;
    alert.title = titleText.Text();
    alert.icon = icon;
    alert.message = messageText.Text();
    alert.buttons[0] = {1, 0, firstText.Text()};
    alert.buttons[1] = {1, 0, second ? secondText.Text() : nullptr};
    return HX_HOST_CALL(source, HostEntry<TarvUiAlert::ShowAlertProc>(
                                    gTarvViewHFT, TarvUiAlert::kShowAlert)(&alert));
}
