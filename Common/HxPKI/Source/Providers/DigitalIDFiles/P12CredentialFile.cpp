/*
 * Opens a password-protected PKCS#12 file, hands out its key pairs and certificates, and writes
 * changes back through an accessor. The decoded collection is the shared state: it is null while
 * the file is locked, and Open is what fills it when an existing file is read. Changes need an
 * unlocked, writable file; they are made in memory first and then encoded and written as a whole,
 * with the old state restored if the write fails. Positions point into the collection without
 * owning it, so locking or reloading ends their use.
 */
#include <HxPKI/Providers/CredentialFile.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/PKCS12/PFXKeyPairCollection.h>
#include <HxCrypt/PKCS12/PasswordIterations.h>
#include <HxCrypt/Keys/SymmetricKey.h>
#include <HxCrypt/CMS/TypeValue.h>
#include <HxUtil/Exception.h>
#include <HxUtil/SecretBlob.h>

#include <typeinfo>

namespace HxCrypt {

namespace {

constexpr const char* kSource = "Common/HxPKI/Source/Providers/P12CredentialFile";
constexpr uint32_t kAttributeCertsRow = OIDRow::kPrivateArc_1_1_9;

using KeyPairs = PFXKeyPairCollection::KeyPairs;
using Others = PFXKeyPairCollection::OtherCertificates;

CSymmetricKey KeyOf(const CSecData& password) {
    // The plain password gets a named blob of its own, so that it can be wiped once the key has
    // been made from it.
    HxUtil::CMemBlob plain = password.getData();
    CSymmetricKey key(plain);
    HxUtil::WipeBlob(plain);
    return key;
}

// Wrapping exceptions hide the cause, so the code is taken from the innermost one. If that carries
// no code, the general value 0x10000001 stands in.
uint32_t InnermostCode(const HxUtil::ChainedException& e) {
    const auto* simple = dynamic_cast<const HxUtil::SimpleException*>(&e.Innermost());
    return simple ? simple->Code() : 0x10000001u;
}

// The certificate of a key pair, read once per position.
class KeyPairIterator : public HxUtil::CBase, public HxUtil::IIterator<const CCert> {
public:
    KeyPairIterator(PFXKeyPairCollection* owner, KeyPairs::iterator it) : owner_(owner), it_(it) {}
    IIterator* Clone() const override { return new KeyPairIterator(*this); }
    const CCert& Get() const override {
        // The certificate is built on first use and cached, which is why cert_ is mutable. The
        // returned reference holds until Next clears the cache.
        if (!cert_) cert_.emplace(owner_->getCertificate(*it_));
        return *cert_;
    }
    bool Equals(const IIterator* other) const override {
        auto* same = dynamic_cast<const KeyPairIterator*>(other);
        // The owners are compared first, so list iterators are compared just when they belong to
        // the same collection.
        return same && same->owner_ == owner_ && same->it_ == it_;
    }
    void Next() override {
        ++it_;
        cert_.reset();
    }

    // Not owned. It is public, like it_, because PairOf checks it to see that a position belongs
    // to the file it is used with.
    PFXKeyPairCollection* owner_;
    KeyPairs::iterator it_;

private:
    mutable std::optional<CCert> cert_;
};

// A certificate bag that no key took.
class OtherCertIterator : public HxUtil::CBase, public HxUtil::IIterator<const CCert> {
public:
    OtherCertIterator(PFXKeyPairCollection* owner, Others::iterator it) : owner_(owner), it_(it) {}
    IIterator* Clone() const override { return new OtherCertIterator(*this); }
    const CCert& Get() const override {
        if (!cert_) {
            PFXCertBag* bag = (**it_).valueAs<PFXCertBag>(OIDRow::kCertBag);
            // A bag that does not hold the expected value passes an empty blob to CCert here, so
            // the null pointer is not followed.
            cert_.emplace(bag ? bag->getCertificate() : HxUtil::CMemBlob());
        }
        return *cert_;
    }
    bool Equals(const IIterator* other) const override {
        auto* same = dynamic_cast<const OtherCertIterator*>(other);
        return same && same->owner_ == owner_ && same->it_ == it_;
    }
    void Next() override {
        ++it_;
        cert_.reset();
    }

private:
    PFXKeyPairCollection* owner_;
    Others::iterator it_;
    mutable std::optional<CCert> cert_;
};

// The first secret bag of the type, in file order; end when there is none.
LinearizedPFX::iterator FindSecret(PFXKeyPairCollection& file, uint32_t row,
                                   PFXSecretBag** secret) {
    const COID type(row);
    LinearizedPFX::iterator it = file.begin(), last = file.end();
    for (; !(it == last); ++it) {
        // A bag has to be a secret bag, yield a value and carry the wanted type; one that fails
        // any of these is skipped without an error.
        if (!it->is(OIDRow::kSecretBag)) continue;
        PFXSecretBag* bag = it->valueAs<PFXSecretBag>(OIDRow::kSecretBag);
        if (bag && bag->getType() == type) {
            *secret = bag;
            // The caller gets both the bag, to read or change it, and its position, which
            // ApplyTimeout needs for erasing it.
            return it;
        }
    }
    *secret = nullptr;
    return it;
}

} // namespace

// Holds the state behind P12CredentialFile and the steps its methods share.
class P12CredentialFileImpl : public HxUtil::CBase {
public:
    explicit P12CredentialFileImpl(IBinaryFileAccessor* accessor) : accessor(accessor) {}

