// A PKCS#12 file seen as digital IDs: every key bag paired with its certificate bag through
// equal localKeyId values, and the certificates no key claimed.
#pragma once
#include <HxCrypt/PKCS12/LinearizedPFX.h>

#include <list>
#include <optional>

namespace HxCrypt {

class PFXKeyPairCollection : public LinearizedPFX {
public:
    struct PFXKeyPair {
        LinearizedPFX::iterator certificate;
        LinearizedPFX::iterator key;
    };
    using KeyPairs = std::list<PFXKeyPair>;
    using OtherCertificates = std::list<LinearizedPFX::iterator>;

    PFXKeyPairCollection(const HxUtil::IConstMem& der, const CSymmetricKey& password);
    explicit PFXKeyPairCollection(const CSymmetricKey& password);

    KeyPairs::iterator beginKeyPairs() { return pairs_.begin(); }
    KeyPairs::iterator endKeyPairs() { return pairs_.end(); }
    const KeyPairs& keyPairs() const { return pairs_; }
    OtherCertificates::iterator beginOtherCertificates() { return others_.begin(); }
    OtherCertificates::iterator endOtherCertificates() { return others_.end(); }
    const OtherCertificates& otherCertificates() const { return others_; }

    // The pair's certificate, and its DER (empty when the bag holds none).
    CCert getCertificate(const PFXKeyPair& pair);
    HxUtil::CMemBlob getCertificateDER(const PFXKeyPair& pair);
    // A key bag's key as it is, a shrouded key decrypted with the current password.
    CPrivateKey getPrivateKey(const PFXKeyPair& pair);
    // The certificate into a new encrypted safe contents under certAlgorithm (into the plain
    // one without it), the key shrouded under keyAlgorithm into the plain one, both with the
    // SHA-1 of the certificate as localKeyId.  The new pair comes first.
    KeyPairs::iterator addCredential(const CCert& certificate,
                                     const std::optional<CAlgorithmID>& certAlgorithm,
                                     const CPrivateKey& key, const CAlgorithmID& keyAlgorithm);
    KeyPairs::iterator addCredential(const HxUtil::IConstMem& certificateDer,
                                     const std::optional<CAlgorithmID>& certAlgorithm,
                                     const CPrivateKey& key, const CAlgorithmID& keyAlgorithm);
    void removeKeyPair(KeyPairs::iterator pair);

private:
    void pair();

    KeyPairs pairs_;
    OtherCertificates others_;
};

} // namespace HxCrypt
