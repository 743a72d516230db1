// The interface of every value with a DER form, and the codec that keeps any value as its
// raw DER until code that knows its type asks for it.
#pragma once
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxUtil/MemBlob.h>

namespace HxCrypt {

class ICodec {
public:
    virtual BER::CEncoderRef encode() const = 0;
    // Replaces the value by the one read from a complete DER encoding.
    virtual void decode(const HxUtil::IConstMem& der) = 0;
    // A new heap copy owned by the caller.
    virtual ICodec* clone() const = 0;
    virtual ~ICodec() = default;

    // Reads one element from a reader positioned at it.
    void decodeFrom(BER::CDecoder& decoder) { decode(decoder.readEncoded()); }
};

class CDumbCodec : public ICodec {
public:
    CDumbCodec() = default;
    explicit CDumbCodec(const HxUtil::IConstMem& der) : der_(der, 64) {}

    BER::CEncoderRef encode() const override { return BER::newEncodedEncoder(der_); }
    void decode(const HxUtil::IConstMem& der) override { der_ = HxUtil::CMemBlob(der, 64); }
    CDumbCodec* clone() const override { return new CDumbCodec(*this); }

    const HxUtil::CMemBlob& bytes() const { return der_; }

private:
    HxUtil::CMemBlob der_;
};

// The DER of a value, through its own encoder.
HxUtil::CMemBlob EncodeToBlob(const ICodec& value);

// Whether the value's encoding is exactly these bytes.
bool encodingEquals(const ICodec& value, const HxUtil::IConstMem& der);
inline bool encodingEquals(const HxUtil::IConstMem& der, const ICodec& value) {
    return encodingEquals(value, der);
}

} // namespace HxCrypt
