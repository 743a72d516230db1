// The process random generator: the DRBG of the layer's library context, seeded and reseeded
// by OpenSSL from the operating system.  No seed bytes are kept anywhere.
#pragma once
#include "KitStatus.h"

#include <cstddef>
#include <cstdint>

namespace HxCrypt::BSafe {

// Makes sure the generator exists and is seeded.
KitStatus KitRandomReady();

KitStatus KitRandomBytes(uint8_t* out, size_t len);

// Reseeds from the operating system at once, mixing in `extra` (may be empty) as additional
// input; the caller wipes `extra` afterwards.
KitStatus KitRandomReseed(const uint8_t* extra, size_t len);

} // namespace HxCrypt::BSafe
