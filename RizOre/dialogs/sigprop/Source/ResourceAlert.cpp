/*
 * Builds an alert message from a string table entry and an optional insertion, shows it through
 * the base class's Ask, and turns an exception on that way into the answer 0.
 */
#include "RizOreDialogs/ResourceAlert.h"

#include "CHxText.h"

int32_t CWyAlertEx::ShowResourceMessage(int32_t icon, uint16_t buttonSet, int32_t stringID,
                                        TarvText insertion, uint16_t option) {
    try {
        // Checked before the cast to 16 bits: -1 would otherwise become 65535 and ask for another
        // string.
        if (stringID < 0) return 0;
        CHxText message(static_cast<uint16_t>(stringID));
        if (insertion) message.ReplaceToken("%s", CHxText(insertion));
        return Ask(icon, buttonSet, message.Text(), nullptr, nullptr, nullptr, option);
    } catch (...) {
        // A host failure anywhere is no button.
        return 0;
    }
}

int32_t ShowWyAlertExResource(int32_t icon, uint16_t buttonSet, int32_t stringID,
                              TarvText insertion, uint16_t option, TarvUiWindow parent) {
    CWyAlertEx alert(parent);
    return alert.ShowResourceMessage(icon, buttonSet, stringID, insertion, option);
}
