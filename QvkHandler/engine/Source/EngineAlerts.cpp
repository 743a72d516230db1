// The questions the engine asks in an alert under the plug-in's title.
#include "EngineInternal.h"

#include "AlertRecord.h"
#include "StringTable.h"

namespace QvkHandler {

int32_t AskInAlert(const CHxText& message, const char* first, const char* second, int32_t icon) {
    CAlertRecord alert;
    AlertInit(alert);
    try {
        AlertSetTitleFromID(alert, StringTableNumber("IDS_TARVSEC_ALERT_TITLE"));
        AlertSetButtonLabelFromID(alert, 1, StringTableNumber(first));
        if (second)
            AlertSetButtonLabelFromID(alert, 2, StringTableNumber(second));
        else
            AlertUseButton(alert, 2);
        AlertSetIcon(alert, icon);
        AlertSetMessage(alert, message.Text(), false);
    } catch (...) {
        AlertRelease(alert);
        throw;
    }
    return AlertShowAndRelease(alert, nullptr);
}

} // namespace QvkHandler
