// SignedData: the content, its signers, and the certificate and CRL bags.
#include <HxCrypt/CMSSignedData.h>
#include <HxCrypt/OIDRows.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

using Bag = CCollectionOf<CAnything, ASN1::IAnything>;
using Signers = CCollectionOf<CMSSignerEntry, PKCS7::ISignerInfo>;

// Holds the state behind CMSSignedData and gives the PKCS7 codec access to it. The members are
// mutable because the interface's const getters hand out pointers through which the decoder fills
// them.
class CMSSignedDataImpl : public HxUtil::CBase, public PKCS7::ISignedData {
public:
    // A new object starts with data content, whereas decode() starts from a bare CMSContentInfo
    // that is filled from the input.
    CMSSignedDataImpl() : contentInfo(CMSData()) {}
    explicit CMSSignedDataImpl(const CMSContentInfo& content) : contentInfo(content) {}
    CMSSignedDataImpl(const CMSSignedDataImpl& other) = default;

    long getVersion() const override { return version; }
    void setVersion(long v) override { version = v; }
    ASN1::ICollectionOf<ASN1::ITypeValuePair>* getDigestAlgorithms() const override {
        return &digestAlgorithms;
    }
    ASN1::ITypeValuePair* getContentInfo() const override {
        return &contentInfo.writableImpl().asTypeValuePair();
    }
    ASN1::ICollectionOf<ASN1::IAnything>* getCertificates() const override { return &certificates; }
    ASN1::ICollectionOf<ASN1::IAnything>* getCRLs() const override { return &crls; }
    ASN1::ICollectionOf<PKCS7::ISignerInfo>* getSignerInfos() const override {
        return &signerInfos;
    }

    // The public accessors call this first. It throws after a failed decode, until a later decode
    // succeeds.
    void requireValid() const {
        if (!valid) throw HxUtil::SimpleException(0x1000000bu, "ObjectTraits", 396);
    }

    // Signs first and records afterwards, so a failed signature leaves both the signer list and
    // the digest list as they were. The returned reference points at the entry in the list.
    CMSSignerInfo& addSigner(const CCert& cert, const IPrivateKey& key,
                             HxUtil::IDataSource& content, const CAlgorithmID& digestAlgorithm,
                             const COID& contentType, const ITVPairSet* attributes) {
        CMSSignerEntry* added = HxUtil::HostNew<CMSSignerEntry>();
        try {
            added->info().sign(cert, key, content, digestAlgorithm, &contentType, attributes);
        } catch (...) {
            // The entry is not in the list yet, so it has to be destroyed here.
            HxUtil::Destroy(added);
            throw;
        }
        signerInfos.push_back(added);
        // Signers that share a digest algorithm share one entry: two signers with equal algorithms
        // add it once, a third with another algorithm adds a second.
        bool known = false;
        for (const CAlgorithmID* algorithm :
             static_cast<const HxUtil::CPtrList<CAlgorithmID>&>(digestAlgorithms))
            known = known || *algorithm == digestAlgorithm;
        if (!known) digestAlgorithms.push_back(HxUtil::CloneObject(digestAlgorithm));
        return added->info();
    }

    // False from the start of a decode until one completes; copied along with the rest of the
    // object.
    bool valid = true;
    mutable CAlgorithmIDCollection digestAlgorithms;
    mutable Bag certificates;
    mutable Bag crls;
    mutable Signers signerInfos;
    mutable CMSContentInfo contentInfo;
    long version = 1;
};

namespace {
// Valid indexes run from 0 to size - 1; with two items, index 2 throws. The list is walked from
// the front, so the cost grows with the index.
template <class T> T& At(const HxUtil::CPtrList<T>& list, size_t index) {
    if (index >= list.size()) throw HxUtil::SimpleException(0x10000001u, "CMSSignedData", 1);
    auto it = list.begin();
    std::advance(it, static_cast<long>(index));
    return **it;
}
} // namespace

CMSSignedData::CMSSignedData() : impl_(std::make_unique<CMSSignedDataImpl>()) {}

CMSSignedData::CMSSignedData(const CMSContentInfo& content)
    : impl_(std::make_unique<CMSSignedDataImpl>(content)) {}

// Delegates to the default constructor because decode() writes to impl_ before replacing it.
CMSSignedData::CMSSignedData(const HxUtil::IConstMem& der) : CMSSignedData() {
    decode(der);
}

CMSSignedData::CMSSignedData(const CMSSignedData& other)
    : HxUtil::CBase(), ICodec(), impl_(std::make_unique<CMSSignedDataImpl>(*other.impl_)) {}

CMSSignedData::~CMSSignedData() = default;

// Takes the outer ContentInfo, checks that its type is signed data and decodes what is inside. The
// constructor from bytes expects the inner SignedData directly.
CMSSignedData CMSSignedData::fromContentInfo(const HxUtil::IConstMem& contentInfoDer) {
    CMSContentInfo info(contentInfoDer);
    if (!info.getContentType().is(OIDRow::kSignedData))
        throw HxUtil::SimpleException(kTypeMismatch, "TypeValue", 169);
    return CMSSignedData(info.getContent());
}

