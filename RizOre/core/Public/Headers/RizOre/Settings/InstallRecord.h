// An install of imported settings comes in two parts: the lockbox entries of its passwords,
// then the preferences that name them.  So that no kill splits them, the install holds a lock
// of the user's security folder ("SettingsInstall.lock") and writes first what it is about to
// add ("SettingsInstall.pending", 0600, through a temporary file and a rename): the entries'
// identifiers and the preference cabinets that will name them.  The record goes once the
// preferences are written, or the entries removed again.  A record that a killed install left
// is finished, under the lock, before anything else: every entry that none of its cabinets
// names, as the preference files hold them then, is removed, so the profile holds both parts
// or neither.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace osutil {
class FileLock;
}

namespace settings {

// A preference cabinet: its section and its name.
using PrefCabinet = std::pair<std::string, std::string>;

class InstallRecord {
public:
    // Finishes a record that a killed install left, when there is one.  With hold, the lock is
    // taken now (when it can be; Write says why not) and kept, so that what an install reads
    // between here and Write is not changed by another install meanwhile.
    explicit InstallRecord(bool hold = false);
    ~InstallRecord(); // the lock goes; a record not removed stays for the next run
    InstallRecord(const InstallRecord&) = delete;
    InstallRecord& operator=(const InstallRecord&) = delete;
    // Takes the lock (finishing what a killed install left) and writes the record.  Raises
    // SettingsInstallError naming the file and the cause when it cannot.
    void Write(const std::vector<std::string>& ids, const std::vector<PrefCabinet>& cabinets);
    // The install is whole, or undone: the record goes.
    void Remove();

private:
    void Lock();
    std::string folder_;
    std::unique_ptr<osutil::FileLock> lock_;
};

// What a killed install left, finished (at start-up); false when a record stays.
bool FinishInterruptedInstall();

// Under the lock: the sections of cabinets read again from disk, so that what is judged or
// changed next is what other installs committed.  False when one cannot be read (the host has
// said why; what the process held of it stays).
bool RereadCabinets(const std::vector<PrefCabinet>& cabinets);

// True when a string or text value of one of the cabinets, at any depth, is id.
bool PreferencesName(const std::vector<PrefCabinet>& cabinets, const std::string& id);

} // namespace settings
