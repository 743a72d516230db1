// Where the user's security data lives, now and in the layouts of earlier releases.
#pragma once
#include "CHxPathName.h"

// Each fills folder and answers whether it is there.  The current one is made when missing;
// the earlier ones lie two levels up ("Security", "7.0/Security", "8.0/Security") and count
// only when they exist as folders.
bool GetUserSecurityFolder(CHxPathName& folder);
bool GetLegacySecurityFolder(CHxPathName& folder);
bool GetSecurityFolderV7(CHxPathName& folder);
bool GetSecurityFolderV8(CHxPathName& folder);
