// The user's security folder and the folders of earlier layouts beside it.
#include "SecurityFolders.h"

#include <TarvFileHFT.h>

#include <initializer_list>

namespace {

constexpr int32_t kUserCategory = 0;

// The current folder's grandparent with the names appended, when that is a folder.
bool EarlierFolder(CHxPathName& folder, std::initializer_list<const char*> names) {
    CHxPathName current;
    if (!GetUserSecurityFolder(current)) return false;
    CHxPathName up = current.GetParent();
    if (up.IsEmpty()) return false;
    up = up.GetParent();
    if (up.IsEmpty()) return false;
    for (const char* name : names)
        up.AppendName(name);
    folder = up;
    return folder.IsFolder();
}

} // namespace

bool GetUserSecurityFolder(CHxPathName& folder) {
    folder.Release();
    return folder.SetToStandardFolder(kUserCategory, TarvStandardFolder::kSecurity, true) == 0 &&
           !folder.IsEmpty();
}

bool GetLegacySecurityFolder(CHxPathName& folder) {
    return EarlierFolder(folder, {"Security"});
}

bool GetSecurityFolderV7(CHxPathName& folder) {
    return EarlierFolder(folder, {"7.0", "Security"});
}

bool GetSecurityFolderV8(CHxPathName& folder) {
    return EarlierFolder(folder, {"8.0", "Security"});
}
