/*
 * Passes caller bytes to HxCrypt's random generator as additional seed material, capping the size
 * at UINT32_MAX.
 */
#include "CryptoSeed.h"

#include <HxCrypt/Algorithms/Random.h>
#include <HxUtil/ConstMem.h>

#include <cstdint>

void MixIntoCryptoGenerator(const void* bytes, size_t size) {
    HxCrypt::addRandomSeedMaterial(
        HxUtil::CConstMem(bytes, static_cast<uint32_t>(size > UINT32_MAX ? UINT32_MAX : size)));
}
