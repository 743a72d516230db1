/*
 * Encodes values to a blob and compares an encoding with given DER byte for byte.
 */
#include <HxCrypt/Algorithms/DERValue.h>

namespace HxCrypt {

HxUtil::CMemBlob EncodeToBlob(const ICodec& value) {
    return BER::encodeToBlob(value.encode());
}

bool encodingEquals(const ICodec& value, const HxUtil::IConstMem& der) {
    return HxUtil::EqualMem(EncodeToBlob(value), der);
}

} // namespace HxCrypt
