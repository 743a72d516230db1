// Wiping a plain byte buffer that holds secret bytes before it is released.
#pragma once
#include "BSafe/Wipe.h"

#include <HxUtil/MemBlob.h>

namespace HxCrypt {

// Overwrites the buffer's bytes with zeros and empties it.  Only a buffer that holds its bytes
// alone is wiped in place; callers use it on copies they made themselves.
inline void WipeBlob(HxUtil::CMemBlob& blob) {
    if (blob.Size() != 0) BSafe::SecureWipe(blob.MakeUnique(), blob.Size());
    blob.Clear();
}

} // namespace HxCrypt

namespace HxCrypt {

// Overwrites the buffer's storage with zeros in place, also when other buffers share it.  For
// plain copies of secrets whose sharers have all been released or detached.
inline void WipeStorage(HxUtil::CMemBlob& blob) {
    if (blob.Size() != 0) BSafe::SecureWipe(const_cast<uint8_t*>(blob.Data()), blob.Size());
    blob.Clear();
}

} // namespace HxCrypt
