// Any one DER value, kept as its encoding.
#pragma once
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>

namespace ASN1 {

class IAnything {
public:
    virtual BER::CEncoderRef encode() const = 0;
    virtual void decode(BER::CDecoder& decoder) = 0;
    virtual ~IAnything() = default;
};

} // namespace ASN1
