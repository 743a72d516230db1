#include <HxCrypt/Algorithms/Random.h>

#include "BSafe/KitRandom.h"
#include "BSafe/OperationGuard.h"

#include <HxUtil/MemBlob.h>

#include <cstring>

namespace HxCrypt {

using namespace BSafe;

bool ensureRandomGenerator() {
    return KitRandomReady() == kKitOK;
}

void generateRandom(void* buffer, uint32_t length) {
    GuardOperation(0x21000016, __LINE__, [&] {
        RequireLayer(ensureRandomGenerator(), 0x22000006, __LINE__);
        if (length == 0) return;
        std::memset(buffer, 0, length);
        CheckKit(KitRandomBytes(static_cast<uint8_t*>(buffer), length), __LINE__);
    });
}

void generateIdentifierBytes(void* buffer, uint32_t length) {
    GuardOperation(0x21000016, __LINE__, [&] {
        CheckKit(KitSystemBytes(static_cast<uint8_t*>(buffer), length), __LINE__);
    });
}

void reseedRandomGenerator(const HxUtil::IConstMem& extra) {
    GuardOperation(0x21000016, __LINE__, [&] {
        CheckKit(KitRandomReseed(static_cast<const uint8_t*>(extra.Data()), extra.Size()),
                 __LINE__);
    });
}

void addRandomSeedMaterial(const HxUtil::IConstMem& extra) {
    KitRandomAddPending(static_cast<const uint8_t*>(extra.Data()), extra.Size());
}

} // namespace HxCrypt
