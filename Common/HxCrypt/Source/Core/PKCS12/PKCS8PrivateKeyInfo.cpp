/*
 * Encodes and decodes the two PKCS#8 structures, the plain private key and the encrypted one. The
 * code reaches the data through the interfaces' own accessors and setters, so it holds no state
 * itself. Both encoders share a helper for the algorithm and octet string they have in common, and
 * the plain key adds a version before and optional attributes after.
 */
#include <HxCrypt/PKCS8/PrivateKeyInfo.h>

#include "ASN1/CodecGuard.h"

#include <HxCrypt/Algorithms/DERValue.h>
#include <HxUtil/Exception.h>

namespace PKCS8 {
namespace {

constexpr const char* kFile = "PKCS8";
// The positions the codecs report, as the error details name them.
constexpr int kVersionLine = 36, kKeyEncodeLine = 66, kKeyDecodeLine = 94,
              kEncryptedEncodeLine = 112, kEncryptedDecodeLine = 130;

// SEQUENCE { algorithm, OCTET STRING } shared by both structures; `extra` adds what follows.
template <class Extra>
BER::CEncoderRef EncodeAlgorithmAndOctets(HxCrypt::ICodec& algorithm,
                                          const HxUtil::CMemBlob& octets,
                                          BER::CSequenceEncoder& sequence, Extra&& extra) {
    // The caller has already opened the sequence and may have put elements in it, so this must
    // follow whatever belongs in front, such as the version.
    BER::addToConstructed(sequence, algorithm.encode());
    BER::addToConstructed(sequence, BER::newOctetStringEncoder(octets));
    extra(sequence);
    BER::CEncoderRef out;
    BER::flattenEncoder(out, sequence);
    return out;
}

} // namespace

// Version 0 is the one accepted value. decode() passes the number it read through here, so another
// version fails before the key is read.
void IPrivateKeyInfo::setVersion(uint32_t version) {
    if (version != 0) throw HxUtil::SimpleException(0x21000003, kFile, kVersionLine);
}

BER::CEncoderRef IPrivateKeyInfo::encode() {
    return ASN1::Guarded(0x2100000b, kFile, kKeyEncodeLine, [&] {
        BER::CSequenceEncoder sequence;
        BER::newSequenceEncoder(sequence);
        BER::addToConstructed(sequence, BER::newIntegerEncoder(getVersion()));
        return EncodeAlgorithmAndOctets(
            privateKeyAlgorithm(), privateKey(), sequence, [&](BER::CSequenceEncoder& s) {
                BER::CEncoderRef set = attributes().encode();
                // An empty attribute set is left out entirely. Otherwise the implicit tag replaces
                // the SET tag, so the element starts with A0 instead of 31.
                if (BER::contentLength(set) != 0)
                    BER::addToConstructed(s, BER::newImplicitTagger(set, 0, BER::kContext));
            });
    });
}

// Elements go to the object as they are read, in the order encode() writes them, so a late failure
// can come after earlier fields were set.
void IPrivateKeyInfo::decode(BER::CDecoder& reader) {
    ASN1::Guarded(0x2100000c, kFile, kKeyDecodeLine, [&] {
        reader.beginConstructed(BER::kUniversal, BER::kTagSequence);
        setVersion(reader.readInteger());
        privateKeyAlgorithm().decode(reader.readEncoded());
        setPrivateKey(reader.readOctetString());
        // hasMore() comes first because the attributes are optional and there may be no current
        // record to look at.
        if (reader.hasMore() && reader.currentRecord().number == 0) {
            // Undoes the implicit tagging of encode(): the element is read as a universal SET,
            // which is what the attribute decoder expects.
            reader.implicitTag(BER::kContext, 0, BER::kUniversal, BER::kTagSet);
            attributes().decode(reader.readEncoded());
        }
        reader.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

BER::CEncoderRef IEncryptedPrivateKeyInfo::encode() {
    return ASN1::Guarded(0x2100000b, kFile, kEncryptedEncodeLine, [&] {
        BER::CSequenceEncoder sequence;
        BER::newSequenceEncoder(sequence);
        // Nothing follows the octet string in this structure, so the extra step is empty.
        return EncodeAlgorithmAndOctets(encryptionAlgorithm(), encryptedData(), sequence,
                                        [](BER::CSequenceEncoder&) {});
    });
}

void IEncryptedPrivateKeyInfo::decode(BER::CDecoder& reader) {
    ASN1::Guarded(0x2100000c, kFile, kEncryptedDecodeLine, [&] {
        reader.beginConstructed(BER::kUniversal, BER::kTagSequence);
        // There is no version element here; the algorithm comes first.
        encryptionAlgorithm().decode(reader.readEncoded());
        setEncryptedData(reader.readOctetString());
        reader.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

} // namespace PKCS8
