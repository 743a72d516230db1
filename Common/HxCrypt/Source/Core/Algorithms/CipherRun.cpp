/*
 * Runs a whole input through one KitCipher: Init, a single Update, then Final, each status passing
 * through CheckKit. The output gathers in a SecureBuffer, so this working copy is wiped on return
 * and on a throw.
 */
#include "CipherRun.h"

#include "BSafe/OperationGuard.h"

namespace HxCrypt {

using namespace BSafe;

HxUtil::CMemBlob RunCipher(CipherDirection direction, const CipherSetup& setup,
                           const HxUtil::IConstMem& data) {
    KitCipher kit;
    CheckKit(kit.Init(setup.cipher, direction == CipherDirection::Encrypt, setup.key.data(),
                      setup.key.size(), static_cast<const uint8_t*>(setup.iv.Data()),
                      setup.iv.Size(), setup.rc2EffectiveBits),
             __LINE__);
    const size_t capacity = size_t(data.Size()) + 16;
    SecureBuffer out(capacity);
    size_t written = 0, last = 0;
    CheckKit(kit.Update(static_cast<const uint8_t*>(data.Data()), data.Size(), out.data(), capacity,
                        &written),
             __LINE__);
    // Final writes right behind the bytes of Update, hence the shifted pointer and reduced room.
    CheckKit(kit.Final(out.data() + written, capacity - written, &last), __LINE__);
    return HxUtil::CMemBlob(out.data(), uint32_t(written + last));
}

} // namespace HxCrypt