BER::CEncoderRef CMSSignedData::encode() const {
    impl_->requireValid();
    // The qualified name selects the interface's encoder, which reads the fields back through the
    // getters above.
    return impl_->PKCS7::ISignedData::encode();
}

void CMSSignedData::decode(const HxUtil::IConstMem& der) {
    // The input is decoded into a separate object. The current one is marked invalid first, so if
    // decoding throws, its old data can't be mistaken for the new.
    auto fresh = std::make_unique<CMSSignedDataImpl>(CMSContentInfo());
    impl_->valid = false;
    BER::CDecoder decoder(der);
    fresh->PKCS7::ISignedData::decode(decoder);
    // Only public-key certificates (universal SEQUENCE) are kept from the certificate set.
    for (auto it = fresh->certificates.RawBegin(); it != fresh->certificates.RawEnd();) {
        const CAnything* element = static_cast<const CAnything*>(*it);
        // The size is tested before the first byte is read, so an empty element is dropped. One
        // starting with 30 stays and one starting with A1 goes; erase() supplies the next
        // position, since the old iterator is no longer usable.
        it = element->Size() && element->Data()[0] == 0x30 ? std::next(it)
                                                           : fresh->certificates.erase(it);
    }
    fresh->valid = true;
    // The old object is destroyed here, so references obtained earlier, such as those from
    // getSignerInfo(), end with it.
    impl_ = std::move(fresh);
}

const CMSContentInfo& CMSSignedData::getContentInfo() const {
    impl_->requireValid();
    return impl_->contentInfo;
}

long CMSSignedData::getVersion() const {
    impl_->requireValid();
    return impl_->version;
}

size_t CMSSignedData::getCertificateCount() const {
    impl_->requireValid();
    return impl_->certificates.size();
}

// Returns the element's bytes as a blob of its own type, and throws if the index is out of range.
HxUtil::CMemBlob CMSSignedData::getCertificate(size_t index) const {
    impl_->requireValid();
    return At(impl_->certificates, index);
}

void CMSSignedData::addCertificate(const CCert& cert) {
    impl_->requireValid();
    // Appended without looking for an equal certificate, so adding one twice stores it twice.
    impl_->certificates.push_back(HxUtil::HostNew<CAnything>(cert.getEncoded()));
}

size_t CMSSignedData::getCRLCount() const {
    impl_->requireValid();
    return impl_->crls.size();
}

HxUtil::CMemBlob CMSSignedData::getCRL(size_t index) const {
    impl_->requireValid();
    return At(impl_->crls, index);
}

// The bytes are stored as given and are not parsed here.
void CMSSignedData::addCRL(const HxUtil::IConstMem& crlDer) {
    impl_->requireValid();
    impl_->crls.push_back(HxUtil::HostNew<CAnything>(crlDer));
}

size_t CMSSignedData::getDigestAlgorithmCount() const {
    impl_->requireValid();
    return impl_->digestAlgorithms.size();
}

CAlgorithmID CMSSignedData::getDigestAlgorithmAt(size_t index) const {
    impl_->requireValid();
    return At(impl_->digestAlgorithms, index);
}

size_t CMSSignedData::getSignerCount() const {
    impl_->requireValid();
    return impl_->signerInfos.size();
}

// The reference is to the entry inside this object, so it must not outlive the object or a later
// decode().
const CMSSignerInfo& CMSSignedData::getSignerInfo(size_t index) const {
    impl_->requireValid();
    return At(impl_->signerInfos, index).info();
}

CMSSignerInfo& CMSSignedData::getSignerInfo(size_t index) {
    impl_->requireValid();
    return At(impl_->signerInfos, index).info();
}

CMSSignerInfo& CMSSignedData::addSigner(const CCert& cert, const IPrivateKey& key,
                                        const CAlgorithmID& digestAlgorithm,
                                        const ITVPairSet* attributes) {
    impl_->requireValid();
    // This overload signs the octets already held in the content info and uses that content's own
    // type.
    const HxUtil::CMemBlob octets = impl_->contentInfo.impl().getContentOctets();
    HxUtil::CDataSource content(octets);
    return impl_->addSigner(cert, key, content, digestAlgorithm,
                            impl_->contentInfo.getContentType(), attributes);
}

// Signs content supplied from outside, such as a detached file. The held content info is neither
// read nor changed, and the content type is given as plain data.
CMSSignerInfo& CMSSignedData::addSigner(const CCert& cert, const IPrivateKey& key,
                                        HxUtil::IDataSource& content,
                                        const CAlgorithmID& digestAlgorithm,
                                        const ITVPairSet* attributes) {
    impl_->requireValid();
    return impl_->addSigner(cert, key, content, digestAlgorithm, COID(OIDRow::kData), attributes);
}

} // namespace HxCrypt
