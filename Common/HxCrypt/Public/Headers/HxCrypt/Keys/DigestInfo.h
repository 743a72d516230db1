// The crypto layer's own PKCS#1 DigestInfo value: a digest algorithm and a digest.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/PKCS1/DigestInfo.h>

namespace HxCrypt {

class CDigestInfo : public HxUtil::CBase, public PKCS1::IDigestInfo {
public:
    CDigestInfo() = default;
    CDigestInfo(const CAlgorithmID& algorithm, const HxUtil::IConstMem& digest)
        : algorithm_(algorithm), digest_(digest) {}

    ICodec& digestAlgorithm() override { return algorithm_; }
    HxUtil::CMemBlob digest() const override { return digest_; }
    void setDigest(const HxUtil::IConstMem& digest) override { digest_ = digest; }

    const CAlgorithmID& algorithm() const { return algorithm_; }

private:
    CAlgorithmID algorithm_;
    HxUtil::CMemBlob digest_;
};

// The DER of DigestInfo { algorithm, digest }.
HxUtil::CMemBlob EncodeDigestInfo(const CAlgorithmID& algorithm, const HxUtil::IConstMem& digest);
// The DigestInfo an RSA signature carries: a known digest is named with NULL parameters, the
// form every verifier accepts, whichever form the caller's identifier has.
HxUtil::CMemBlob EncodeSignatureDigestInfo(const CAlgorithmID& digestAlgorithm,
                                           const HxUtil::IConstMem& digest);

} // namespace HxCrypt
