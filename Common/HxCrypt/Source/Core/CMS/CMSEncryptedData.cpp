// EncryptedData: the plain and the encrypted form of one content, and the passage between them.
#include <HxCrypt/CMS/CMSEncryptedData.h>

#include "BlobWipe.h"

#include <HxCrypt/Algorithms/SymmetricCipher.h>
#include <HxUtil/Exception.h>
#include <HxUtil/ObjectTraits.h>

#include <utility>

namespace HxCrypt {

namespace {
constexpr const char* kFile = "CMSEncryptedDataImpl";
} // namespace

// --- forms ---

CMSEncryptedDataImpl::EncryptedForm::EncryptedForm(const COID& type, const CAlgorithmID& algorithm,
                                                   const HxUtil::IConstMem& bytes)
    : contentType(type), algorithm(algorithm), content(bytes) {}

void CMSEncryptedDataImpl::EncryptedForm::setEncryptedContent(const HxUtil::IConstMem& bytes) {
    content = HxUtil::CMemBlob(bytes);
}

// --- implementation ---

CMSEncryptedDataImpl::CMSEncryptedDataImpl() : encrypted_(std::make_unique<EncryptedForm>()) {}

CMSEncryptedDataImpl::CMSEncryptedDataImpl(const CMSContentInfo& content,
                                           const CAlgorithmID& algorithm, const CSymmetricKey& key)
    : HxUtil::CValidity(true),
      plain_(std::make_unique<PlainForm>(PlainForm{content, algorithm, key})) {}

CMSEncryptedDataImpl::CMSEncryptedDataImpl(const CMSEncryptedDataImpl& other)
    : HxUtil::CBase(), PKCS7::IEncryptedData(), HxUtil::CValidity(other),
      encrypted_(other.encrypted_ ? std::make_unique<EncryptedForm>(*other.encrypted_) : nullptr),
      plain_(other.plain_ ? std::make_unique<PlainForm>(*other.plain_) : nullptr) {}

BER::CEncoderRef
CMSEncryptedDataImpl::encodeWith(const std::function<BER::CEncoderRef()>& body) const {
    requireValid();
    if (!plain_) return body();
    const HxUtil::CMemBlob octets = plain_->content.impl().getContentOctets();
    auto made =
        std::make_unique<EncryptedForm>(plain_->content.getContentType(), plain_->algorithm,
                                        encryptData(plain_->algorithm, plain_->key, octets));
    // The form as read (if any) comes back in place whatever the body does.
    struct Restore {
        std::unique_ptr<EncryptedForm>& slot;
        std::unique_ptr<EncryptedForm> kept;
        ~Restore() { slot = std::move(kept); }
    } restore{encrypted_, std::exchange(encrypted_, std::move(made))};
    return body();
}

void CMSEncryptedDataImpl::beginDecode() {
    setValid(false);
    plain_.reset();
    encrypted_ = std::make_unique<EncryptedForm>();
}

bool CMSEncryptedDataImpl::isDecrypted() const {
    requireValid();
    return plain_ != nullptr;
}

void CMSEncryptedDataImpl::decrypt(const CSymmetricKey& key) {
    requireValid();
    if (plain_) return;
    HxUtil::CMemBlob plaintext =
        decryptData(encrypted_->algorithm, key, encrypted_->getEncryptedContent());
    try {
        plain_ = std::make_unique<PlainForm>(PlainForm{
            CMSContentInfo(encrypted_->contentType, plaintext), encrypted_->algorithm, key});
    } catch (...) {
        WipeBlob(plaintext);
        throw;
    }
    WipeBlob(plaintext);
}

CAlgorithmID CMSEncryptedDataImpl::getContentEncryptionAlgorithm() const {
    requireValid();
    return plain_ ? plain_->algorithm : encrypted_->algorithm;
}

const CMSEncryptedDataImpl::PlainForm& CMSEncryptedDataImpl::plain(int line) const {
    requireValid();
    if (!plain_) throw HxUtil::SimpleException(kNotDecrypted, kFile, line);
    return *plain_;
}

CMSEncryptedDataImpl::PlainForm& CMSEncryptedDataImpl::plain(int line) {
    return const_cast<PlainForm&>(std::as_const(*this).plain(line));
}

// --- handle ---

CMSEncryptedData::CMSEncryptedData() : impl_(new CMSEncryptedDataImpl()) {}

CMSEncryptedData::CMSEncryptedData(const CMSContentInfo& content, const CAlgorithmID& algorithm,
                                   const CSymmetricKey& key)
    : impl_(new CMSEncryptedDataImpl(content, algorithm, key)) {}

CMSEncryptedData::CMSEncryptedData(const HxUtil::IConstMem& der) : CMSEncryptedData() {
    decode(der);
}

BER::CEncoderRef CMSEncryptedData::encode() const {
    const CMSEncryptedDataImpl& impl = *impl_;
    return impl.encodeWith([&] { return impl.PKCS7::IEncryptedData::encode(); });
}

void CMSEncryptedData::decode(const HxUtil::IConstMem& der) {
    CMSEncryptedDataImpl* impl = impl_.writable();
    impl->beginDecode();
    BER::CDecoder decoder(der);
    impl->PKCS7::IEncryptedData::decode(decoder);
    impl->endDecode();
}

CAlgorithmID CMSEncryptedData::getContentEncryptionAlgorithm() const {
    return impl_->getContentEncryptionAlgorithm();
}

const CMSContentInfo& CMSEncryptedData::getContent() const {
    return impl_->plain(82).content;
}

CMSContentInfo& CMSEncryptedData::getContent() {
    impl_->plain(89);
    return impl_.writable()->plain(89).content;
}

const CSymmetricKey& CMSEncryptedData::getKey() const {
    return impl_->plain(103).key;
}

} // namespace HxCrypt
