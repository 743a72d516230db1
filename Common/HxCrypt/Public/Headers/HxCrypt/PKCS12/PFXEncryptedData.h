// The password-encrypted safe contents of a PKCS#12 file: CMS EncryptedData ::= SEQUENCE {
// version INTEGER (0), EncryptedContentInfo { contentType, contentEncryptionAlgorithm,
// encryptedContent [0] IMPLICIT OCTET STRING } }, whose plaintext is an id-data ContentInfo.
// It is decrypted on request and encrypted again, under the password it holds, when encoded.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Keys/SymmetricKey.h>

#include <optional>

namespace HxCrypt {

class PFXEncryptedData : public HxUtil::CBase, public ICodec {
public:
    explicit PFXEncryptedData(const HxUtil::IConstMem& der) { decode(der); }
    // The plaintext to be encrypted under the algorithm and the password when encoded.
    PFXEncryptedData(const CMSContentInfo& plaintext, const CAlgorithmID& algorithm,
                     const CSymmetricKey& password);

    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    PFXEncryptedData* clone() const override { return new PFXEncryptedData(*this); }

    // Decrypts the content with the password, which is kept for the next encoding.
    void decrypt(const CSymmetricKey& password);
    bool isDecrypted() const { return plaintext_.has_value(); }
    // The plaintext ContentInfo (0x2200000d before decryption).
    CMSContentInfo& getPlaintext();
    const CAlgorithmID& getAlgorithm() const { return algorithm_; }
    // The password the next encoding encrypts with.
    void setPassword(const CSymmetricKey& password) { password_ = password; }

private:
    CAlgorithmID algorithm_;
    HxUtil::CMemBlob ciphertext_;
    mutable std::optional<CMSContentInfo> plaintext_;
    CSymmetricKey password_;
};

} // namespace HxCrypt
