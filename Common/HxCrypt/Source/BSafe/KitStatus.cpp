/*
 * Turns OpenSSL's error queue into the layer's status words.
 */
#include "KitStatus.h"

#include <openssl/err.h>

namespace HxCrypt::BSafe {

KitStatus TakeKitError(KitStatus fallback) {
    unsigned long e = ERR_peek_last_error();
    ERR_clear_error();
    KitStatus status = static_cast<KitStatus>(e);
    // Even a kKitOK fallback becomes kKitFailure, so no failure reads as success.
    if (status == kKitOK) status = fallback == kKitOK ? kKitFailure : fallback;
    return status;
}

void ClearKitErrors() {
    ERR_clear_error();
}

} // namespace HxCrypt::BSafe
