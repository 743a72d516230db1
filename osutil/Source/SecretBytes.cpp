#include "osutil/SecretBytes.h"

#include <openssl/crypto.h>

namespace osutil {

void Cleanse(void* p, size_t n) {
    if (p && n) OPENSSL_cleanse(p, n);
}

} // namespace osutil
