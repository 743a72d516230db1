// Public and private key objects of the back end, and the RSA and DSA operations on them.
#pragma once
#include "KitStatus.h"
#include "SecureBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace HxCrypt::BSafe {

struct ByteRange {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

class KitKey {
public:
    KitKey() = default;
    ~KitKey();
    KitKey(KitKey&& other) noexcept;
    KitKey& operator=(KitKey&& other) noexcept;
    KitKey(const KitKey&) = delete;
    KitKey& operator=(const KitKey&) = delete;

    bool Empty() const { return pkey_ == nullptr; }
    bool IsRSA() const;
    bool IsDSA() const;
    // Modulus size in bytes of an RSA key (0 for other keys).
    size_t ModulusBytes() const;
    EVP_PKEY* Get() const { return pkey_; }

    // Key material in: unsigned big-endian integers, or DER.
    KitStatus SetRSAPublic(ByteRange modulus, ByteRange exponent);
    KitStatus SetDSAPublic(ByteRange p, ByteRange q, ByteRange g, ByteRange y, ByteRange seed,
                           uint32_t counter);
    KitStatus SetSubjectPublicKeyInfo(ByteRange der);
    KitStatus SetPrivateKeyInfo(ByteRange der);

    // New key pairs (RSA with the exponent 65537; DSA with new domain parameters).
    KitStatus GenerateRSA(unsigned bits);
    KitStatus GenerateDSA(unsigned bits);

    // Key material out, as DER.
    KitStatus GetSubjectPublicKeyInfo(std::vector<uint8_t>& der) const;
    KitStatus GetPrivateKeyInfo(SecureBuffer& der) const;

private:
    void Reset(EVP_PKEY* pkey);
    EVP_PKEY* pkey_ = nullptr;
};

// PKCS#1 v1.5 RSA operations.  The caller checks the input length against the modulus and
// gives an output of at least ModulusBytes().
enum class KitRSAOperation {
    PublicEncrypt,  // block type 2, random padding
    PrivateDecrypt, // block type 2
    PublicRecover,  // block type 1: the contents of a signature block
    PrivateSign,    // block type 1 (0xFF padding) over the given bytes
};

KitStatus KitRSA(const KitKey& key, KitRSAOperation op, ByteRange in, uint8_t* out, size_t outCap,
                 size_t* written);

// DSA with SHA-1 over streamed data; signatures are the DER SEQUENCE of r and s.
class KitDSAStream {
public:
    KitDSAStream(const KitDSAStream&) = delete;
    KitDSAStream& operator=(const KitDSAStream&) = delete;

    KitStatus Init(const KitKey& key);
    KitStatus Update(ByteRange data);

protected:
    explicit KitDSAStream(bool verify) : verify_(verify) {}
    ~KitDSAStream();

    EVP_MD_CTX* ctx_ = nullptr;

private:
    bool verify_;
};

class KitDSASigner : public KitDSAStream {
public:
    KitDSASigner() : KitDSAStream(false) {}
    // The signature, as long as the key's subprime needs.
    KitStatus Final(std::vector<uint8_t>& signature);
};

class KitDSAVerifier : public KitDSAStream {
public:
    KitDSAVerifier() : KitDSAStream(true) {}
    // kKitOK when the signature verifies; kKitVerifyFailed when it does not, including a
    // signature that is not a DER SEQUENCE of two INTEGERs; anything else is a failure.
    KitStatus Final(ByteRange signature);
};

} // namespace HxCrypt::BSafe
