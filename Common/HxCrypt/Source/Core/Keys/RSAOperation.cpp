/*
 * Turns the library's public and private keys into back-end keys and runs the RSA operation on
 * them. RSA public keys are handed over as modulus and exponent, DSA public keys as a rebuilt
 * SubjectPublicKeyInfo, and private keys as a PrivateKeyInfo written by hand into wiped buffers.
 * RunRSA checks lengths against the modulus and picks one of four kit operations from the key half
 * and the direction.
 */
#include "RSAOperation.h"

#include "BSafe/OperationGuard.h"
#include "BSafe/SecureBuffer.h"
#include "BlobWipe.h"
#include "CryptRows.h"
#include "PrivateKeyImpl.h"
#include "PublicKeyImpl.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxCrypt/Keys/PublicKey.h>

#include <cstring>

namespace HxCrypt {

using namespace BSafe;

namespace {

// A view without ownership: the blob behind it must live until the kit call returns.
ByteRange Range(const HxUtil::IConstMem& m) {
    return {static_cast<const uint8_t*>(m.Data()), m.Size()};
}

HxUtil::CMemBlob Flatten(BER::CSequenceEncoder& sequence) {
    BER::CEncoderRef out;
    BER::flattenEncoder(out, sequence);
    return BER::encodeToBlob(out);
}

// Appends a DER header (tag and definite length).
void AppendHeader(SecureBuffer& out, size_t& at, uint8_t tag, size_t length) {
    // Lengths under 128 take one octet. Longer ones take a count octet and then the length, high
    // octet first: 300 becomes 82 01 2C.
    out[at++] = tag;
    if (length < 0x80) {
        out[at++] = uint8_t(length);
        return;
    }
    int n = 0;
    for (size_t v = length; v != 0; v >>= 8)
        ++n;
    out[at++] = uint8_t(0x80 | n);
    for (int i = n - 1; i >= 0; --i)
        out[at++] = uint8_t(length >> (8 * i));
}

// Must agree with AppendHeader, because the buffers are sized from it and do not grow: 127 gives
// 2, 200 gives 3, 300 gives 4.
size_t HeaderSize(size_t length) {
    if (length < 0x80) return 2;
    size_t n = 2;
    for (size_t v = length; v != 0; v >>= 8)
        ++n;
    return n;
}

} // namespace

KitKey MakeKitPublicKey(const CPublicKey& key) {
    const CPublicKeyImpl::Decoded& decoded = key.impl().decodedForm();
    KitKey kit;
    if (signatureOIDToKeyOID(AlgorithmOID(decoded.algorithm)).is(OIDRow::kRsaEncryption)) {
        BER::CDecoder reader(decoded.subjectPublicKey.bytes());
        reader.beginConstructed(BER::kUniversal, BER::kTagSequence);
        HxUtil::CMemBlob modulus = reader.readIntegerBytes();
        HxUtil::CMemBlob exponent = reader.readIntegerBytes();
        reader.endConstructed(BER::kUniversal, BER::kTagSequence);
        CheckKit(kit.SetRSAPublic(Range(modulus), Range(exponent)), __LINE__);
        return kit;
    }
    HxUtil::CMemBlob parameters = AlgorithmParameters(decoded.algorithm);
    // An encoded NULL is the two octets 05 00. It counts as missing parameters, since a DSA key
    // cannot be used without its domain parameters.
    const bool null =
        parameters.Size() == 2 && static_cast<const uint8_t*>(parameters.Data())[0] == 5;
    RequireLayer(parameters.Size() != 0 && !null, 0x2200000b, __LINE__);
    // The back end reads DSA keys under id-dsa whichever DSA identifier labels them.
    BER::CSequenceEncoder sequence;
    BER::newSequenceEncoder(sequence);
    BER::addToConstructed(sequence, MakeAlgorithm(OIDRow::kIdDsa, parameters).encode());
    BER::addToConstructed(sequence, BER::newBitStringEncoder(decoded.subjectPublicKey));
    HxUtil::CMemBlob der = Flatten(sequence);
    CheckKit(kit.SetSubjectPublicKeyInfo(Range(der)), __LINE__);
    return kit;
}

KitKey MakeKitPrivateKey(const CPrivateKey& key) {
    // SEQUENCE { version 0, algorithm, OCTET STRING key }: the attributes are left out, and
    // the plain key bytes live only in wiped buffers.
    PrivKeyDecodedInfo& decoded = key.impl().decodedForm();
    HxUtil::CMemBlob algorithm = EncodeAlgorithm(decoded.algorithm);
    SecureBuffer keyBytes;
    {
        // The unmasked blob is wiped as soon as its bytes are in the SecureBuffer, before the DER
        // is put together.
        HxUtil::CMemBlob plain = decoded.key.getData();
        keyBytes = SecureBuffer(static_cast<const uint8_t*>(plain.Data()), plain.Size());
        WipeBlob(plain);
    }
    // The 3 is the version, 02 01 00. With a 15-byte algorithm and a 1190-byte key the body is 3 +
    // 15 + 4 + 1190 = 1212 bytes and the whole DER 1216. A field added below has to be counted
    // here as well.
    const size_t body = 3 + algorithm.Size() + HeaderSize(keyBytes.size()) + keyBytes.size();
    SecureBuffer der(HeaderSize(body) + body);
    size_t at = 0;
    AppendHeader(der, at, 0x30, body);
    AppendHeader(der, at, 0x02, 1);
    der[at++] = 0;
    std::memcpy(der.data() + at, algorithm.Data(), algorithm.Size());
    at += algorithm.Size();
    AppendHeader(der, at, 0x04, keyBytes.size());
    if (!keyBytes.empty()) std::memcpy(der.data() + at, keyBytes.data(), keyBytes.size());
    KitKey kit;
    CheckKit(kit.SetPrivateKeyInfo({der.data(), der.size()}), __LINE__);
    return kit;
}

HxUtil::CMemBlob RunRSA(const KitKey& key, bool privateKey, RSADirection direction,
                        const HxUtil::IConstMem& bytes) {
    // Tested before the empty case, so zero bytes with a null pointer fail, while zero bytes with
    // storage return an empty blob.
    RequireLayer(bytes.Data() != nullptr && !key.Empty(), 0x10000009, __LINE__);
    if (bytes.Size() == 0) return HxUtil::CMemBlob();
    const size_t k = key.ModulusBytes();
    SecureBuffer input;
    if (direction == RSADirection::Encrypt) {
        // PKCS#1 v1.5 padding takes at least 11 bytes: with a 128-byte modulus 117 bytes fit and
        // 118 are refused.
        RequireLayer(bytes.Size() + 11 <= k, 0x22000009, __LINE__);
        input = SecureBuffer(static_cast<const uint8_t*>(bytes.Data()), bytes.Size());
    } else {
        RequireLayer(bytes.Size() <= k, 0x22000009, __LINE__);
        input = SecureBuffer(k);
        // Right-aligned, which keeps the number's value: 127 bytes under a 128-byte modulus start
        // at offset 1.
        std::memcpy(input.data() + (k - bytes.Size()), bytes.Data(), bytes.Size());
    }
    // Encrypting with the private half is signing, and decrypting with the public half is
    // signature recovery.
    KitRSAOperation op;
    if (direction == RSADirection::Encrypt)
        op = privateKey ? KitRSAOperation::PrivateSign : KitRSAOperation::PublicEncrypt;
    else
        op = privateKey ? KitRSAOperation::PrivateDecrypt : KitRSAOperation::PublicRecover;
    SecureBuffer out(k);
    size_t written = 0;
    CheckKit(KitRSA(key, op, {input.data(), input.size()}, out.data(), out.size(), &written),
             __LINE__);
    // Only `written` bytes are returned, as removing the padding leaves fewer than k.
    return HxUtil::CMemBlob(out.data(), uint32_t(written));
}

} // namespace HxCrypt
