/*
 * Clears blobs that hold secret bytes or moves the bytes into a SecretBytes, overwriting storage
 * through Cleanse.
 */
#include "HxUtil/SecretBlob.h"

namespace HxUtil {

void WipeBlob(CMemBlob& blob) {
    const CMemBlob::CMemBlobValue* value = blob.Value();
    // The whole capacity is wiped, since bytes cut off by a shorter length can remain behind it.
    if (value && value->bytes) Cleanse(value->bytes, value->capacity);
    blob.Clear();
}

// A block with other holders is only let go, because they still read its bytes.
void DropSecret(CMemBlob& blob) {
    if (blob.Value() && blob.ShareCount() == 1)
        WipeBlob(blob);
    else
        blob.Clear();
}

SecretBytes TakeSecret(CMemBlob& blob, size_t room) {
    SecretBytes secret;
    secret.reserve(blob.Size() + room);
    secret.Append(blob.Data(), blob.Size());
    WipeBlob(blob);
    return secret;
}

SecretBytes TakeSecret(CMemBlob&& blob, size_t room) {
    return TakeSecret(blob, room);
}

} // namespace HxUtil
