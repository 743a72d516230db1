#include "RizOre/Settings/SettingsError.h"

namespace settings {
namespace {
SaveFailures* gCollecting = nullptr;
} // namespace

SaveFailures::SaveFailures() {
    if (!gCollecting) gCollecting = this;
}

SaveFailures::~SaveFailures() {
    if (gCollecting == this) gCollecting = nullptr;
}

void SaveFailures::Raise() {
    if (gCollecting == this) gCollecting = nullptr;
    if (!items.empty()) throw SettingsSaveError(NotStoredMessage(items));
}

std::string NotStoredMessage(const std::vector<std::string>& what) {
    std::string list;
    for (const std::string& w : what)
        list += (list.empty() ? "" : ", ") + w;
    return "settings not stored: " + list;
}

void ReportNotStored(const std::vector<std::string>& what) {
    if (what.empty()) return;
    if (gCollecting) {
        gCollecting->items.insert(gCollecting->items.end(), what.begin(), what.end());
        return;
    }
    throw SettingsSaveError(NotStoredMessage(what));
}

} // namespace settings
