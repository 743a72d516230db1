#include "PluginUtilsLockbox.h"

#include "LockboxImpl.h"
#include "SubPluginsRizOre.h"

#include <memory>

CPasswordLockbox& GetPasswordLockbox() {
    static std::unique_ptr<CPasswordLockboxImpl> lockbox(new CPasswordLockboxImpl);
    return *lockbox;
}

bool IsPasswordSavingAllowed() {
    return GetStartupSecurityPref(GetRizOreStartup(), "Qvkline:AllowPasswordSaving", 1) != 0;
}
