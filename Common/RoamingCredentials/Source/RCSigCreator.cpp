// Server-side signing: digests here, signatures on the server.
#include "RC/RCSigCreator.h"

#include "RC/RCServerProxy.h"

#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxPKI/SPI.h>
#include <HxPKI/SigFactory.h>
#include <RC/SoapErrors.h>

namespace RC {

namespace {

constexpr int32_t kPKCS1 = 0;
constexpr int32_t kXml = 4;
constexpr int32_t kUnsupportedDigest = 19;
// The server's answer does not match the request: its signature does not hold over this
// signing's bytes under the account's key.
constexpr uint32_t kErrSignatureMismatch = 0x22000017u;

// The length of a DER element whose content has n bytes.
uint32_t DerLength(uint32_t n) {
    // Content of 127 bytes needs one length octet, giving 1 + 1 + 127 = 129. At 200 bytes the
    // length itself takes two octets, giving 203, and at 256 it takes three, giving 260.
    uint32_t lengthOctets = n < 0x80 ? 1 : n < 0x100 ? 2 : n < 0x10000 ? 3 : n < 0x1000000 ? 4 : 5;
    return 1 + lengthOctets + n;
}

// The first provider of the attribute type, from where the iterator stands; it stays there.
template <class P> bool Seek(HxUtil::CIterator<P>& at, HxUtil::CIterator<P>& end, uint32_t row) {
    // When nothing matches, the iterator has run to the end and must not be dereferenced; callers
    // test the result first.
    for (; !(at == end); ++at)
        if (at->GetAttrType().is(row)) return true;
    return false;
}

// Whether the server's value holds over this signing's bytes under the account's key: as the
// kind reads it, or for a signing over the digest also as a CMS over the bytes themselves.
bool Holds(int32_t kind, const HxUtil::CMemBlob& value, HxUtil::IDataSource& data, const HxCrypt::CCert& cert) {
    if (HxPKI::SigFactory::Holds(kind, value, data, cert)) return true;
    return kind == HxPKI::kSigKindCMSDigest && HxPKI::SigFactory::Holds(HxPKI::kSigKindCMSDetached, value, data, cert);
}

} // namespace

RCSigCreator::RCSigCreator(ISigningCredential& credential, int32_t kind, const HxCrypt::CAlgorithmID& digestAlgorithm)
    : credential_(&credential), signatureKind_(kind), digestAlgorithm_(digestAlgorithm) {}

// The credential must not be null, since it is dereferenced before ownership is taken.
RCSigCreator::RCSigCreator(std::unique_ptr<ISigningCredential> credential, int32_t kind,
                           const HxCrypt::CAlgorithmID& digestAlgorithm)
    : RCSigCreator(*credential, kind, digestAlgorithm) {
    // Moving the pointer leaves the credential at the same address, so credential_ stays valid for
    // as long as owned_ holds it.
    owned_ = std::move(credential);
}

void RCSigCreator::AddUnsignedAttribute(const HxCrypt::COID& type, const HxUtil::CMemBlob& value) {
    // A bare PKCS#1 signature has no place for attributes, so they are dropped here without an
    // error.
    if (signatureKind_ != kPKCS1) unauthAttributes_.emplace_back(type, value);
}

void RCSigCreator::Sign(HxUtil::IDataSource& data) {
    // A second pass happens only after the switch to SHA-1 below; success returns and other errors
    // leave the loop.
    for (;;) {
        try {
            // The digest is computed afresh on each pass because the algorithm may have changed.
            // The data is read again for the check of the answer, so the source must allow
            // repeated reading.
            HxUtil::CMemBlob digest = HxCrypt::digestRanges(digestAlgorithm_, data);
            KeyInfo keyInfo(credential_->GetUtilitySoapContext(), credential_->GetCertificate());
            // Declared just before the request so that SigningCallEnded runs on success and on an
            // exception alike. On a failure it runs during unwinding, before the handler picks
            // another digest and a new pass begins.
            struct Ended {
                ISigningCredential* credential;
                ~Ended() { credential->SigningCallEnded(); }
            } ended{credential_};
            SignResponse response =
                credential_->GetProxy().Sign(&keyInfo, digestAlgorithm_, signatureKind_, digest, nullptr, nullptr,
                                             nullptr, TimestampOption(), RevocationOption(), HxUtil::CMemBlob());
            HxUtil::CMemBlob bytes = response.GetSignature();
            // A signature over other bytes (a replayed or mistaken answer) is never used.
            if (signatureKind_ != kXml &&
                !Holds(signatureKind_, Finished(bytes), data, credential_->GetCertificate()))
                throw HxUtil::SimpleException(kErrSignatureMismatch, "RCSigCreator", __LINE__);
            // Stored only at this point, so a failed signing leaves the earlier signatureBytes_
            // untouched.
            signatureBytes_ = std::move(bytes);
            return;
        } catch (const HxUtil::CErr& e) {
            auto* server = dynamic_cast<const RCServerException*>(&e.Innermost());
            // Only the server's refusal of the digest leads to a retry. Once SHA-1 is in use the
            // same refusal is rethrown, which keeps the loop from running forever.
            if (!server || server->GetCode() != kUnsupportedDigest || digestAlgorithm_ == HxCrypt::SHA1AlgorithmID())
                throw;
            // The change outlasts this call: GetDigestAlgorithm and later signings then use SHA-1,
            // so a caller that needs the algorithm really used must ask after Sign.
            digestAlgorithm_ = HxCrypt::SHA1AlgorithmID();
        }
    }
}

HxUtil::CMemBlob RCSigCreator::Finished(const HxUtil::CMemBlob& bytes) const {
    // Sign checks this same form, so a PKCS#1 value is verified with the octet string wrapper that
    // GetSignatureValue later returns.
    return signatureKind_ == kPKCS1 ? BER::encodeToBlob(BER::newOctetStringEncoder(bytes)) : HxUtil::CMemBlob(bytes);
}

HxUtil::CMemBlob RCSigCreator::GetSignatureValue() {
    if (signatureKind_ == kPKCS1) return Finished(signatureBytes_);
    if (signatureKind_ == kXml) return HxUtil::CMemBlob(signatureBytes_);
    // The remaining kinds are parsed as CMS, so Sign must have succeeded first.
    HxCrypt::CMSSignedData signedData = HxCrypt::CMSSignedData::fromContentInfo(signatureBytes_);
    if (!unauthAttributes_.empty()) {
        // Unsigned attributes lie outside what a CMS signature covers, so adding them to the first
        // signer keeps the signature valid.
        HxCrypt::CTVPairSet& attributes = signedData.getSignerInfosBegin()->getUnsignedAttributes();
        for (const HxCrypt::CTVPair& pair : unauthAttributes_) {
            const HxCrypt::ICodec* value = pair.getValue();
            // Cloning leaves the stored pair with its own value, so the result can be built more
            // than once.
            attributes.set(pair.getType(), value ? value->clone() : new HxCrypt::CDumbCodec());
        }
    }
    return HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(signedData));
}

