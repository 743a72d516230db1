// The CMS signature creator: collects what the value carries, signs once, and hands out the
// DER of the ContentInfo.
#include <HxPKI/CMSSig.h>
#include <HxPKI/Errors.h>
#include <HxPKI/SPI.h>

#include "SigInternal.h"

#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PublicKey.h>

namespace HxPKI {
namespace {

constexpr const char* kFile = "CMSSigFactory";
constexpr uint32_t kErrDigestRefused = 0x30000180u; // a key store that cannot use the digest
constexpr uint32_t kErrPassesSign = 0x30000004u;

using PairIter =
    HxUtil::CSTLIterator<const HxCrypt::ITVPair, HxUtil::STLList<HxCrypt::CTVPair>::const_iterator>;

HxCrypt::CMSAttributeIterator Begin(const HxUtil::STLList<HxCrypt::CTVPair>& list) {
    return HxCrypt::CMSAttributeIterator(new PairIter(list.begin()));
}
HxCrypt::CMSAttributeIterator End(const HxUtil::STLList<HxCrypt::CTVPair>& list) {
    return HxCrypt::CMSAttributeIterator(new PairIter(list.end()));
}

bool IsSHA1(const HxCrypt::CAlgorithmID& algorithm) {
    return algorithm.is(HxCrypt::OIDRow::kSha1);
}

// Whether the list holds exactly these bytes.
bool Holds(HxCrypt::CMSSignedData::BlobIterator it, const HxCrypt::CMSSignedData::BlobIterator& end,
           const HxUtil::CMemBlob& der) {
    for (; !(it == end); ++it)
        if (HxUtil::EqualMem(*it, der)) return true;
    return false;
}

template <class P>
uint32_t ProviderSizes(Context& context, IPrefContext& prefs, ICertGraph* graph,
                       HxUtil::CIterator<P>& it, const HxUtil::CIterator<P>& end) {
    uint32_t total = 0;
    for (; !(it == end); ++it)
        if (it->IsEnabled(context, prefs, graph)) total += it->GetMaxSize(context, prefs, graph);
    return total;
}

} // namespace

CMSSigCreator::CMSSigCreator(int32_t kind, const HxCrypt::CCert& cert,
                             std::unique_ptr<HxCrypt::IPrivateKey> key,
                             const HxCrypt::CAlgorithmID& digestAlgorithm)
    : key_(std::move(key)), kind_(kind), cert_(cert), digest_(digestAlgorithm),
      signedData_(std::make_unique<HxCrypt::CMSSignedData>()) {
    AddCertificate(cert_);
}

CMSSigCreator::~CMSSigCreator() = default;

bool CMSSigCreator::HasSigner() const {
    const HxCrypt::CMSSignedData& sd = *signedData_;
    return !(sd.getSignerInfosBegin() == sd.getSignerInfosEnd());
}

void CMSSigCreator::AddSignedAttribute(const HxCrypt::COID& type, const HxUtil::CMemBlob& value) {
    if (HasSigner()) Throw(kErrSigState, kFile, __LINE__);
    signed_.emplace_back(type, value);
}

void CMSSigCreator::AddUnsignedAttribute(const HxCrypt::COID& type, const HxUtil::CMemBlob& value) {
    unsigned_.emplace_back(type, value);
}

void CMSSigCreator::AddCertificate(const HxCrypt::CCert& cert) {
    certs_.insert(cert.getEncoded());
}

void CMSSigCreator::AddAttributeCertificate(const HxCrypt::CAttrCert& cert) {
    attrCerts_.insert(cert.getEncoded());
}

void CMSSigCreator::AddCRL(const HxCrypt::ICodec& crl) {
    crls_.insert(HxCrypt::EncodeToBlob(crl));
}

void CMSSigCreator::AddSigner(HxUtil::IDataSource& data) {
    for (;;) {
        try {
            data.Rewind();
            signedData_->addSigner(cert_, *key_, data, digest_, Begin(signed_), End(signed_));
            return;
        } catch (const HxUtil::ChainedException& e) {
            // A key store that cannot sign with the digest gets one more try with SHA-1.
            if (!HasCode(e.Innermost(), kErrDigestRefused) || IsSHA1(digest_)) throw;
            digest_ = HxCrypt::SHA1AlgorithmID();
        }
    }
}

void CMSSigCreator::Sign(HxUtil::IDataSource& data) {
    try {
        if (HasSigner()) Throw(kErrSigState, kFile, __LINE__);
        if (kind_ == kSigKindCMSDigest) {
            // The content is always the SHA-1 digest, which is what the parser compares; the
            // signer info keeps the requested digest.
            const HxUtil::CMemBlob digest = HxCrypt::digestRanges(HxCrypt::SHA1AlgorithmID(), data);
            signedData_ = std::make_unique<HxCrypt::CMSSignedData>(
                HxCrypt::CMSContentInfo(HxCrypt::CMSData(digest, false)));
            signedData_->addSigner(cert_, *key_, digest_, Begin(signed_), End(signed_));
        } else {
            AddSigner(data);
        }
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == kErrPassesSign) throw;
        RaiseAs(kErrSignFailed, kFile, __LINE__);
    } catch (...) {
        RaiseAs(kErrSignFailed, kFile, __LINE__);
    }
}

