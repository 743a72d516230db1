// The process's password lockbox and the preference that allows saving passwords.
#pragma once
#include "Lockbox.h"

// Made on first use, destroyed at process exit.
CPasswordLockbox& GetPasswordLockbox();
// The security preference "Qvkline:AllowPasswordSaving" (default 1) is not 0.
bool IsPasswordSavingAllowed();
