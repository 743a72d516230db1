// The system's unlock prompt for a keychain.
#pragma once
#include <osutil/SecretBytes.h>

#include <string>

namespace tarv::host::keychain {

// Shows the prompt to the user; true with the typed password when the user unlocks, false
// when the user cancels (or the run has no answer for the prompt).
bool AskPassword(const std::string& keychain, osutil::SecretBytes& password);

} // namespace tarv::host::keychain