HxUtil::CMemBlob CMSSigCreator::GetSignatureValue() {
    if (!HasSigner()) Throw(kErrSigState, kFile, __LINE__);
    HxCrypt::CMSSignedData& sd = *signedData_;
    HxCrypt::CTVPairSet& unsignedAttributes = sd.getSignerInfosBegin()->getUnsignedAttributes();
    for (const HxCrypt::CTVPair& pair : unsigned_) {
        const HxCrypt::ICodec* value = pair.getValue();
        unsignedAttributes.set(pair.getType(), value ? value->clone() : new HxCrypt::CDumbCodec());
    }
    for (const HxUtil::CMemBlob& der : certs_) {
        const HxCrypt::CCert cert(der);
        if (sd.findCertificate(cert) == sd.getCertificatesEnd()) sd.addCertificate(cert);
    }
    for (const HxUtil::CMemBlob& der : attrCerts_)
        if (!Holds(sd.getAttributeCertificatesBegin(), sd.getAttributeCertificatesEnd(), der))
            sd.addAttributeCertificate(HxCrypt::CAttrCert(der));
    for (const HxUtil::CMemBlob& der : crls_)
        if (!Holds(sd.getCRLsBegin(), sd.getCRLsEnd(), der)) sd.addCRL(der);
    return HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(sd));
}

uint32_t CMSSigCreator::GetMaxSignatureSize(Context& context, IPrefContext& prefs,
                                            ICertGraph* graph,
                                            HxUtil::CIterator<IAuthPropProvider>& authBegin,
                                            HxUtil::CIterator<IAuthPropProvider>& authEnd,
                                            HxUtil::CIterator<IUnauthPropProvider>& unauthBegin,
                                            HxUtil::CIterator<IUnauthPropProvider>& unauthEnd) {
    return GuardOperation(kErrSigSize, kFile, __LINE__, 0u, [&] {
        const HxCrypt::CPublicKey key = cert_.getPublicKey();
        const HxCrypt::COID algorithm = key.getKeyAlgorithmOID();
        const uint32_t bits = key.getKeySizeInBits();
        uint32_t n;
        if (algorithm.is(HxCrypt::OIDRow::kIdDsa))
            n = bits * 3 / 8 + 48;
        else if (algorithm.is(HxCrypt::OIDRow::kRsaEncryption))
            n = (bits + 7) / 8; // a 2047-bit modulus still gives 256-byte signatures
        else
            Throw(kErrKeyAlgorithm, kFile, __LINE__);
        uint32_t size = DerElementSize(n) + 1024;
        size += HxCrypt::EncodeToBlob(cert_.getIssuer()).Size() + cert_.getSerialNumber().Size();
        for (const EncodingSet* set : {&certs_, &attrCerts_, &crls_})
            for (const HxUtil::CMemBlob& der : *set)
                size += der.Size();
        size += ProviderSizes(context, prefs, graph, authBegin, authEnd);
        size += ProviderSizes(context, prefs, graph, unauthBegin, unauthEnd);
        return size;
    });
}

ISigCreator* CreateCMSDetachedSigCreator(const HxCrypt::CCert& cert, HxCrypt::IPrivateKey* key,
                                         const HxCrypt::CAlgorithmID& digestAlgorithm) {
    std::unique_ptr<HxCrypt::IPrivateKey> owned(key);
    return new CMSSigCreator(kSigKindCMSDetached, cert, std::move(owned), digestAlgorithm);
}

ISigCreator* CreateCMSDigestSigCreator(const HxCrypt::CCert& cert, HxCrypt::IPrivateKey* key,
                                       const HxCrypt::CAlgorithmID& digestAlgorithm) {
    std::unique_ptr<HxCrypt::IPrivateKey> owned(key);
    return new CMSSigCreator(kSigKindCMSDigest, cert, std::move(owned), digestAlgorithm);
}

void RegisterCMSSigFactories() {
    SigFactory::RegisterParser(kSigKindCMSContent, &CreateCMSSigParser);
    SigFactory::RegisterCreator(kSigKindCMSDetached, &CreateCMSDetachedSigCreator);
    SigFactory::RegisterParser(kSigKindCMSDetached, &CreateCMSSigParser);
    SigFactory::RegisterCreator(kSigKindCMSDigest, &CreateCMSDigestSigCreator);
    SigFactory::RegisterParser(kSigKindCMSDigest, &CreateCMSSigParser);
}

} // namespace HxPKI
