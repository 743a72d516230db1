// The sub-plug-in's user interface: the policy menus arrive with their commands.
#include "SecPolicyGlobals.h"

namespace secpolicy {

void SecPolicy_CreateUI() {
    SecPolicyGlobals& g = EnsureGlobals();
    if (!g.ui) g.ui = std::make_unique<SecPolicyUI>();
}

} // namespace secpolicy
