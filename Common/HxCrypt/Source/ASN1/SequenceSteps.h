// Entering and leaving a SEQUENCE, for the OCSP and time-stamp codecs.
#pragma once
#include <HxCrypt/BER/Decoder.h>

namespace ASN1 {

inline void EnterSequence(BER::CDecoder& d) {
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
}
inline void LeaveSequence(BER::CDecoder& d) {
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
}

} // namespace ASN1
