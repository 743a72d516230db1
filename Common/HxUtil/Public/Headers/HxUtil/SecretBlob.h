// Secrets that an interface hands over in a CMemBlob: taken out into a SecretBytes, and the
// blob's storage wiped where it lives.
#pragma once
#include "HxUtil/ConstMem.h"
#include "HxUtil/MemBlob.h"
#include "HxUtil/SecretBytes.h"

#include <cstddef>

namespace HxUtil {

// Zeroes all of the blob's storage, its whole capacity, in place, and empties the blob.  A
// value shared with other blobs is zeroed for all of them: Fill would zero a private copy and
// leave the shared one.
void WipeBlob(CMemBlob& blob);

// Lets go of a blob that held secret bytes: storage that only this blob holds is zeroed in
// place, storage shared with other blobs (a key that keeps its bytes) is left to them; the
// blob is empty after.
void DropSecret(CMemBlob& blob);

// The blob's bytes in a SecretBytes with room for that many more; the blob is wiped.
SecretBytes TakeSecret(CMemBlob& blob, size_t room = 0);
SecretBytes TakeSecret(CMemBlob&& blob, size_t room = 0);

// The bytes as an interface that takes IConstMem reads them, without a copy.
inline CConstMem MemOf(const SecretBytes& bytes) {
    return CConstMem(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

} // namespace HxUtil
