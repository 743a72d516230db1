// The policy file on disk: read and written as one host cabinet, under a lock of its own.
#pragma once
#include "CHxCab.h"
#include "CHxPathName.h"

#include <osutil/FileLock.h>

#include <string>

namespace secpolicy {

// The platform path of a host path ("" for none).
std::string PlatformPath(const CHxPathName& path);

// Reads the cabinet the file holds; exists tells whether there is a file.  False when it
// exists and holds no cabinet.
bool ReadPolicyFile(const std::string& path, CHxCab& out, bool& exists);
// Writes the cabinet through a temporary sibling (0600), flushed and renamed over the file.
bool WritePolicyFile(const std::string& path, const CHxCab& cab);

// Holds the policy file's lock (a sibling "<file>.lock") while it lives.
class PolicyFileLock : public osutil::FileLock {
public:
    explicit PolicyFileLock(const std::string& path, Mode mode = kExclusive)
        : FileLock(path + ".lock", mode) {}
};

// Renames the file beside itself as "<file>.unreadable-<UTC time>"; the new path, or "" when
// the file could not be renamed.
std::string SetFileAside(const std::string& path);
// Tells the user where the unreadable policies were kept.
void TellSetAside(const std::string& kept);
// Tells the user that a change of the policies was not saved, and why.
void TellNotChanged(const std::string& why);

// Drops the passwords ("UserPW", "OwnerPW") from a policy's handler data.
void StripPasswords(CHxCab& policy);

} // namespace secpolicy
