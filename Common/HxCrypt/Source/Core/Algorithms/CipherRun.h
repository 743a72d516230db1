// One cipher run in the back end: set up, the whole input, finish.
#pragma once
#include "BSafe/KitCipher.h"
#include "BSafe/SecureBuffer.h"

#include <HxCrypt/Algorithms/SymmetricCipher.h>
#include <HxUtil/MemBlob.h>

namespace HxCrypt {

struct CipherSetup {
    BSafe::KitCipherType cipher;
    BSafe::SecureBuffer key;
    HxUtil::CMemBlob iv;       // empty for RC4
    unsigned rc2EffectiveBits; // RC2 only; 0 for the key's own size
};

// The written bytes; the output has room for the input and one block more.
HxUtil::CMemBlob RunCipher(CipherDirection direction, const CipherSetup& setup,
                           const HxUtil::IConstMem& data);

} // namespace HxCrypt
