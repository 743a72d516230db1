// Settings that could not be stored: a save goes on with the other entries and ends with one
// SettingsSaveError naming what was not stored.
#pragma once
#include "RizOre/Settings/SaveContext.h"

#include <stdexcept>
#include <string>
#include <vector>

class SettingsSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nothing of the settings was installed: the message names the file and the cause.
class SettingsInstallError : public SettingsSaveError {
public:
    explicit SettingsInstallError(const std::string& why)
        : SettingsSaveError("The security settings were not installed: " + why) {}
};

namespace settings {

// Collects what a save could not store (the save's context names it); Raise ends with one
// error naming all of it.
class SaveFailures {
public:
    SaveFailures() = default;
    SaveFailures(const SaveFailures&) = delete;
    SaveFailures& operator=(const SaveFailures&) = delete;
    void Raise();
    std::vector<std::string> items;
};

// Reports what was not stored: to the context's collector, else as one SettingsSaveError at
// once.
void ReportNotStored(const std::vector<std::string>& what, const SaveContext& context);
std::string NotStoredMessage(const std::vector<std::string>& what);

} // namespace settings
