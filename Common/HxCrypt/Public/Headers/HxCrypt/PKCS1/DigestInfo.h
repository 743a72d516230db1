// PKCS#1 DigestInfo ::= SEQUENCE { digestAlgorithm AlgorithmIdentifier, digest OCTET STRING },
// encoded and decoded over the accessors of an implementing class.
#pragma once
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxUtil/MemBlob.h>

namespace HxCrypt {
class ICodec;
}

namespace PKCS1 {

class IDigestInfo {
public:
    // The flattened SEQUENCE (code 0x21000006 on failure).
    virtual BER::CEncoderRef encode();
    // Reads one DigestInfo (code 0x21000007 on failure).  strict: nothing may follow the
    // DigestInfo in the reader's input (0x22000019).
    virtual void decode(BER::CDecoder& reader, bool strict);
    virtual ~IDigestInfo() = default;

    virtual HxCrypt::ICodec& digestAlgorithm() = 0;
    virtual HxUtil::CMemBlob digest() const = 0;
    virtual void setDigest(const HxUtil::IConstMem& digest) = 0;
};

} // namespace PKCS1
