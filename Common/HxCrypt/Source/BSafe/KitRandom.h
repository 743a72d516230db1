// The process random generator: the DRBG of the layer's library context, seeded and reseeded
// by OpenSSL from the operating system.  Seed bytes handed over are kept, in a buffer wiped
// once they are mixed in, until random bytes are next drawn.
#pragma once
#include "KitStatus.h"

#include <cstddef>
#include <cstdint>

namespace HxCrypt::BSafe {

// Makes sure the generator exists and is seeded.
KitStatus KitRandomReady();

KitStatus KitRandomBytes(uint8_t* out, size_t len);

// Bytes read from the operating system's source alone, without the generator.
KitStatus KitSystemBytes(uint8_t* out, size_t len);

// Reseeds from the operating system at once, mixing in `extra` (may be empty) as additional
// input; the caller wipes `extra` afterwards.
KitStatus KitRandomReseed(const uint8_t* extra, size_t len);

// Keeps up to 64 bytes to mix in the next time the generator is made ready (before the next
// random bytes are drawn).
void KitRandomAddPending(const uint8_t* extra, size_t len);
// Takes what is kept and not yet mixed in, up to `cap` bytes (for tests that check what the
// layers hand over); the kept bytes are wiped.
size_t KitRandomTakePending(uint8_t* out, size_t cap);

} // namespace HxCrypt::BSafe
