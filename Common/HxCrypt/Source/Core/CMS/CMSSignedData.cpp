// SignedData: the content, its signers, and the certificate, attribute-certificate and CRL
// lists.
#include "CMSSignedIterators.h"

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Exception.h>
#include <HxUtil/ObjectTraits.h>

#include <type_traits>

namespace HxCrypt {

using namespace cmsiter;

class CMSSignedDataImpl : public HxUtil::CBase,
                          public PKCS7::ISignedData,
                          public HxUtil::CValidity {
public:
    CMSSignedDataImpl() : HxUtil::CValidity(true), contentInfo(CMSData()) {}
    explicit CMSSignedDataImpl(const CMSContentInfo& content)
        : HxUtil::CValidity(true), contentInfo(content) {}
    CMSSignedDataImpl(const CMSSignedDataImpl& other) = default;

    long getVersion() const override { return version; }
    void setVersion(long v) override { version = v; }
    ASN1::ICollectionOf<ASN1::ITypeValuePair>* getDigestAlgorithms() const override {
        return &digestAlgorithms;
    }
    ASN1::ITypeValuePair* getContentInfo() const override {
        return &contentInfo.writableImpl().asTypeValuePair();
    }
    ASN1::ICollectionOf<ASN1::IAnything>* getCertificates() const override {
        return &certificateSet;
    }
    ASN1::ICollectionOf<ASN1::IAnything>* getCRLs() const override { return &crls; }
    ASN1::ICollectionOf<PKCS7::ISignerInfo>* getSignerInfos() const override {
        return &signerInfos;
    }

    // The certificate set as written: certificates unchanged, then the attribute
    // certificates under [1] IMPLICIT.
    void rebuildCertificateSet() const {
        certificateSet.clear();
        for (const CAnything* cert : static_cast<const HxUtil::CPtrList<CAnything>&>(certificates))
            certificateSet.push_back(HxUtil::HostNew<CAnything>(*cert));
        for (const CAnything* cert :
             static_cast<const HxUtil::CPtrList<CAnything>&>(attributeCertificates))
            certificateSet.push_back(HxUtil::HostNew<CAnything>(BER::encodeToBlob(
                BER::newImplicitTagger(BER::newEncodedEncoder(*cert), 1, BER::kContext))));
    }

    // The certificate set as read, sorted into certificates and attribute certificates;
    // a [1] element not of the context class fails (0x21000003), other kinds are dropped.
    void splitCertificateSet() {
        for (const CAnything* element :
             static_cast<const HxUtil::CPtrList<CAnything>&>(certificateSet)) {
            BER::CDecoder d(*element);
            const BER::CDecoder::Record& r = d.currentRecord();
            if (r.tagClass == BER::kUniversal && r.constructed() && r.number == BER::kTagSequence) {
                certificates.push_back(HxUtil::HostNew<CAnything>(*element));
            } else if (r.number == 1) {
                d.implicitTag(BER::kContext, 1, BER::kUniversal, BER::kTagSequence);
                attributeCertificates.push_back(HxUtil::HostNew<CAnything>(d.readEncoded()));
            }
        }
        certificateSet.clear();
    }

    CMSSignerIterator addSigner(const CCert& cert, const IPrivateKey& key,
                                HxUtil::IDataSource& content, const CAlgorithmID& digestAlgorithm,
                                const COID& contentType, const CMSAttributeIterator& begin,
                                const CMSAttributeIterator& end) {
        CMSSignerEntry* added = HxUtil::HostNew<CMSSignerEntry>();
        try {
            added->info().sign(cert, key, content, digestAlgorithm, &contentType, begin, end);
        } catch (...) {
            HxUtil::Destroy(added);
            throw;
        }
        signerInfos.push_front(added);
        const auto same = [&](const CAlgorithmID& known) { return known == digestAlgorithm; };
        if (digestAlgorithms.RawFindIf(same) == digestAlgorithms.RawEnd())
            digestAlgorithms.push_back(HxUtil::CloneObject(digestAlgorithm));
        return SignerAt<CMSSignerInfo>(signerInfos.RawBegin());
    }

    // Puts der at the front of the list; an iterator on it.
    static CMSSignedData::BlobIterator addFront(Bag& list, const HxUtil::IConstMem& der) {
        list.push_front(HxUtil::HostNew<CAnything>(der));
        return BlobAt<HxUtil::CMemBlob>(list.RawBegin());
    }

    template <class U> static HxUtil::CIterator<U> findCertificate(Bag& list, const ICertID& id) {
        return BlobAt<U>(list.RawFindIf([&](const CAnything& der) {
            try {
                return sameCertID(der, id);
            } catch (const HxUtil::ChainedException&) {
                return false; // not readable as a certificate: no match
            }
        }));
    }
    template <class U>
    static HxUtil::CIterator<U> findEqual(Bag& list, const HxUtil::CMemBlob& der) {
        return BlobAt<U>(list.RawFindIf(
            [&](const CAnything& element) { return HxUtil::EqualMem(element, der); }));
    }

    // The begin or end of an element list as U; requires a valid value.
    template <class U, class List> HxUtil::CIterator<U> at(List& list, bool end) const {
        requireValid();
        const Position position = end ? list.RawEnd() : list.RawBegin();
        if constexpr (std::is_same_v<List, Signers>)
            return SignerAt<U>(position);
        else
            return BlobAt<U>(position);
    }

    mutable CAlgorithmIDCollection digestAlgorithms;
    // Filled only while encoding and decoding.
    mutable Bag certificateSet;
    mutable Bag certificates;
    mutable Bag attributeCertificates;
    mutable Bag crls;
    mutable Signers signerInfos;
    mutable CMSContentInfo contentInfo;
    long version = 1;
};

CMSSignedData::CMSSignedData() : impl_(std::make_unique<CMSSignedDataImpl>()) {}

CMSSignedData::CMSSignedData(const CMSContentInfo& content)
    : impl_(std::make_unique<CMSSignedDataImpl>(content)) {}

CMSSignedData::CMSSignedData(const HxUtil::IConstMem& der) : CMSSignedData() {
    decode(der);
}

CMSSignedData::CMSSignedData(const CMSSignedData& other)
    : HxUtil::CBase(), ICodec(), impl_(std::make_unique<CMSSignedDataImpl>(*other.impl_)) {}

CMSSignedData::~CMSSignedData() = default;

CMSSignedData CMSSignedData::fromContentInfo(const HxUtil::IConstMem& contentInfoDer) {
    CMSContentInfo info(contentInfoDer);
    // Raises 0x22000014 for another content type.
    if (const CMSSignedData* content = info.getSignedData()) return *content;
    return CMSSignedData(info.getContent());
}

BER::CEncoderRef CMSSignedData::encode() const {
    impl_->requireValid();
    impl_->rebuildCertificateSet();
    BER::CEncoderRef out = impl_->PKCS7::ISignedData::encode();
    impl_->certificateSet.clear();
    return out;
}

void CMSSignedData::decode(const HxUtil::IConstMem& der) {
    auto fresh = std::make_unique<CMSSignedDataImpl>(CMSContentInfo());
    impl_->setValid(false);
    BER::CDecoder decoder(der);
    fresh->PKCS7::ISignedData::decode(decoder);
    fresh->splitCertificateSet();
    fresh->setValid(true);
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

// --- lists ---

namespace {
using BlobIterator = CMSSignedData::BlobIterator;
using ConstBlobIterator = CMSSignedData::ConstBlobIterator;
using HxUtil::CMemBlob;
} // namespace

ConstBlobIterator CMSSignedData::getCertificatesBegin() const {
    return impl_->at<const CMemBlob>(impl_->certificates, false);
}
ConstBlobIterator CMSSignedData::getCertificatesEnd() const {
    return impl_->at<const CMemBlob>(impl_->certificates, true);
}
BlobIterator CMSSignedData::getCertificatesBegin() {
    return impl_->at<CMemBlob>(impl_->certificates, false);
}
BlobIterator CMSSignedData::getCertificatesEnd() {
    return impl_->at<CMemBlob>(impl_->certificates, true);
}

ConstBlobIterator CMSSignedData::findCertificate(const ICertID& id) const {
    impl_->requireValid();
    return CMSSignedDataImpl::findCertificate<const CMemBlob>(impl_->certificates, id);
}
BlobIterator CMSSignedData::findCertificate(const ICertID& id) {
    impl_->requireValid();
    return CMSSignedDataImpl::findCertificate<CMemBlob>(impl_->certificates, id);
}

ConstBlobIterator CMSSignedData::findCertificate(const CCert& cert) const {
    impl_->requireValid();
    return CMSSignedDataImpl::findEqual<const CMemBlob>(impl_->certificates, cert.getEncoded());
}
BlobIterator CMSSignedData::findCertificate(const CCert& cert) {
    impl_->requireValid();
    return CMSSignedDataImpl::findEqual<CMemBlob>(impl_->certificates, cert.getEncoded());
}

BlobIterator CMSSignedData::addCertificate(const CCert& cert) {
    impl_->requireValid();
    return CMSSignedDataImpl::addFront(impl_->certificates, cert.getEncoded());
}

ConstBlobIterator CMSSignedData::getAttributeCertificatesBegin() const {
    return impl_->at<const CMemBlob>(impl_->attributeCertificates, false);
}
ConstBlobIterator CMSSignedData::getAttributeCertificatesEnd() const {
    return impl_->at<const CMemBlob>(impl_->attributeCertificates, true);
}
BlobIterator CMSSignedData::getAttributeCertificatesBegin() {
    return impl_->at<CMemBlob>(impl_->attributeCertificates, false);
}
BlobIterator CMSSignedData::getAttributeCertificatesEnd() {
    return impl_->at<CMemBlob>(impl_->attributeCertificates, true);
}

BlobIterator CMSSignedData::addAttributeCertificate(const IBaseCert& cert) {
    impl_->requireValid();
    return CMSSignedDataImpl::addFront(impl_->attributeCertificates, cert.getEncoded());
}

ConstBlobIterator CMSSignedData::getCRLsBegin() const {
    return impl_->at<const CMemBlob>(impl_->crls, false);
}
ConstBlobIterator CMSSignedData::getCRLsEnd() const {
    return impl_->at<const CMemBlob>(impl_->crls, true);
}
BlobIterator CMSSignedData::getCRLsBegin() {
    return impl_->at<CMemBlob>(impl_->crls, false);
}
BlobIterator CMSSignedData::getCRLsEnd() {
    return impl_->at<CMemBlob>(impl_->crls, true);
}

BlobIterator CMSSignedData::addCRL(const HxUtil::IConstMem& crlDer) {
    impl_->requireValid();
    return CMSSignedDataImpl::addFront(impl_->crls, crlDer);
}

CMSSignedData::AlgorithmIterator CMSSignedData::getDigestAlgorithmsBegin() const {
    impl_->requireValid();
    return impl_->digestAlgorithms.IterBegin<const CAlgorithmID>();
}
CMSSignedData::AlgorithmIterator CMSSignedData::getDigestAlgorithmsEnd() const {
    impl_->requireValid();
    return impl_->digestAlgorithms.IterEnd<const CAlgorithmID>();
}

CMSConstSignerIterator CMSSignedData::getSignerInfosBegin() const {
    return impl_->at<const CMSSignerInfo>(impl_->signerInfos, false);
}
CMSConstSignerIterator CMSSignedData::getSignerInfosEnd() const {
    return impl_->at<const CMSSignerInfo>(impl_->signerInfos, true);
}
CMSSignerIterator CMSSignedData::getSignerInfosBegin() {
    return impl_->at<CMSSignerInfo>(impl_->signerInfos, false);
}
CMSSignerIterator CMSSignedData::getSignerInfosEnd() {
    return impl_->at<CMSSignerInfo>(impl_->signerInfos, true);
}

// --- signers ---

CMSSignerIterator CMSSignedData::addSigner(const CCert& cert, const IPrivateKey& key,
                                           const CAlgorithmID& digestAlgorithm,
                                           const ITVPairSet* attributes) {
    return attributes
               ? addSigner(cert, key, digestAlgorithm, attributes->begin(), attributes->end())
               : addSigner(cert, key, digestAlgorithm, CMSAttributeIterator(),
                           CMSAttributeIterator());
}

CMSSignerIterator CMSSignedData::addSigner(const CCert& cert, const IPrivateKey& key,
                                           const CAlgorithmID& digestAlgorithm,
                                           const CMSAttributeIterator& begin,
                                           const CMSAttributeIterator& end) {
    impl_->requireValid();
    const HxUtil::CMemBlob octets = impl_->contentInfo.impl().getContentOctets();
    HxUtil::CDataSource content(octets);
    return impl_->addSigner(cert, key, content, digestAlgorithm,
                            impl_->contentInfo.getContentType(), begin, end);
}

CMSSignerIterator CMSSignedData::addSigner(const CCert& cert, const IPrivateKey& key,
                                           HxUtil::IDataSource& content,
                                           const CAlgorithmID& digestAlgorithm,
                                           const ITVPairSet* attributes) {
    return attributes ? addSigner(cert, key, content, digestAlgorithm, attributes->begin(),
                                  attributes->end())
                      : addSigner(cert, key, content, digestAlgorithm, CMSAttributeIterator(),
                                  CMSAttributeIterator());
}

CMSSignerIterator CMSSignedData::addSigner(const CCert& cert, const IPrivateKey& key,
                                           HxUtil::IDataSource& content,
                                           const CAlgorithmID& digestAlgorithm,
                                           const CMSAttributeIterator& begin,
                                           const CMSAttributeIterator& end) {
    impl_->requireValid();
    return impl_->addSigner(cert, key, content, digestAlgorithm, COID(OIDRow::kData), begin, end);
}

} // namespace HxCrypt
