// What one save of a settings tree hands down to its nodes, owned by the caller of the save:
// where the lockbox entries that the save makes and replaces wait for the install (null: they
// are added and removed at once), and where what it cannot store is collected (null: raised
// at once as one SettingsSaveError).
#pragma once
#include <TarvCabHFT.h>

#include <string>

namespace settings {

class DeferredLockboxEntries;
class SaveFailures;

// Copies of preference cabinets as the store holds them, which a node compares its result
// against instead of copying what it read once more.
class HeldPreferences {
public:
    // The copy of section/key while it still equals the stored cabinet; null otherwise.
    virtual TarvCab Held(const std::string& section, const std::string& key) const = 0;
    // section/key was written: its copy no longer tells what is stored.
    virtual void Written(const std::string& section, const std::string& key) = 0;

protected:
    ~HeldPreferences() = default;
};

struct SaveContext {
    DeferredLockboxEntries* passwords = nullptr;
    SaveFailures* failures = nullptr;
    HeldPreferences* held = nullptr; // null: each anchor copies what it reads to compare
};

} // namespace settings
