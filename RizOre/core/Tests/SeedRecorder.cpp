#include "SeedRecorder.h"

#include "BSafe/KitRandom.h"

#include <cstdint>

bool StartRecordingSeeds() {
    uint8_t drop[64];
    HxCrypt::BSafe::KitRandomTakePending(drop, sizeof drop);
    return true;
}

std::vector<AddedSeed> StopRecordingSeeds() {
    uint8_t bytes[64];
    const size_t n = HxCrypt::BSafe::KitRandomTakePending(bytes, sizeof bytes);
    std::vector<AddedSeed> out;
    // The crypto layer counts what is handed over as no entropy.
    if (n != 0) out.emplace_back(std::string(reinterpret_cast<const char*>(bytes), n), 0.0);
    return out;
}