    // The gate for operations that need the keys. The line passed in is the caller's, so the
    // exception tells which operation met a locked file.
    PFXKeyPairCollection& Unlocked(int line) const {
        if (!collection) throw HxUtil::SimpleException(kErrLocked, kSource, line);
        return *collection;
    }
    void RequireWritable(int line) const {
        if (accessor->IsReadOnly()) throw HxUtil::SimpleException(kErrFileReadOnly, kSource, line);
    }
    // Writes the whole file anew from memory, so the collection must be there. Callers check for
    // read-only themselves before they change anything.
    void WriteBack() { accessor->Write(collection->encode()); }

    // Reads the file with the password; a failure of the library's family leaves it locked
    // and records why.
    void Open(const CSymmetricKey& password) {
        // The old collection goes before the file is read, so a failure on any path below leaves
        // the file locked. An exception outside the caught family passes on to the caller with
        // failure still 0.
        collection.reset();
        failure = 0;
        // What is read stays in this local until its keys have been tried, so isUnlocked does not
        // turn true too early.
        std::unique_ptr<PFXKeyPairCollection> read;
        try {
            const HxUtil::CMemBlob bytes = accessor->Read();
            read = std::make_unique<PFXKeyPairCollection>(bytes, password);
        } catch (const HxUtil::ChainedException& e) {
            // The MAC matched but a content did not decrypt: its scheme is not one of ours.
            const uint32_t code = InnermostCode(e);
            // Other codes are reported unchanged, so the caller can tell them from an unsupported
            // scheme.
            failure = code == kNotDecrypted ? kErrEncryptionNotSupported : code;
            return;
        }
        // Every key is decrypted once, so that a file is never unlocked with IDs whose keys
        // cannot be had.
        try {
            for (auto& pair : read->keyPairs())
                (void)read->getPrivateKey(pair);
        } catch (const HxUtil::ChainedException& e) {
            const uint32_t code = InnermostCode(e);
            // At this stage just an excessive iteration count keeps its own code. Any other
            // failure to decrypt a key is reported as unsupported encryption, unlike in the first
            // step.
            failure = code == kIterationCountTooLarge ? code : kErrEncryptionNotSupported;
            return;
        }
        collection = std::move(read);
    }

    // Gives 0 when the file is locked, has no timeout bag, or has one that cannot be decoded; the
    // caller cannot tell these apart.
    uint32_t Timeout() {
        if (!collection) return 0;
        PFXSecretBag* secret = nullptr;
        FindSecret(*collection, kPasswordTimeoutRow, &secret);
        if (!secret) return 0;
        try {
            auto* value = getTypedValue<CQvklinePasswordTimeout>(*secret, kPasswordTimeoutRow);
            return value ? value->getValue() : 0;
        } catch (const HxUtil::ChainedException&) {
            return 0;
        }
    }

    // Makes the file match the value, where 0 means no bag at all. With 300 an existing bag is
    // changed or a new one added; with 0 an existing bag is erased and a missing one stays
    // missing. The collection must be unlocked.
    void ApplyTimeout(uint32_t seconds) {
        PFXSecretBag* secret = nullptr;
        LinearizedPFX::iterator at = FindSecret(*collection, kPasswordTimeoutRow, &secret);
        if (secret && seconds != 0) {
            secret->setType(COID(kPasswordTimeoutRow));
            secret->setValue(new CQvklinePasswordTimeout(seconds));
        } else if (secret) {
            collection->erase(at);
        } else if (seconds != 0) {
            collection->addToPlainSafeContents(PFXSafeBag(
                PFXSecretBag(COID(kPasswordTimeoutRow), CQvklinePasswordTimeout(seconds))));
        }
    }

