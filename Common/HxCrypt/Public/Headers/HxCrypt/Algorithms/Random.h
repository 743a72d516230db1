// The process random generator of the crypto layer.  It is OpenSSL's generator, seeded and
// reseeded from the operating system; seed material handed over waits, in a wiped buffer, for
// the next draw.
#pragma once
#include <cstdint>

namespace HxUtil {
class IConstMem;
}

namespace HxCrypt {

// Makes sure the generator exists and is seeded; true when it is.
bool ensureRandomGenerator();

// Fills the buffer with random bytes (code 0x21000016 on failure; its cause is 0x22000006 when
// the generator is unavailable).
void generateRandom(void* buffer, uint32_t length);

// Fills the buffer with bytes for identifiers that must not repeat but guard no secret, read
// straight from the operating system, so that the generator is not set up for them (code
// 0x21000016 on failure).
void generateIdentifierBytes(void* buffer, uint32_t length);

// Reseeds from the operating system at once, mixing in `extra` (may be empty); the caller
// wipes `extra`.  Code 0x21000016 on failure.
void reseedRandomGenerator(const HxUtil::IConstMem& extra);

// Keeps up to 64 bytes of `extra` (counted as no entropy) to mix in as additional input before
// random bytes are next drawn, so that handing them over costs nothing until random bytes are
// needed; the bytes kept are wiped once mixed in.  The caller wipes `extra`.
void addRandomSeedMaterial(const HxUtil::IConstMem& extra);

} // namespace HxCrypt
