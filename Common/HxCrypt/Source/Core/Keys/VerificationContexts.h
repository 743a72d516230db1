// Verification contexts of RSA (PKCS#1 v1.5) and DSA (with SHA-1) public keys.
#pragma once
#include "BSafe/KitKey.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Keys/KeyInterfaces.h>

namespace HxCrypt {

class RSAVerificationContext : public HxUtil::CBase, public IPublicKeyVerificationContext {
public:
    // algorithm: a signature or digest algorithm with a digest-table row (0x22000005 otherwise).
    RSAVerificationContext(BSafe::KitKey key, const CAlgorithmID& algorithm);

    void update(const HxUtil::IConstMem& bytes) override;
    // Valid only when the signature block is exactly the DER DigestInfo of the context's digest
    // algorithm (parameters NULL or absent) and the computed digest, with nothing after it.
    bool final(const HxUtil::IConstMem& lastBytes, const HxUtil::IConstMem& signature) override;
    CAlgorithmID getDigestAlgorithm() const override { return digest_.getAlgorithmID(); }

private:
    BSafe::KitKey key_;
    CDigestContext digest_;
};

class DSAVerificationContext : public HxUtil::CBase, public IPublicKeyVerificationContext {
public:
    // Whether a context checks signatures under the algorithm: SHA-1, DSA with SHA-1 (either
    // identifier), or a bare DSA identifier, which old writers use for DSA with SHA-1.
    static bool Offers(const CAlgorithmID& algorithm);

    explicit DSAVerificationContext(BSafe::KitKey key);

    void update(const HxUtil::IConstMem& bytes) override;
    // A signature that does not verify, or is not a DER SEQUENCE of r and s, answers false.
    bool final(const HxUtil::IConstMem& lastBytes, const HxUtil::IConstMem& signature) override;
    // SHA-1 with NULL parameters.
    CAlgorithmID getDigestAlgorithm() const override;

private:
    BSafe::KitKey key_;
    BSafe::KitDSAVerifier verifier_;
};

} // namespace HxCrypt
