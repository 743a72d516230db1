// PKCS#8 PrivateKeyInfo and EncryptedPrivateKeyInfo, encoded and decoded over the accessors of
// an implementing class.
#pragma once
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>

namespace HxCrypt {
class ICodec;
}

namespace PKCS8 {

// SEQUENCE { version INTEGER (0), privateKeyAlgorithm AlgorithmIdentifier,
//            privateKey OCTET STRING, attributes [0] IMPLICIT SET OF Attribute OPTIONAL }
class IPrivateKeyInfo {
public:
    // Code 0x2100000b on failure.
    virtual BER::CEncoderRef encode();
    // Code 0x2100000c on failure.
    virtual void decode(BER::CDecoder& reader);
    virtual ~IPrivateKeyInfo() = default;

    virtual uint32_t getVersion() const { return 0; }
    // Accepts only 0 (0x21000003 otherwise).
    virtual void setVersion(uint32_t version);
    virtual HxCrypt::ICodec& privateKeyAlgorithm() = 0;
    virtual HxUtil::CMemBlob privateKey() const = 0;
    virtual void setPrivateKey(const HxUtil::IConstMem& key) = 0;
    // Encodes and decodes the SET OF Attribute with its universal tag.
    virtual HxCrypt::ICodec& attributes() = 0;
};

// SEQUENCE { encryptionAlgorithm AlgorithmIdentifier, encryptedData OCTET STRING }
class IEncryptedPrivateKeyInfo {
public:
    // Code 0x2100000b on failure.
    virtual BER::CEncoderRef encode();
    // Code 0x2100000c on failure.
    virtual void decode(BER::CDecoder& reader);
    virtual ~IEncryptedPrivateKeyInfo() = default;

    virtual HxCrypt::ICodec& encryptionAlgorithm() = 0;
    virtual HxUtil::CMemBlob encryptedData() const = 0;
    virtual void setEncryptedData(const HxUtil::IConstMem& data) = 0;
};

} // namespace PKCS8
