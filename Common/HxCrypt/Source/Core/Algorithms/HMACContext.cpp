/*
 * Computes an HMAC as the digest of the outer pad followed by the digest of the inner pad and the
 * data. The constructor derives both pads from the key, feeds the inner one at once and keeps the
 * outer one for final. As the inner pad is fed only there, a context serves one message.
 */
#include <HxCrypt/Algorithms/DigestContext.h>

#include "BSafe/SecureBuffer.h"
#include "BlobWipe.h"

#include <HxCrypt/Keys/AlgorithmID.h>

#include <cstring>

namespace HxCrypt {

struct CHMACContext::Pad {
    BSafe::SecureBuffer bytes;
};

CHMACContext::CHMACContext(const CAlgorithmID& algorithm, const HxUtil::IConstMem& key)
    : inner_(algorithm), outerPad_(std::make_unique<Pad>()) {
    const uint32_t block = inner_.blockSize();
    // Both start zero-filled, which pads a short key: 20 key bytes in a 64-byte block leave 44
    // zeros.
    BSafe::SecureBuffer innerPad(block), outerPad(block);
    if (key.Size() <= block) {
        if (key.Size() != 0) {
            std::memcpy(innerPad.data(), key.Data(), key.Size());
            std::memcpy(outerPad.data(), key.Data(), key.Size());
        }
    } else {
        // A key longer than the block is replaced by its digest, which fits because no row of the
        // digest table has a digest larger than its block.
        CDigestContext keyDigest(algorithm);
        keyDigest.update(key);
        HxUtil::CMemBlob shortKey = keyDigest.final();
        std::memcpy(innerPad.data(), shortKey.Data(), shortKey.Size());
        std::memcpy(outerPad.data(), shortKey.Data(), shortKey.Size());
        WipeBlob(shortKey);
    }
    for (uint32_t i = 0; i < block; ++i) {
        innerPad[i] ^= 0x36;
        outerPad[i] ^= 0x5C;
    }
    inner_.update(HxUtil::CConstMem(innerPad.data(), block));
    outerPad_->bytes = std::move(outerPad);
}

CHMACContext::~CHMACContext() = default;

void CHMACContext::update(const HxUtil::IConstMem& bytes) {
    inner_.update(bytes);
}

HxUtil::CMemBlob CHMACContext::final() {
    HxUtil::CMemBlob innerDigest = inner_.final();
    CDigestContext outer(inner_.getAlgorithmID());
    outer.update(HxUtil::CConstMem(outerPad_->bytes.data(), outerPad_->bytes.size()));
    outer.update(innerDigest);
    return outer.final();
}

} // namespace HxCrypt
