// Seed material for the crypto library's generator, kept apart from the crypto object model's
// headers, whose names clash with the library's.
#pragma once
#include <cstddef>

// Mixes the bytes into the generator's state, counted as no entropy: they add to the library's
// own seeding and never stand in for it.  The bytes are left as they are.
void MixIntoCryptoGenerator(const void* bytes, size_t size);