    // Null while the file is locked; this is the test isUnlocked makes.
    std::unique_ptr<PFXKeyPairCollection> collection;
    std::unique_ptr<IBinaryFileAccessor> accessor;
    // The code of the last failed Open, or 0 when it succeeded or none has run.
    uint32_t failure = 0;
};

// Takes over the accessor and reads nothing; the file stays locked until unlock succeeds.
P12CredentialFile::P12CredentialFile(IBinaryFileAccessor* accessor)
    : impl_(new P12CredentialFileImpl(accessor)) {}

P12CredentialFile::P12CredentialFile(const CCert& certificate, const CPrivateKey& key,
                                     const CSecData& password, IBinaryFileAccessor* accessor)
    : impl_(new P12CredentialFileImpl(accessor)) {
    // Tested before the key and certificate are encrypted, so a read-only target fails with
    // nothing built.
    impl_->RequireWritable(__LINE__);
    auto collection = std::make_unique<PFXKeyPairCollection>(KeyOf(password));
    collection->addCredential(certificate.getEncoded(), CAlgorithmID(PBEWithSHAAnd40BitRC2Params()),
                              key, CAlgorithmID(PBEWithSHAAnd3KeyTripleDESParams()));
    // The collection has to be in place before WriteBack, which encodes the one in impl_. The new
    // file is therefore unlocked from the start.
    impl_->collection = std::move(collection);
    impl_->WriteBack();
}

P12CredentialFile::~P12CredentialFile() {
    // The accessor goes first, then the keys.
    impl_->accessor.reset();
    impl_->collection.reset();
}

// A file that is already unlocked returns true without comparing the password. An input under
// three bytes, such as the empty text, is refused before the file is read and leaves the failure
// code as it was; a single letter takes four bytes with its terminator and goes through.
bool P12CredentialFile::unlock(const CSecData& password) {
    if (isUnlocked()) return true;
    // The PKCS#12 form of the empty text is its two zero bytes.
    if (password.size() < 3) return false;
    impl_->Open(KeyOf(password));
    return isUnlocked();
}

bool P12CredentialFile::isUnlocked() const {
    return impl_->collection != nullptr;
}

// Destroys the decoded keys. Positions handed out before must not be used afterwards, and the
// failure code is kept.
void P12CredentialFile::lock() {
    impl_->collection.reset();
}

void P12CredentialFile::reload() {
    if (!impl_->collection) return;
    // The password has to be copied out first, because Open destroys the collection that holds it.
    // If the file no longer opens with it, the file ends up locked with the reason recorded.
    const CSymmetricKey password = impl_->collection->getPassword();
    impl_->Open(password);
}

CSecData P12CredentialFile::getPassword() const {
    return impl_->Unlocked(__LINE__).getPassword().secret();
}

void P12CredentialFile::changePassword(const CSecData& newPassword) {
    PFXKeyPairCollection& file = impl_->Unlocked(__LINE__);
    impl_->RequireWritable(__LINE__);
    // Kept for the way back: if the write fails, the collection in memory returns to the password
    // the file was read with.
    const CSymmetricKey old = file.getPassword();
    file.changePassword(KeyOf(newPassword));
    try {
        impl_->WriteBack();
    } catch (...) {
        file.changePassword(old);
        throw;
    }
}

void P12CredentialFile::setPasswordTimeout(uint32_t seconds) {
    // Called for its check alone; the result is not needed.
    impl_->Unlocked(__LINE__);
    impl_->RequireWritable(__LINE__);
    const uint32_t old = impl_->Timeout();
    impl_->ApplyTimeout(seconds);
    try {
        impl_->WriteBack();
    } catch (...) {
        // An old value of 0 meant no usable timeout, and applying 0 takes the newly added bag out
        // again.
        impl_->ApplyTimeout(old);
        throw;
    }
}

// Throws on a locked file, so that case is not mistaken for a timeout of 0.
uint32_t P12CredentialFile::getPasswordTimeout() {
    impl_->Unlocked(__LINE__);
    return impl_->Timeout();
}

// A locked file, a missing bag and a value that cannot be decoded all give no certificates and no
// error.
void P12CredentialFile::getAttributeCerts(HxUtil::IOutputIterator<const CAttrCert>& sink) {
    if (!impl_->collection) return;
    PFXSecretBag* secret = nullptr;
    FindSecret(*impl_->collection, kAttributeCertsRow, &secret);
    if (!secret || !secret->getValue()) return;
    // Decoded once into the bag; its elements keep the bytes they were read as.
    const CQvklineAttributeCerts* certs = nullptr;
    try {
        certs = getTypedValue<CQvklineAttributeCerts>(*secret, kAttributeCertsRow);
    } catch (const HxUtil::ChainedException&) {
        return;
    }
    if (!certs) return;
    for (const CDumbCodec* element : *certs) {
        std::optional<CAttrCert> cert;
        try {
            cert.emplace(element->bytes());
        } catch (const HxUtil::ChainedException&) {
            continue; // an element that is not an attribute certificate is passed over
        }
        sink.Put(*cert);
    }
}

// While the file is locked, begin and end are both default iterators and nothing is thrown.
CertIterator P12CredentialFile::credentialsBegin() {
    PFXKeyPairCollection* file = impl_->collection.get();
    if (!file) return CertIterator();
    return CertIterator(new KeyPairIterator(file, file->beginKeyPairs()));
}

CertIterator P12CredentialFile::credentialsEnd() {
    PFXKeyPairCollection* file = impl_->collection.get();
    if (!file) return CertIterator();
    return CertIterator(new KeyPairIterator(file, file->endKeyPairs()));
}

namespace {
// Guards the use of a caller's position. A default iterator or one over the other certificates is
// a bad cast, and a position in a different collection is refused, since its list iterator means
// nothing here.
const KeyPairIterator& PairOf(const CertIterator& credential, const PFXKeyPairCollection& file) {
    auto* pair = dynamic_cast<const KeyPairIterator*>(credential.Get());
    if (!pair) throw std::bad_cast();
    if (pair->owner_ != &file) throw HxUtil::SimpleException(0x10000001u, kSource, __LINE__);
    return *pair;
}
} // namespace

CPrivateKey P12CredentialFile::getPrivateKey(const CertIterator& credential) {
    PFXKeyPairCollection& file = impl_->Unlocked(__LINE__);
    return file.getPrivateKey(*PairOf(credential, file).it_);
}

CertIterator P12CredentialFile::addCredential(const CCert& certificate, const CPrivateKey& key) {
    PFXKeyPairCollection& file = impl_->Unlocked(__LINE__);
    impl_->RequireWritable(__LINE__);
    KeyPairs::iterator pair =
        file.addCredential(certificate.getEncoded(), CAlgorithmID(PBEWithSHAAnd40BitRC2Params()),
                           key, CAlgorithmID(PBEWithSHAAnd3KeyTripleDESParams()));
    // The pair is already in memory. If it cannot be written it is taken out again through the
    // position addCredential returned, so memory and disk agree.
    try {
        impl_->WriteBack();
    } catch (...) {
        file.removeKeyPair(pair);
        throw;
    }
    return CertIterator(new KeyPairIterator(&file, file.beginKeyPairs()));
}

bool P12CredentialFile::removeCredential(const CertIterator& credential) {
    PFXKeyPairCollection& file = impl_->Unlocked(__LINE__);
    // The position is checked before the write permission, and both come before the first change.
    KeyPairs::iterator pair = PairOf(credential, file).it_;
    impl_->RequireWritable(__LINE__);
    // Copied before the change because the recovery path calls Open, which destroys the collection
    // and the password in it.
    const CSymmetricKey password = file.getPassword();
    file.removeKeyPair(pair);
    try {
        // A file without key pairs is deleted rather than written, even if it still holds other
        // certificates.
        if (file.keyPairs().empty())
            impl_->accessor->Delete();
        else
            impl_->WriteBack();
    } catch (...) {
        // What is on disk is what the file holds again.
        impl_->Open(password);
        // Recovery rereads the file instead of putting the pair back. Earlier positions are
        // invalid after it, and if the reread fails too the file is left locked.
        throw;
    }
    return true;
}

// Walks the certificates that belong to no key pair. Such positions cannot be passed to
// getPrivateKey or removeCredential, which reject them in PairOf.
CertIterator P12CredentialFile::certificatesBegin() {
    PFXKeyPairCollection* file = impl_->collection.get();
    if (!file) return CertIterator();
    return CertIterator(new OtherCertIterator(file, file->beginOtherCertificates()));
}

CertIterator P12CredentialFile::certificatesEnd() {
    PFXKeyPairCollection* file = impl_->collection.get();
    if (!file) return CertIterator();
    return CertIterator(new OtherCertIterator(file, file->endOtherCertificates()));
}

IBinaryFileAccessor* P12CredentialFile::getAccessor() const {
    return impl_->accessor.get();
}

// Has a meaning after an unlock or reload that failed in Open. Locking the file or giving too
// short a password does not change it.
uint32_t P12CredentialFile::getUnlockFailure() const {
    return impl_->failure;
}

} // namespace HxCrypt
