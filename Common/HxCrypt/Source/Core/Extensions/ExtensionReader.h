// Small reader steps shared by the extension and attribute value readers.
#pragma once
#include "ASN1/SequenceSteps.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/Extensions/CodecSequenceOf.h>

namespace HxCrypt::reader {

using ASN1::At;
using ASN1::BeginSequence;
using ASN1::EndSequence;

// One INTEGER that fits 32 signed bits (0x21000003 otherwise).
inline int32_t ReadInt32(BER::CDecoder& d) {
    return CInt32Codec(d.readEncoded()).value();
}

} // namespace HxCrypt::reader
