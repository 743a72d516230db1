#include <HxCrypt/DigestInfo.h>

namespace HxCrypt {

HxUtil::CMemBlob EncodeDigestInfo(const CAlgorithmID& algorithm, const HxUtil::IConstMem& digest) {
    CDigestInfo info(algorithm, digest);
    return BER::encodeToBlob(info.encode());
}

} // namespace HxCrypt
