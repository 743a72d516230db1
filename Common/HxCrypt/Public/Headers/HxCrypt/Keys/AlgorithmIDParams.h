// Parameters of algorithm identifiers, one class per family; each concrete class names the
// row of the well-known table its algorithm is (kRow).
#pragma once
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Base.h>

#include <cstdint>

namespace HxCrypt {

// Random bytes, as the parameter codecs reach them: the crypto back end's generator, or the
// source installed with SetRandomSource (null restores the back end's).
using RandomFillProc = void (*)(uint8_t* out, uint32_t count);
void SetRandomSource(RandomFillProc fill);
// Makes buffer unique and fills all its bytes.
void RandomBlob(HxUtil::CMemBlob& buffer);
HxUtil::CMemBlob RandomBlob(uint32_t count);

// Gives a parameters family its binding and its clone.
template <class Self, class Base, uint32_t Row> class BoundTo : public Base {
public:
    static constexpr uint32_t kRow = Row;
    using Base::Base;
    ICodec* clone() const override { return new Self(static_cast<const Self&>(*this)); }
};

// --- NULL parameters ---

class NullParams : public HxUtil::CBase, public ICodec {
public:
    NullParams() = default;
    explicit NullParams(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newNullEncoder(); }
    void decode(const HxUtil::IConstMem& der) override;
};

class CNullParams : public NullParams {
public:
    using NullParams::NullParams;
    ICodec* clone() const override { return new CNullParams(*this); }
};

#define HXCRYPT_NULL_PARAMS(Name, Row)                                                             \
    class Name : public BoundTo<Name, NullParams, Row> {                                           \
    public:                                                                                        \
        using BoundTo::BoundTo;                                                                    \
    }
HXCRYPT_NULL_PARAMS(MD2Params, OIDRow::kMd2);
HXCRYPT_NULL_PARAMS(MD4Params, OIDRow::kMd4);
HXCRYPT_NULL_PARAMS(MD5Params, OIDRow::kMd5);
HXCRYPT_NULL_PARAMS(SHA1Params, OIDRow::kSha1);
HXCRYPT_NULL_PARAMS(SHA256Params, OIDRow::kSha256);
HXCRYPT_NULL_PARAMS(SHA384Params, OIDRow::kSha384);
HXCRYPT_NULL_PARAMS(SHA512Params, OIDRow::kSha512);
HXCRYPT_NULL_PARAMS(RIPEMD160Params, OIDRow::kRipemd160);
HXCRYPT_NULL_PARAMS(RSAParams, OIDRow::kRsaEncryption);
HXCRYPT_NULL_PARAMS(SHA1WithRSAParams, OIDRow::kSha1WithRSAEncryption);
HXCRYPT_NULL_PARAMS(RC4Params, OIDRow::kRc4);
// The plug-in's own password scheme; the protected data carries its salt.
HXCRYPT_NULL_PARAMS(QvklinePasswordParams, OIDRow::kPrivateArc_1_1_1);
#undef HXCRYPT_NULL_PARAMS

// --- an IV of N bytes as an OCTET STRING ---

template <uint32_t N> class IVParams : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kIVLength = N;
    // N random bytes.
    IVParams() : iv_(RandomBlob(N)) {}
    // raw: bytes are the IV as given; otherwise the DER of an OCTET STRING of N bytes.
    explicit IVParams(const HxUtil::IConstMem& bytes, bool raw = false);
    BER::CEncoderRef encode() const override { return BER::newOctetStringEncoder(iv_); }
    void decode(const HxUtil::IConstMem& der) override;

    const HxUtil::CMemBlob& iv() const { return iv_; }

private:
    HxUtil::CMemBlob iv_;
};

extern template class IVParams<8>;
extern template class IVParams<16>;

class TripleDESParams : public BoundTo<TripleDESParams, IVParams<8>, OIDRow::kDesEde3Cbc> {
public:
    using BoundTo::BoundTo;
};
class AES128CBCParams : public BoundTo<AES128CBCParams, IVParams<16>, OIDRow::kAes128CBC> {
public:
    using BoundTo::BoundTo;
};
class AES256CBCParams : public BoundTo<AES256CBCParams, IVParams<16>, OIDRow::kAes256CBC> {
public:
    using BoundTo::BoundTo;
};

// --- RC2-CBC: SEQUENCE { INTEGER version, OCTET STRING iv } ---

