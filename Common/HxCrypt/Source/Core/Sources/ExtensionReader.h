// Small reader steps shared by the extension and attribute value readers.
#pragma once
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/CodecSequenceOf.h>

namespace HxCrypt::reader {

// Whether an element is left and it has exactly this class, form and number.
inline bool At(const BER::CDecoder& d, uint32_t tagClass, uint32_t form, uint32_t number) {
    if (!d.hasMore()) return false;
    const auto& r = d.currentRecord();
    return r.tagClass == tagClass && r.form == form && r.number == number;
}

inline void BeginSequence(BER::CDecoder& d) {
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
}
inline void EndSequence(BER::CDecoder& d) {
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
}

// One INTEGER that fits 32 signed bits (0x21000003 otherwise).
inline int32_t ReadInt32(BER::CDecoder& d) {
    return CInt32Codec(d.readEncoded()).value();
}

} // namespace HxCrypt::reader
