/*
 * Turns the names of settings that could not be saved into a SettingsSaveError, thrown at once or,
 * when the context carries a collector, later by Raise.
 */
#include "RizOre/Settings/SettingsError.h"

namespace settings {

void SaveFailures::Raise() {
    if (!items.empty()) throw SettingsSaveError(NotStoredMessage(items));
}

std::string NotStoredMessage(const std::vector<std::string>& what) {
    std::string list;
    for (const std::string& w : what)
        list += (list.empty() ? "" : ", ") + w;
    return "settings not stored: " + list;
}

void ReportNotStored(const std::vector<std::string>& what, const SaveContext& context) {
    if (what.empty()) return;
    // With a collector the caller carries on, and Raise names the failures together.
    if (context.failures) {
        context.failures->items.insert(context.failures->items.end(), what.begin(), what.end());
        return;
    }
    throw SettingsSaveError(NotStoredMessage(what));
}

} // namespace settings
