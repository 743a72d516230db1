// The CMS signature parser: decodes the value once, takes the first signer info, and checks
// it against the signed bytes.
#include <HxPKI/CMSSig.h>
#include <HxPKI/Errors.h>

#include "SigInternal.h"

#include <HxPKI/Sessions.h>

#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>

namespace HxPKI {
namespace {

constexpr const char* kFile = "CMSSigFactory";

using PairList = HxUtil::STLList<HxCrypt::CTVPair>;
using PairIter = HxUtil::CSTLIterator<const HxCrypt::ITVPair, PairList::const_iterator>;

// Every attribute of the set, as (type, DER of the value set), but the types kept back.
void Collect(const HxCrypt::ITVPairSet& set, PairList& out,
             std::initializer_list<uint32_t> keptBack = {}) {
    for (auto it = set.begin(); !(it == set.end()); ++it) {
        const HxCrypt::COID type = it->getType();
        bool kept = false;
        for (uint32_t row : keptBack)
            kept = kept || type.is(row);
        if (kept) continue;
        const HxCrypt::ICodec* value = it->getValue();
        out.emplace_back(type, value ? HxCrypt::EncodeToBlob(*value) : HxUtil::CMemBlob());
    }
}

} // namespace

class CMSSigParserImpl : public HxUtil::CBase {
public:
    CMSSigParserImpl(int32_t kind, const HxUtil::CMemBlob& value, HxUtil::IDataSource& data)
        : kind(kind), value(value), data(data) {}

    const HxCrypt::CMSSignedData& SignedData() const {
        if (!signedData) Throw(kErrNothingDecoded, kFile, __LINE__);
        return *signedData;
    }
    const HxCrypt::CMSSignerInfo& Signer() const {
        const HxCrypt::CMSSignedData& sd = SignedData();
        if (sd.getSignerInfosBegin() == sd.getSignerInfosEnd())
            Throw(kErrNoSignature, kFile, __LINE__);
        return *sd.getSignerInfosBegin();
    }

    const int32_t kind;
    const HxUtil::CMemBlob value;
    HxUtil::IDataSource& data;
    std::unique_ptr<HxCrypt::CMSSignedData> signedData;
    HxUtil::CMemBlob signerCert;
    HxCrypt::CAlgorithmID digestAlgorithm;
    PairList signedAttributes;
    PairList unsignedAttributes;
};

CMSSigParser::CMSSigParser(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                           HxUtil::IDataSource& signedData) {
    try {
        auto impl = std::make_unique<CMSSigParserImpl>(kind, signatureValue, signedData);
        impl->signedData = std::make_unique<HxCrypt::CMSSignedData>(
            HxCrypt::CMSSignedData::fromContentInfo(signatureValue));
        const HxCrypt::CMSSignedData& sd = *impl->signedData;
        impl->Signer(); // there is one
        HxCrypt::CMSSignerInfo& signer = *impl->signedData->getSignerInfosBegin();
        const auto found = sd.findCertificate(signer);
        if (!(found == sd.getCertificatesEnd())) impl->signerCert = *found;
        impl->digestAlgorithm = signer.getDigestAlgorithm();
        Collect(signer.getSignedAttributes(), impl->signedAttributes,
                {HxCrypt::OIDRow::kContentType, HxCrypt::OIDRow::kMessageDigest});
        Collect(signer.getUnsignedAttributes(), impl->unsignedAttributes);
        impl_ = std::move(impl);
    } catch (...) {
        RaiseAs(kErrSigCheck, kFile, __LINE__);
    }
}

CMSSigParser::~CMSSigParser() = default;

int32_t CMSSigParser::Kind() const {
    return impl_->kind;
}

ISigParser::AttrIterator CMSSigParser::GetSignedAttributes() const {
    return AttrIterator(new PairIter(impl_->signedAttributes.begin()));
}
ISigParser::AttrIterator CMSSigParser::GetSignedAttributesEnd() const {
    return AttrIterator(new PairIter(impl_->signedAttributes.end()));
}
ISigParser::AttrIterator CMSSigParser::GetUnsignedAttributes() const {
    return AttrIterator(new PairIter(impl_->unsignedAttributes.begin()));
}
ISigParser::AttrIterator CMSSigParser::GetUnsignedAttributesEnd() const {
    return AttrIterator(new PairIter(impl_->unsignedAttributes.end()));
}
ISigParser::BlobIterator CMSSigParser::GetCertificates() const {
    return impl_->SignedData().getCertificatesBegin();
}
ISigParser::BlobIterator CMSSigParser::GetCertificatesEnd() const {
    return impl_->SignedData().getCertificatesEnd();
}
ISigParser::BlobIterator CMSSigParser::GetAttributeCertificates() const {
    return impl_->SignedData().getAttributeCertificatesBegin();
}
ISigParser::BlobIterator CMSSigParser::GetAttributeCertificatesEnd() const {
    return impl_->SignedData().getAttributeCertificatesEnd();
}
ISigParser::BlobIterator CMSSigParser::GetCRLs() const {
    return impl_->SignedData().getCRLsBegin();
}
ISigParser::BlobIterator CMSSigParser::GetCRLsEnd() const {
    return impl_->SignedData().getCRLsEnd();
}

HxCrypt::CAlgorithmID CMSSigParser::GetDigestAlgorithm(HxCrypt::IPublicKey&) {
    return impl_->digestAlgorithm;
}

HxUtil::CMemBlob CMSSigParser::GetSignerCertificate() const {
    return impl_->signerCert;
}

HxCrypt::CCertID CMSSigParser::GetSignerID() const {
    try {
        return HxCrypt::CCertID(impl_->Signer());
    } catch (...) {
        RaiseAs(kErrSignerID, kFile, __LINE__);
    }
}

int32_t CMSSigParser::Verify(HxCrypt::IPublicKey& key) {
    return GuardOperation(kErrSigCheck, kFile, __LINE__, kStatusInvalid, [&] {
        const HxCrypt::CMSSignedData& sd = impl_->SignedData();
        const HxCrypt::CMSSignerInfo& signer = impl_->Signer();
        HxUtil::IDataSource& data = impl_->data;
        bool holds = false;
        switch (impl_->kind) {
        case kSigKindCMSContent:
            holds = signer.verify(key, sd.getContentInfo());
            break;
        case kSigKindCMSDetached:
            data.Rewind();
            holds = signer.verify(key, data);
            break;
        case kSigKindCMSDigest:
            // The content is the SHA-1 digest of the signed bytes, whatever the signer's digest.
            holds = signer.verify(key, sd.getContentInfo()) &&
                    HxUtil::EqualMem(HxCrypt::digestRanges(HxCrypt::SHA1AlgorithmID(), data),
                                     sd.getContentInfo().impl().getContentOctets());
            break;
        default:
            break;
        }
        return holds ? kStatusValid : kStatusInvalid;
    });
}

ISigParser* CreateCMSSigParser(int32_t kind, const HxUtil::CMemBlob& signatureValue,
                               HxUtil::IDataSource& signedData) {
    return new CMSSigParser(kind, signatureValue, signedData);
}

} // namespace HxPKI
