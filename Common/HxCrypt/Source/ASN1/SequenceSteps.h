// Small decoder steps shared by the codecs: the test of the next element's tag, and entering
// and leaving a SEQUENCE.
#pragma once
#include <HxCrypt/BER/Decoder.h>

#include <cstdint>

namespace ASN1 {

// Whether an element is left and it has exactly this class, form and number.
inline bool At(const BER::CDecoder& d, uint32_t tagClass, uint32_t form, uint32_t number) {
    if (!d.hasMore()) return false;
    const BER::CDecoder::Record& r = d.currentRecord();
    return r.tagClass == tagClass && r.form == form && r.number == number;
}

inline void BeginSequence(BER::CDecoder& d) {
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
}
inline void EndSequence(BER::CDecoder& d) {
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
}

} // namespace ASN1
