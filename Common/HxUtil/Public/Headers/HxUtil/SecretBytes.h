// The one byte type for passwords, keys and decrypted records: owned copies, wiped whenever a
// buffer is let go of.  It is the operating-system helper's type, which the host uses too.
#pragma once
#include <osutil/SecretBytes.h>

namespace HxUtil {
using osutil::Cleanse;
using osutil::SecretBytes;
} // namespace HxUtil
