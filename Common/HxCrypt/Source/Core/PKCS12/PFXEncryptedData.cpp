/*
 * Holds one password-encrypted content, either as the ciphertext that was read or as plaintext
 * together with the password that will encrypt it again. After decode only the ciphertext is
 * there, and decrypt must succeed before getPlaintext can hand the content out. encode prefers the
 * plaintext, so changes made through getPlaintext are encrypted on writing, while content that was
 * not decrypted goes out with its stored ciphertext.
 */
#include <HxCrypt/PKCS12/PFXEncryptedData.h>

#include "ASN1/CodecGuard.h"
#include "BlobWipe.h"

#include <HxCrypt/PKCS12/PFXBags.h>
#include <HxCrypt/PKCS12/PKCS12Structures.h>
#include <HxCrypt/Algorithms/SymmetricCipher.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {
namespace {

constexpr const char* kFile = "PFX";

} // namespace

PFXEncryptedData::PFXEncryptedData(const CMSContentInfo& plaintext, const CAlgorithmID& algorithm,
                                   const CSymmetricKey& password)
    : algorithm_(algorithm), plaintext_(plaintext), password_(password) {}

BER::CEncoderRef PFXEncryptedData::encode() const {
    return ASN1::Guarded(PKCS12::kEncodeError, kFile, __LINE__, [&] {
        HxUtil::CMemBlob ciphertext = ciphertext_;
        if (plaintext_) {
            // Content without a data object is encrypted as an empty plaintext.
            CMSData* data = plaintext_->getData();
            HxUtil::CMemBlob plain = data ? data->getData() : HxUtil::CMemBlob();
            ciphertext = encryptData(algorithm_, password_, plain);
            WipeBlob(plain);
        }
        BER::CEncoderRef content = BER::newFlatSequence(
            {BER::newOIDEncoder(COID(OIDRow::kData)), algorithm_.encode(),
             BER::newImplicitTagger(BER::newOctetStringEncoder(ciphertext), 0, BER::kContext)});
        return BER::newFlatSequence({BER::newIntegerEncoder(0), content});
    });
}

void PFXEncryptedData::decode(const HxUtil::IConstMem& der) {
    ASN1::Guarded(PKCS12::kDecodeError, kFile, __LINE__, [&] {
        BER::CDecoder d(der);
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        d.readIntegerBytes(); // version 0 (2 from some CMS writers)
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        if (!d.readOID().is(OIDRow::kData))
            throw HxUtil::SimpleException(kTypeMismatch, kFile, __LINE__);
        CAlgorithmID algorithm(d.readEncoded());
        HxUtil::CMemBlob ciphertext;
        if (d.hasMore()) {
            // The [0] replaces the OCTET STRING tag, so the decoder has to be told which type
            // follows. Absent ciphertext is accepted and stays empty.
            d.implicitTag(BER::kContext, 0, BER::kUniversal, BER::kTagOctetString);
            ciphertext = d.readOctetString();
        }
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
        algorithm_ = algorithm;
        ciphertext_ = ciphertext;
        // Plaintext from earlier content must go, or encode would write it in place of the
        // ciphertext just read.
        plaintext_.reset();
    });
}

void PFXEncryptedData::decrypt(const CSymmetricKey& password) {
    HxUtil::CMemBlob plain = decryptData(algorithm_, password, ciphertext_);
    // A wrong password can still give valid padding (about once in 256 tries); only content
    // that reads as safe contents counts as decrypted.
    try {
        PFXSafeContents check(plain);
    } catch (...) {
        WipeBlob(plain);
        throw;
    }
    plaintext_.emplace(CMSData(plain, false));
    WipeBlob(plain);
    // The password is stored only after the check has passed, so a wrong one leaves the object as
    // it was.
    password_ = password;
}

CMSContentInfo& PFXEncryptedData::getPlaintext() {
    if (!plaintext_) throw HxUtil::SimpleException(kNotDecrypted, kFile, __LINE__);
    return *plaintext_;
}

} // namespace HxCrypt
