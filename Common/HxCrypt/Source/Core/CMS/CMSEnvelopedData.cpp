// EnvelopedData: recipients by issuer and serial number, key transport of the content key,
// and the encoding kept from the last read or write.
#include <HxCrypt/CMS/CMSEnvelopedData.h>

#include "BlobWipe.h"

#include <HxCrypt/Keys/PublicKey.h>
#include <HxUtil/Exception.h>
#include <HxUtil/ObjectTraits.h>

namespace HxCrypt {

namespace {
constexpr const char* kFile = "CMSEnvelopedDataImpl";

using Recipient = CMSEnvelopedDataImpl::CRecipient;
using RecipientList = HxUtil::CPtrList<Recipient>;
using IDIterator =
    HxUtil::CSTLIterator<const ICertID, RecipientList::iterator, ElementAs<Recipient>>;

CMSEnvelopedData::RecipientIterator At(RecipientList::iterator position) {
    return CMSEnvelopedData::RecipientIterator(new IDIterator(position));
}

RecipientList::iterator FindIn(RecipientList& list, const ICertID& id) {
    return list.RawFindIf([&](const Recipient& r) { return sameCertID(r, id); });
}
} // namespace

// --- recipient ---

Recipient::CRecipient(const CCert& cert, const CSymmetricKey& contentKey)
    : HxUtil::CValidity(true), id_(cert) {
    CPublicKey publicKey = cert.getPublicKey();
    keyEncryptionAlgorithm_ = publicKey.getAlgorithmID();
    HxUtil::CMemBlob plainKey = contentKey.getData();
    try {
        encryptedKey_ = publicKey.encrypt(plainKey);
    } catch (...) {
        WipeBlob(plainKey);
        throw;
    }
    WipeBlob(plainKey);
}

Recipient::CRecipient(const CRecipient& other)
    : HxUtil::CBase(), ICertID(), PKCS7::IRecipientInfo(), HxUtil::CValidity(other), id_(other.id_),
      keyEncryptionAlgorithm_(other.keyEncryptionAlgorithm_), encryptedKey_(other.encryptedKey_) {}

void Recipient::decode(BER::CDecoder& decoder) {
    setValid(false);
    PKCS7::IRecipientInfo::decode(decoder);
    setValid(true);
}

void Recipient::setEncryptedKey(const HxUtil::IConstMem& key) {
    encryptedKey_ = HxUtil::CMemBlob(key);
}

CSymmetricKey Recipient::decryptKey(IPrivateKey& key) const {
    requireValid();
    if (!(keyEncryptionAlgorithm_ == makeKeyAlgorithmID(key.getAlgorithmID())))
        throw HxUtil::SimpleException(kRecipientKeyMismatch, kFile, 69);
    HxUtil::CMemBlob plainKey = key.decrypt(encryptedKey_);
    try {
        CSymmetricKey contentKey(plainKey);
        WipeBlob(plainKey);
        return contentKey;
    } catch (...) {
        WipeBlob(plainKey);
        throw;
    }
}

// --- implementation ---

CMSEnvelopedDataImpl::CMSEnvelopedDataImpl(const CMSContentInfo& content, const CCert& recipient,
                                           const CAlgorithmID& algorithm, const CSymmetricKey& key)
    : HxUtil::CValidity(true), encryptedContent(content, algorithm, key) {
    recipients.push_back(HxUtil::HostNew<Recipient>(recipient, key));
}

// --- handle ---

CMSEnvelopedData::CMSEnvelopedData(const CMSContentInfo& content, const CCert& recipient,
                                   const CAlgorithmID& algorithm, const CSymmetricKey& key)
    : impl_(std::make_unique<CMSEnvelopedDataImpl>(content, recipient, algorithm, key)) {}

CMSEnvelopedData::CMSEnvelopedData(const HxUtil::IConstMem& der)
    : impl_(std::make_unique<CMSEnvelopedDataImpl>()) {
    decode(der);
}

CMSEnvelopedData::CMSEnvelopedData(const CMSEnvelopedData& other)
    : HxUtil::CBase(), ICodec(), impl_(std::make_unique<CMSEnvelopedDataImpl>(*other.impl_)) {}

CMSEnvelopedData::~CMSEnvelopedData() = default;

CMSEnvelopedData CMSEnvelopedData::fromContentInfo(const HxUtil::IConstMem& contentInfoDer) {
    CMSContentInfo info(contentInfoDer);
    const CMSEnvelopedData* content = info.getEnvelopedData();
    if (!content) throw HxUtil::SimpleException(0x2200001cu, kFile, __LINE__);
    return *content;
}

BER::CEncoderRef CMSEnvelopedData::encode() const {
    impl_->requireValid();
    if (!impl_->cachedEncoding) {
        const CMSEnvelopedDataImpl& impl = *impl_;
        const BER::CEncoderRef encoder = impl.encryptedContent.impl().encodeWith(
            [&] { return impl.PKCS7::IEnvelopedData::encode(); });
        impl_->cachedEncoding = BER::encodeToBlob(encoder);
    }
    return BER::newEncodedEncoder(*impl_->cachedEncoding);
}

void CMSEnvelopedData::decode(const HxUtil::IConstMem& der) {
    impl_->setValid(false);
    auto fresh = std::make_unique<CMSEnvelopedDataImpl>();
    BER::CDecoder outer(der);
    const HxUtil::CMemBlob element = outer.readEncoded();
    BER::CDecoder decoder(element);
    CMSEncryptedDataImpl& content = fresh->encryptedContent.writableImpl();
    content.beginDecode();
    fresh->PKCS7::IEnvelopedData::decode(decoder);
    content.endDecode();
    fresh->cachedEncoding = element;
    fresh->setValid(true);
    impl_ = std::move(fresh);
}

CMSEnvelopedData::RecipientIterator CMSEnvelopedData::getRecipientIDsBegin() const {
    impl_->requireValid();
    return At(impl_->recipients.RawBegin());
}

CMSEnvelopedData::RecipientIterator CMSEnvelopedData::getRecipientIDsEnd() const {
    impl_->requireValid();
    return At(impl_->recipients.RawEnd());
}

CMSEnvelopedData::RecipientIterator CMSEnvelopedData::findRecipient(const ICertID& id) const {
    impl_->requireValid();
    return At(FindIn(impl_->recipients, id));
}

CMSEnvelopedData::RecipientIterator CMSEnvelopedData::addRecipient(const CCert& cert) {
    impl_->requireValid();
    const CMSEncryptedData& content = impl_->encryptedContent;
    if (!content.isDecrypted()) throw HxUtil::SimpleException(kEnvelopeNotOpen, kFile, 170);
    impl_->recipients.push_back(HxUtil::HostNew<Recipient>(cert, content.getKey()));
    impl_->cachedEncoding.reset();
    return getRecipientIDsBegin();
}

void CMSEnvelopedData::removeRecipient(const RecipientIterator& position) {
    impl_->requireValid();
    const auto* mine = dynamic_cast<const IDIterator*>(position.Get());
    if (!mine) return;
    RecipientList& list = impl_->recipients;
    for (auto it = list.RawBegin(); it != list.RawEnd(); ++it) {
        if (it == mine->Position()) {
            impl_->cachedEncoding.reset();
            list.erase(it);
            return;
        }
    }
}

void CMSEnvelopedData::removeRecipient(const ICertID& id) {
    impl_->requireValid();
    RecipientList& list = impl_->recipients;
    const auto it = FindIn(list, id);
    if (it == list.RawEnd()) return;
    impl_->cachedEncoding.reset();
    list.erase(it);
}

bool CMSEnvelopedData::open(const ICertID& id, IPrivateKey& key) {
    impl_->requireValid();
    RecipientList& list = impl_->recipients;
    const auto it = FindIn(list, id);
    if (it == list.RawEnd()) return false;
    const CSymmetricKey contentKey = static_cast<const Recipient*>(*it)->decryptKey(key);
    impl_->encryptedContent.decrypt(contentKey);
    return true;
}

const CMSEncryptedData& CMSEnvelopedData::getEncryptedContent() const {
    impl_->requireValid();
    return impl_->encryptedContent;
}

} // namespace HxCrypt
