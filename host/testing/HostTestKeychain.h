// The stand-in host's keychains as plug-in tests see them: adding and removing keychains and
// identities, locking, the refusal switch and the live-reference counts (os/Keychain.h).
#pragma once
#include "../os/Keychain.h"
