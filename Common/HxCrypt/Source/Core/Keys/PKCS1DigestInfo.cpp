/*
 * Writes and reads the PKCS #1 DigestInfo, a sequence of the digest algorithm and the digest
 * octets, through the accessors of the object that implements the interface. Both directions run
 * inside ASN1::Guarded with their own error code and position.
 */
#include <HxCrypt/PKCS1/DigestInfo.h>

#include "ASN1/CodecGuard.h"

#include <HxCrypt/Algorithms/DERValue.h>
#include <HxUtil/Exception.h>

namespace PKCS1 {
namespace {
constexpr const char* kFile = "PKCS1";
// The positions the codecs report, as the error details name them.
constexpr int kEncodeLine = 46, kDecodeLine = 69, kTrailingLine = 65;
}

BER::CEncoderRef IDigestInfo::encode() {
    return ASN1::Guarded(0x21000006, kFile, kEncodeLine, [&] {
        BER::CSequenceEncoder sequence;
        BER::newSequenceEncoder(sequence);
        BER::addToConstructed(sequence, digestAlgorithm().encode());
        BER::addToConstructed(sequence, BER::newOctetStringEncoder(digest()));
        BER::CEncoderRef out;
        BER::flattenEncoder(out, sequence);
        return out;
    });
}

// Works directly on the object: the algorithm is decoded before the digest is read, so a failure
// in between can leave the new algorithm beside the old digest. With strict set, bytes left after
// the digest are an error, tested before the sequence is closed.
void IDigestInfo::decode(BER::CDecoder& reader, bool strict) {
    ASN1::Guarded(0x21000007, kFile, kDecodeLine, [&] {
        reader.beginConstructed(BER::kUniversal, BER::kTagSequence);
        digestAlgorithm().decode(reader.readEncoded());
        setDigest(reader.readOctetString());
        // A signature block holds the DigestInfo and nothing else.
        if (strict && reader.bytesLeft() != 0)
            throw HxUtil::SimpleException(0x22000019, kFile, kTrailingLine);
        reader.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

} // namespace PKCS1