class RC2Params : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kRc2CBC;
    RC2Params(const HxUtil::IConstMem& iv, uint32_t effectiveKeyBits)
        : effectiveKeyBits_(effectiveKeyBits), iv_(iv, 64) {}
    explicit RC2Params(const HxUtil::IConstMem& der);
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new RC2Params(*this); }

    uint32_t effectiveKeyBits() const { return effectiveKeyBits_; }
    const HxUtil::CMemBlob& iv() const { return iv_; }

    // The RFC 2268 parameter version of a key size, and back.
    static uint32_t versionOf(uint32_t effectiveKeyBits);
    static uint32_t keyBitsOf(uint32_t version);

private:
    uint32_t effectiveKeyBits_ = 0;
    HxUtil::CMemBlob iv_;
};

// --- password-based encryption: SEQUENCE { OCTET STRING salt, INTEGER iterations } ---

class BasePBEParams : public HxUtil::CBase, public ICodec {
public:
    // saltLength random salt bytes.
    BasePBEParams(uint32_t saltLength, int32_t iterations);
    BasePBEParams(const HxUtil::IConstMem& salt, int32_t iterations)
        : salt_(salt, 64), iterations_(iterations) {}
    explicit BasePBEParams(const HxUtil::IConstMem& der);
    BER::CEncoderRef encode() const override;

    const HxUtil::CMemBlob& salt() const { return salt_; }
    int32_t iterations() const { return iterations_; }

protected:
    void swap(BasePBEParams& other);

private:
    HxUtil::CMemBlob salt_;
    int32_t iterations_ = 0;
};

class PKCS5PBEParams : public BasePBEParams {
public:
    PKCS5PBEParams(const HxUtil::IConstMem& salt, int32_t iterations)
        : BasePBEParams(salt, iterations) {}
    // Requires an 8-byte salt.
    explicit PKCS5PBEParams(const HxUtil::IConstMem& der);
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new PKCS5PBEParams(*this); }
};

class PKCS12PBEParams : public BasePBEParams {
public:
    // 20 random salt bytes and 1024 iterations.
    PKCS12PBEParams() : BasePBEParams(20u, 1024) {}
    PKCS12PBEParams(const HxUtil::IConstMem& salt, int32_t iterations)
        : BasePBEParams(salt, iterations) {}
    explicit PKCS12PBEParams(const HxUtil::IConstMem& der) : BasePBEParams(der) {}
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new PKCS12PBEParams(*this); }
};

#define HXCRYPT_PBE_PARAMS(Name, Base, Row)                                                        \
    class Name : public BoundTo<Name, Base, Row> {                                                 \
    public:                                                                                        \
        using BoundTo::BoundTo;                                                                    \
        void decode(const HxUtil::IConstMem& der) override {                                       \
            Name fresh(der);                                                                       \
            swap(fresh);                                                                           \
        }                                                                                          \
    }
HXCRYPT_PBE_PARAMS(PBEWithMD5AndDESParams, PKCS5PBEParams, OIDRow::kPbeWithMD5AndDESCBC);
HXCRYPT_PBE_PARAMS(PBEWithSHAAnd128BitRC4Params, PKCS12PBEParams, OIDRow::kPbeWithSHAAnd128BitRC4);
HXCRYPT_PBE_PARAMS(PBEWithSHAAnd40BitRC4Params, PKCS12PBEParams, OIDRow::kPbeWithSHAAnd40BitRC4);
HXCRYPT_PBE_PARAMS(PBEWithSHAAnd3KeyTripleDESParams, PKCS12PBEParams,
                   OIDRow::kPbeWithSHAAnd3KeyTripleDESCBC);
HXCRYPT_PBE_PARAMS(PBEWithSHAAnd128BitRC2Params, PKCS12PBEParams,
                   OIDRow::kPbeWithSHAAnd128BitRC2CBC);
HXCRYPT_PBE_PARAMS(PBEWithSHAAnd40BitRC2Params, PKCS12PBEParams, OIDRow::kPbewithSHAAnd40BitRC2CBC);
#undef HXCRYPT_PBE_PARAMS

// --- DSA: the domain parameters kept as their complete DER, or none ---

class DSAParams : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kIdDsa;
    DSAParams() = default;
    explicit DSAParams(const HxUtil::IConstMem& der) : encoded_(der, 64) {}
    BER::CEncoderRef encode() const override { return BER::newEncodedEncoder(encoded_); }
    void decode(const HxUtil::IConstMem& der) override { encoded_ = HxUtil::CMemBlob(der, 64); }
    ICodec* clone() const override { return new DSAParams(*this); }

    const HxUtil::CMemBlob& encoded() const { return encoded_; }

private:
    HxUtil::CMemBlob encoded_;
};

} // namespace HxCrypt
