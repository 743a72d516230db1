/*
 * Pairs the certificates and private keys of a PFX by equal local key IDs. The pairs hold
 * iterators into the bags of the LinearizedPFX base, so bags have to be added and removed together
 * with their pairs, as addCredential and removeKeyPair do. Certificates left without a key after
 * loading stay in others_, and shrouded keys are decrypted only when getPrivateKey asks for them.
 */
#include <HxCrypt/PKCS12/PFXKeyPairCollection.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/DigestContext.h>

namespace HxCrypt {
namespace {

bool IsKeyBag(const PFXSafeBag& bag) {
    return bag.is(OIDRow::kKeyBag) || bag.is(OIDRow::kPkcs8ShroudedKeyBag);
}

} // namespace

PFXKeyPairCollection::PFXKeyPairCollection(const HxUtil::IConstMem& der,
                                           const CSymmetricKey& password)
    : LinearizedPFX(der, password) {
    pair();
}

PFXKeyPairCollection::PFXKeyPairCollection(const CSymmetricKey& password)
    : LinearizedPFX(password) {
    pair();
}

// Bags are sorted first because a key may come before its certificate. Each key then takes the
// first certificate with its ID: with certificate IDs 1, 1, 2 and key IDs 1, 3, one pair results,
// others_ keeps the second 1 and the 2, and key 3 stays unpaired.
void PFXKeyPairCollection::pair() {
    std::list<LinearizedPFX::iterator> keys;
    for (LinearizedPFX::iterator it = begin(), last = end(); !(it == last); ++it) {
        if (it->is(OIDRow::kCertBag))
            others_.push_back(it);
        else if (IsKeyBag(*it))
            keys.push_back(it);
    }
    for (LinearizedPFX::iterator& key : keys) {
        const CLocalKeyIDAttr* keyId = findLocalKeyID(*key);
        if (!keyId) continue;
        for (auto cert = others_.begin(); cert != others_.end(); ++cert) {
            const CLocalKeyIDAttr* certId = findLocalKeyID(**cert);
            if (!certId || !HxUtil::EqualMem(certId->getKeyID(), keyId->getKeyID())) continue;
            pairs_.push_back(PFXKeyPair{*cert, key});
            // Erasing ends the life of cert, so the loop must be left at once. It also keeps a
            // second key from claiming the same certificate.
            others_.erase(cert);
            break;
        }
    }
}

HxUtil::CMemBlob PFXKeyPairCollection::getCertificateDER(const PFXKeyPair& pair) {
    PFXCertBag* bag = pair.certificate->valueAs<PFXCertBag>(OIDRow::kCertBag);
    return bag ? bag->getCertificate() : HxUtil::CMemBlob();
}

CCert PFXKeyPairCollection::getCertificate(const PFXKeyPair& pair) {
    return CCert(getCertificateDER(pair));
}

CPrivateKey PFXKeyPairCollection::getPrivateKey(const PFXKeyPair& pair) {
    PFXSafeBag& bag = *pair.key;
    if (bag.is(OIDRow::kKeyBag)) {
        if (PFXKeyBag* plain = bag.valueAs<PFXKeyBag>(OIDRow::kKeyBag)) return plain->getKey();
    } else if (PFXShroudedKeyBag* shrouded =
                   bag.valueAs<PFXShroudedKeyBag>(OIDRow::kPkcs8ShroudedKeyBag)) {
        return shrouded->decryptKey(getPassword());
    }
    throw HxUtil::SimpleException(kTypeMismatch, "TypeValue", 169);
}

PFXKeyPairCollection::KeyPairs::iterator
PFXKeyPairCollection::addCredential(const CCert& certificate,
                                    const std::optional<CAlgorithmID>& certAlgorithm,
                                    const CPrivateKey& key, const CAlgorithmID& keyAlgorithm) {
    return addCredential(certificate.getEncoded(), certAlgorithm, key, keyAlgorithm);
}

PFXKeyPairCollection::KeyPairs::iterator
PFXKeyPairCollection::addCredential(const HxUtil::IConstMem& certificateDer,
                                    const std::optional<CAlgorithmID>& certAlgorithm,
                                    const CPrivateKey& key, const CAlgorithmID& keyAlgorithm) {
    CDigestContext sha1(SHA1AlgorithmID());
    sha1.update(certificateDer);
    // Both bags get the SHA-1 of the certificate as their local key ID, which lets pair() join
    // them again when the file is next read.
    const HxUtil::CMemBlob keyId = sha1.final();

    PFXSafeBag certBag(PFXCertBag::fromCertificate(certificateDer));
    setLocalKeyID(certBag, keyId);
    PFXSafeBag keyBag(PFXShroudedKeyBag(key, getPassword(), keyAlgorithm));
    setLocalKeyID(keyBag, keyId);

    LinearizedPFX::iterator cert = certAlgorithm
                                       ? addToEncryptedSafeContents(certBag, *certAlgorithm)
                                       : addToPlainSafeContents(certBag);
    // The key bag is already encrypted on its own, so it goes into plain contents even when the
    // certificate is placed in encrypted ones.
    LinearizedPFX::iterator keyAt = addToPlainSafeContents(keyBag);
    pairs_.push_front(PFXKeyPair{cert, keyAt});
    return pairs_.begin();
}

void PFXKeyPairCollection::removeKeyPair(KeyPairs::iterator pair) {
    // The bags go first because their iterators are stored in the pair, which the last line
    // destroys.
    erase(pair->certificate);
    erase(pair->key);
    pairs_.erase(pair);
}

} // namespace HxCrypt
