// The doors to public-key and private-key operations, whatever holds the key.
#pragma once
#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/VirtualDestructor.h>

#include <memory>

namespace HxUtil {
class IDataSource;
}

namespace HxCrypt {

class CAlgorithmID;

class IPublicKeyVerificationContext : public HxUtil::VirtualDestructor {
public:
    // Feeds signed data.
    virtual void update(const HxUtil::IConstMem& bytes) = 0;
    // Feeds the last bytes (possibly empty) and answers whether the signature is valid.
    virtual bool final(const HxUtil::IConstMem& lastBytes, const HxUtil::IConstMem& signature) = 0;
    virtual CAlgorithmID getDigestAlgorithm() const = 0;
};

class IPublicKey : public HxUtil::VirtualDestructor {
public:
    virtual HxUtil::CMemBlob encrypt(const HxUtil::IConstMem& bytes) = 0;
    // algorithm: a signature or digest algorithm.  One the key cannot check signatures under
    // (DSA with a digest other than SHA-1, among others) fails with 0x22000005 rather than
    // making a context that would answer false.
    virtual std::unique_ptr<IPublicKeyVerificationContext>
    createVerificationContext(const CAlgorithmID& algorithm) = 0;
    virtual CAlgorithmID getAlgorithmID() const = 0;
};

class IPrivateKey : public HxUtil::VirtualDestructor {
public:
    virtual HxUtil::CMemBlob decrypt(const HxUtil::IConstMem& bytes) = 0;
    // digestAlgorithm is the digest applied to the data (for RSA also the one named in the
    // DigestInfo), not a signature algorithm.
    virtual HxUtil::CMemBlob sign(HxUtil::IDataSource& data,
                                  const CAlgorithmID& digestAlgorithm) const = 0;
    virtual CAlgorithmID getAlgorithmID() const = 0;
};

} // namespace HxCrypt