HxCrypt::CAlgorithmID RCSigCreator::GetDigestAlgorithm() const {
    // Rebuilt from the type alone, so parameters held in digestAlgorithm_ are not carried over.
    return HxCrypt::makeDigestAlgorithmID(HxCrypt::CAlgorithmID(digestAlgorithm_.getType()));
}

HxCrypt::CCert RCSigCreator::GetCertificate() const {
    return credential_->GetCertificate();
}

void RCSigCreator::GetExcludedSignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>& out) {
    out.Put(HxCrypt::COID(HxCrypt::OIDRow::kRevocationInfoArchival));
}

uint32_t RCSigCreator::GetMaxSignatureSize(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                           HxPKI::ICertGraph* graph,
                                           HxUtil::CIterator<HxPKI::IAuthPropProvider>& authBegin,
                                           HxUtil::CIterator<HxPKI::IAuthPropProvider>& authEnd,
                                           HxUtil::CIterator<HxPKI::IUnauthPropProvider>& unauthBegin,
                                           HxUtil::CIterator<HxPKI::IUnauthPropProvider>& unauthEnd) {
    // Works on a copy, so the caller's iterator does not move.
    HxUtil::CIterator<HxPKI::IAuthPropProvider> auth(authBegin);
    // Without such a provider addRevocationInfo_ keeps its previous value.
    if (Seek(auth, authEnd, HxCrypt::OIDRow::kRevocationInfoArchival))
        addRevocationInfo_ = auth->IsEnabled(context, prefs, graph) ? 1 : 0;
    HxUtil::CIterator<HxPKI::IUnauthPropProvider> unauth(unauthBegin);
    // The iterator now stands on the time-stamp provider, where the size loop below picks it up.
    bool found = Seek(unauth, unauthEnd, HxCrypt::OIDRow::kIdAaTimeStampToken);
    if (found) timeStampLocally_ = unauth->IsEnabled(context, prefs, graph) ? 1 : 0;
    KeyInfo keyInfo(credential_->GetUtilitySoapContext(), credential_->GetCertificate());
    int32_t predicted = credential_->GetProxy().PredictSignatureSize(
        &keyInfo, digestAlgorithm_, signatureKind_, nullptr, nullptr, nullptr, TimestampOption(), RevocationOption(),
        HxUtil::CMemBlob());
    // A zero or negative prediction counts as 0; casting a negative one directly would give a huge
    // size.
    uint32_t size = predicted > 0 ? static_cast<uint32_t>(predicted) : 0;
    // From the time-stamp provider on: those before it are not counted.
    for (; found && !(unauth == unauthEnd); ++unauth)
        if (unauth->IsEnabled(context, prefs, graph)) size += unauth->GetMaxSize(context, prefs, graph);
    // PKCS#1 leaves room for the octet string header that Finished adds: 256 predicted bytes
    // become 260.
    return signatureKind_ == kPKCS1 ? DerLength(size) : size;
}

} // namespace RC
