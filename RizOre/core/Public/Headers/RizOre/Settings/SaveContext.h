// What one save of a settings tree hands down to its nodes, owned by the caller of the save:
// where the lockbox entries that the save makes and replaces wait for the install (null: they
// are added and removed at once), and where what it cannot store is collected (null: raised
// at once as one SettingsSaveError).
#pragma once

namespace settings {

class DeferredLockboxEntries;
class SaveFailures;

struct SaveContext {
    DeferredLockboxEntries* passwords = nullptr;
    SaveFailures* failures = nullptr;
};

} // namespace settings
