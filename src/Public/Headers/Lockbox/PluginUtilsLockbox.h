// The process's password lockbox and the preference that allows saving passwords.
#pragma once
#include "Lockbox.h"

// The lockbox every caller shares; it stays the same object for the whole process, so callers
// may keep it.  Its store is opened on first use, in the profile of the host then running.
CPasswordLockbox& GetPasswordLockbox();
// Closes the store while the host that gave its memory still runs (the unload and the
// handler's shutdown do); the next use opens the store of the host running then.  A store
// still open at process exit is left alone: its host is gone.
void ReleasePasswordLockbox();
// The security preference "Qvkline:AllowPasswordSaving" (default 1) is not 0.
bool IsPasswordSavingAllowed();
