/*
 * Answers questions about a public key and runs the operations that need only its public half: RSA
 * encryption, recovery of an RSA signature block, and verification contexts for RSA and DSA. The
 * key's algorithm identifier picks the path, and back-end keys are made per call from the decoded
 * form. The DER and the decoded form live behind impl_, where setAlgorithmID() changes the decoded
 * form and empties the DER so that getEncoded() builds it anew.
 */
#include <HxCrypt/Keys/PublicKey.h>

#include "BSafe/OperationGuard.h"
#include "CryptRows.h"
#include "PublicKeyImpl.h"
#include "RSAOperation.h"
#include "VerificationContexts.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OID.h>

namespace HxCrypt {

using namespace BSafe;

namespace {

// Maps the key's identifier to a key type, so that a key labelled with a signature algorithm is
// handled by the type behind it. encrypt() and publicKeyDecrypt() compare the unmapped identifier
// and accept rsaEncryption alone.
COID KeyOID(const CPublicKey& key) {
    return signatureOIDToKeyOID(key.getKeyAlgorithmOID());
}

// Size of an INTEGER's contents in bits, without a leading zero octet.
uint32_t IntegerBits(const HxUtil::CMemBlob& contents) {
    // Counts whole octets: 129 octets with a leading zero give 1032 - 8 = 1024, whatever the top
    // bits of the next octet are.
    uint32_t bits = contents.Size() * 8;
    if (contents.Size() != 0 && static_cast<const uint8_t*>(contents.Data())[0] == 0) bits -= 8;
    return bits;
}

// The bit length of a non-negative INTEGER's value: a 1023-bit modulus is 1023 bits.
uint32_t ValueBits(const HxUtil::CMemBlob& contents) {
    // Skips zero octets, then takes off the zero bits at the top of the first non-zero one. For 01
    // 00 01 that is 24 - 7 = 17. Zero and empty contents give 0, which also keeps the shift loop
    // from running on a zero octet.
    const auto* bytes = static_cast<const uint8_t*>(contents.Data());
    uint32_t i = 0;
    while (i < contents.Size() && bytes[i] == 0)
        ++i;
    if (i == contents.Size()) return 0;
    uint32_t bits = (contents.Size() - i) * 8;
    for (uint8_t top = bytes[i]; !(top & 0x80); top = static_cast<uint8_t>(top << 1))
        --bits;
    return bits;
}

} // namespace

CPublicKey::CPublicKey(const HxUtil::IConstMem& subjectPublicKeyInfo)
    : impl_(HxUtil::HostNew<CPublicKeyImpl>(subjectPublicKeyInfo)) {}

CPublicKey::CPublicKey(const CPublicKey& other)
    : HxUtil::CBase(), IPublicKey(), impl_(HxUtil::HostNew<CPublicKeyImpl>(*other.impl_)) {}

CPublicKey& CPublicKey::operator=(const CPublicKey& other) {
    if (this != &other) {
        CPublicKey copy(other);
        swap(copy);
    }
    return *this;
}

CPublicKey::~CPublicKey() = default;

void CPublicKey::swap(CPublicKey& other) {
    std::swap(impl_, other.impl_);
}

HxUtil::CMemBlob CPublicKey::getEncoded() const {
    return impl_->der();
}

CAlgorithmID CPublicKey::getAlgorithmID() const {
    return impl_->decodedForm().algorithm;
}

COID CPublicKey::getKeyAlgorithmOID() const {
    return AlgorithmOID(getAlgorithmID());
}

void CPublicKey::setAlgorithmID(const CAlgorithmID& algorithm) {
    // Decoding has to come before the clearing, since decodedForm() may still need `encoded` to
    // read the key bits from.
    impl_->decodedForm().algorithm = algorithm;
    impl_->encoded.Clear();
}

uint32_t CPublicKey::getKeySizeInBits() const {
    const BER::CBitString& bits = impl_->decodedForm().subjectPublicKey;
    // The length of the whole bit string is the answer for other key types, for an empty key, and
    // where the expected INTEGER is not found.
    uint32_t size = bits.bitLength();
    COID oid = KeyOID(*this);
    if (bits.empty()) return size;
    if (oid.is(OIDRow::kRsaEncryption)) {
        // RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }
        BER::CDecoder reader(bits.bytes());
        reader.beginConstructed(BER::kUniversal, BER::kTagSequence);
        if (reader.hasMore() && reader.currentRecord().tagClass == BER::kUniversal &&
            reader.currentRecord().number == BER::kTagInteger)
            size = ValueBits(reader.readIntegerBytes());
    } else if (oid.is(OIDRow::kIdDsa) || oid.is(OIDRow::kDsa)) {
        // A DSA key is a bare INTEGER with no SEQUENCE around it, so the size is that of the
        // public value.
        BER::CDecoder reader(bits.bytes());
        if (reader.currentRecord().tagClass == BER::kUniversal &&
            reader.currentRecord().number == BER::kTagInteger)
            size = IntegerBits(reader.readIntegerBytes());
    }
    return size;
}

HxUtil::CMemBlob CPublicKey::computeKeyIdentifier(const CAlgorithmID& digestAlgorithm) const {
    CDigestContext digest(digestAlgorithm);
    // Digests the bytes of the key's bit string, not the whole SubjectPublicKeyInfo.
    // OCSPCertID::create uses this for the issuer key hash.
    digest.update(impl_->decodedForm().subjectPublicKey.bytes());
    return digest.final();
}

HxUtil::CMemBlob CPublicKey::encrypt(const HxUtil::IConstMem& bytes) {
    return GuardOperation(0x21000013, __LINE__, HxUtil::CMemBlob(), [&] {
        RequireLayer(getKeyAlgorithmOID().is(OIDRow::kRsaEncryption), 0x22000005, __LINE__);
        KitKey kit = MakeKitPublicKey(*this);
        return RunRSA(kit, false, RSADirection::Encrypt, bytes);
    });
}

std::unique_ptr<IPublicKeyVerificationContext>
CPublicKey::createVerificationContext(const CAlgorithmID& algorithm) {
    using Result = std::unique_ptr<IPublicKeyVerificationContext>;
    return GuardOperation(0x21000012, __LINE__, Result(), [&]() -> Result {
        COID oid = KeyOID(*this);
        // The RSA context takes the algorithm, which sets its digest; the DSA context needs none
        // because its digest is fixed.
        if (oid.is(OIDRow::kRsaEncryption))
            return std::make_unique<RSAVerificationContext>(MakeKitPublicKey(*this), algorithm);
        if (oid.is(OIDRow::kIdDsa) || oid.is(OIDRow::kDsa)) {
            // The kit checks DSA over SHA-1 only: a signature made with another digest cannot
            // be judged here, which is not the same as a signature that does not verify.
            RequireLayer(DSAVerificationContext::Offers(algorithm), 0x22000005, __LINE__);
            return std::make_unique<DSAVerificationContext>(MakeKitPublicKey(*this));
        }
        ThrowLayer(0x22000005, __LINE__);
    });
}

// Returns the block recovered from the signature and compares it with nothing;
// RSAVerificationContext::final() is where a block is matched against a computed digest.
HxUtil::CMemBlob publicKeyDecrypt(const CPublicKey& key, const HxUtil::IConstMem& signature) {
    return GuardOperation(0x21000014, __LINE__, HxUtil::CMemBlob(), [&] {
        RequireLayer(key.getKeyAlgorithmOID().is(OIDRow::kRsaEncryption), 0x22000005, __LINE__);
        KitKey kit = MakeKitPublicKey(key);
        return RunRSA(kit, false, RSADirection::Decrypt, signature);
    });
}

} // namespace HxCrypt
