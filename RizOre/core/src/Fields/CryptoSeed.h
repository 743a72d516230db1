// Seed material for the crypto layer's process generator.
#pragma once
#include <cstddef>

// Mixes the bytes into the generator's state when it is first used, counted as no entropy: they
// add to the library's own seeding and never stand in for it.  The bytes are left as they are.
void MixIntoCryptoGenerator(const void* bytes, size_t size);
