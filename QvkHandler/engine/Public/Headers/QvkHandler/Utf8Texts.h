// Texts as UTF-8: host texts and the libraries' texts as UTF-8, and a secret's UTF-8 as a
// text for the libraries' logins.
#pragma once
#include "CHxText.h"

#include <HxUtil/Text.h>

#include <osutil/SecretBytes.h>

#include <string>

namespace QvkHandler {

// Made through a wiped buffer.
HxUtil::CText SecretText(const osutil::SecretBytes& secret);

} // namespace QvkHandler
