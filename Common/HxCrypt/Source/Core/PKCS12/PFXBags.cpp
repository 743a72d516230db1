// Key, shrouded key, certificate and secret bags, and the password time-out value.
#include <HxCrypt/PKCS12/PFXBags.h>

#include "ASN1/CodecGuard.h"
#include "BlobWipe.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/SymmetricCipher.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {
namespace {

constexpr const char* kFile = "PKCS12";

// A decrypted key must at least be PrivateKeyInfo ::= SEQUENCE { INTEGER, AlgorithmIdentifier,
// OCTET STRING, ... } filling the whole plaintext: a wrong password that happens to give valid
// padding is caught here.
void RequirePrivateKeyInfo(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    d.readIntegerBytes();
    d.readEncoded();
    d.readOctetString();
    // Optional trailing fields, such as attributes, are stepped over without being interpreted.
    while (d.hasMore())
        d.readEncoded();
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    if (d.bytesLeft() != 0) throw HxUtil::SimpleException(BER::kDecodeError, kFile, __LINE__);
}

} // namespace

// --- keyBag ---

BER::CEncoderRef PFXKeyBag::encode() const {
    HxUtil::CMemBlob der = key_.getEncoded();
    BER::CEncoderRef out = BER::newEncodedEncoder(der);
    return out;
}

// --- pkcs8ShroudedKeyBag ---

PFXShroudedKeyBag::PFXShroudedKeyBag(const CPrivateKey& key, const CSymmetricKey& password,
                                     const CAlgorithmID& algorithm) {
    HxUtil::CMemBlob plain = key.getEncoded();
    // plain holds the unencrypted key, so it is wiped on both ways out; without the handler a
    // failing encryption would leave it in freed memory.
    try {
        impl_.setEncryptedData(encryptData(algorithm, password, plain));
    } catch (...) {
        WipeBlob(plain);
        throw;
    }
    WipeBlob(plain);
    impl_.setAlgorithm(algorithm);
}

BER::CEncoderRef PFXShroudedKeyBag::encode() const {
    return impl_.encode();
}

void PFXShroudedKeyBag::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    impl_.decode(d);
}

CPrivateKey PFXShroudedKeyBag::decryptKey(const CSymmetricKey& password) const {
    HxUtil::CMemBlob plain = decryptData(impl_.algorithm(), password, impl_.encryptedData());
    try {
        // The structure is checked before CPrivateKey sees the bytes, so a wrong password shows up
        // as a decode error here. The handler wipes the plaintext for a failure in either step.
        RequirePrivateKeyInfo(plain);
        CPrivateKey key(plain);
        WipeBlob(plain);
        return key;
    } catch (...) {
        WipeBlob(plain);
        throw;
    }
}

// Re-encrypts the key under the same algorithm identifier, parameters included, and so only the
// ciphertext has to be taken from the temporary bag. That happens in the last step: a wrong old
// password or a failed encryption throws first and leaves this bag readable with the old password.
void PFXShroudedKeyBag::changePassword(const CSymmetricKey& oldPassword,
                                       const CSymmetricKey& newPassword) {
    CPrivateKey key = decryptKey(oldPassword);
    PFXShroudedKeyBag fresh(key, newPassword, impl_.algorithm());
    impl_.setEncryptedData(fresh.impl_.encryptedData());
}

// --- certBag ---

PFXCertBag::PFXCertBag(const CCert& certificate) {
    impl_.setCertValue(certificate.getEncoded());
}

CCert PFXCertBag::getCert() const {
    return CCert(impl_.getCertValue());
}

// Stores the DER as given without parsing it, so the bag keeps the caller's exact bytes and a
// malformed certificate is not noticed until getCert is called.
PFXCertBag PFXCertBag::fromCertificate(const HxUtil::IConstMem& certificateDer) {
    PFXCertBag bag;
    bag.impl_.setCertValue(certificateDer);
    return bag;
}

void PFXCertBag::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    impl_.decode(d);
}

// --- secretBag ---

PFXSecretBag::PFXSecretBag(const PFXSecretBag& other)
    : HxUtil::CBase(other), ICodec(other), ITVPair(other), type_(other.type_),
      value_(other.value_ ? other.value_->clone() : nullptr) {}

// The value is owned by the bag, so it is cloned and not shared. The clone is made before reset
// frees the old value, and a source without a value leaves this bag without one.
PFXSecretBag& PFXSecretBag::operator=(const PFXSecretBag& other) {
    if (this != &other) {
        type_ = other.type_;
        value_.reset(other.value_ ? other.value_->clone() : nullptr);
    }
    return *this;
}

BER::CEncoderRef PFXSecretBag::encode() const {
    return ASN1::Guarded(PKCS12::kEncodeError, kFile, __LINE__, [&] {
        BER::CEncoderRef value = value_ ? value_->encode() : BER::CEncoderRef();
        if (!value.empty()) value = BER::newExplicitTagger(value, 0, BER::kContext);
        return BER::newFlatSequence({BER::newOIDEncoder(type_), value});
    });
}

void PFXSecretBag::decode(const HxUtil::IConstMem& der) {
    ASN1::Guarded(PKCS12::kDecodeError, kFile, __LINE__, [&] {
        BER::CDecoder d(der);
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        COID type = d.readOID();
        std::unique_ptr<ICodec> value;
        if (d.hasMore()) {
            const auto& next = d.currentRecord();
            // Both forms are read: a value wrapped in an explicit [0] and a bare one. The wrapper
            // is dropped either way, and encode writes [0] again, so a bare value comes back out
            // wrapped.
            if (next.tagClass == BER::kContext && next.number == 0 && next.constructed()) {
                d.beginConstructed(BER::kContext, 0);
                value = std::make_unique<CDumbCodec>(d.readEncoded());
                d.endConstructed(BER::kContext, 0);
            } else {
                value = std::make_unique<CDumbCodec>(d.readEncoded());
            }
        }
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
        // The members change only after the whole sequence has parsed, so a malformed bag leaves
        // the earlier type and value in place.
        type_ = type;
        value_ = std::move(value);
    });
}

// --- password time-out ---

void CQvklinePasswordTimeout::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    HxUtil::CMemBlob contents = d.readIntegerBytes();
    const uint8_t* p = contents.Data();
    uint32_t n = contents.Size(), skip = 0;
    // Zero is the result for every number that does not fit: negative, empty or wider than 32
    // bits. Nothing is thrown for these.
    value_ = 0;
    if (n == 0 || (p[0] & 0x80)) return; // negative
    while (skip < n && p[skip] == 0)
        ++skip;
    // Leading zero bytes do not count towards the width. Contents 00 FF FF FF FF leave four bytes
    // and give 4294967295, 01 2C gives 300, and 01 00 00 00 00 has five significant bytes and
    // stays 0.
    if (n - skip > 4) return;
    for (uint32_t i = skip; i < n; ++i)
        value_ = (value_ << 8) | p[i];
}

} // namespace HxCrypt
