/*
 * Zeroes memory through OPENSSL_cleanse; null or empty ranges are skipped.
 */
#include "Wipe.h"

#include <openssl/crypto.h>

namespace HxCrypt::BSafe {

void SecureWipe(void* data, size_t len) {
    if (data != nullptr && len != 0) OPENSSL_cleanse(data, len);
}

} // namespace HxCrypt::BSafe
