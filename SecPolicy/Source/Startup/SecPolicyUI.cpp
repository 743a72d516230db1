// The sub-plug-in's user interface and its document-message-bar command.
#include "SecPolicyGlobals.h"

namespace secpolicy {

void SecPolicy_CreateUI() {
    SecPolicyGlobals& g = EnsureGlobals();
    if (!g.ui) g.ui = std::make_unique<SecPolicyUI>();
}

void SecPolicy_RegisterDMBCommand() {}

} // namespace secpolicy
