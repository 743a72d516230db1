// Pieces shared by the X.509 structure codecs.
#pragma once
#include <HxCrypt/BER/Encoder.h>

#include <initializer_list>

namespace X509 {

constexpr const char* kCodecFile = "X509";

inline BER::CEncoderRef Sequence(std::initializer_list<BER::CEncoderRef> children) {
    return BER::newFlatSequence(children);
}

} // namespace X509
